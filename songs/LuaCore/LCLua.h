#pragma once
// The script host: one Lua state with the object bridge, the only way the program runs script
// code. Runs text and files, reads and writes globals, calls global functions with arguments.
//
// Index: lifetime / running / typed getters / setters / calling global functions / reporting.
// Every operation leaves the state's stack as it found it; nothing raises.
//
// A restricted host whose script breaks one of its limits (memory, instructions per entry call)
// is stopped once its entry call is over: logged once with its name and the limit, and from
// then on every operation does nothing, as after tearDown.

#include <string>
#include <string_view>

#include "platform/foundation/FormatArgument.h"
#include "platform/runtime/NSObject.h"
#include "songs/LuaCore/LuaHeaders.h"
#include "songs/LuaCore/LuaTrust.h"

class NSArray;
class NSDictionary;
class NSNumber;
class NSString;

// In the current thread's dictionary, YES while a host runs script code.
inline constexpr char LCRunningInLuaKey[] = "LCRunningInLua";

class LCLua : public NSObject {
  BOPBOP_CLASS(LCLua, NSObject)

  // The trust is the state's for good (see LuaTrust.h).
  explicit LCLua(LuaTrust trust) : trust_(trust) {}
  ~LCLua() override;

  // ---- lifetime
  static Ref<LCLua> readyLua(LuaTrust trust);
  // `+runScriptInBundle:withInput:named:recievingOuputNamed:`: runs "<script>.lua" from the folder
  // of the user default "devScriptFolder" when it is there, else from the main bundle, with the
  // input string as a global; answers the output global as a string (nil when the script is
  // missing, after a log line).
  static Ref<NSString> runScriptInBundleWithInputNamedRecievingOuputNamed(std::string_view script,
                                                                         const Ref<NSString>& input,
                                                                         std::string_view inputName,
                                                                         std::string_view outputName);
  // Makes the state and gives scripts objc.enumToIterator.
  void setup();
  // Closes the state; safe to call twice.
  void tearDown();
  lua_State* state() const noexcept { return L_; }
  LuaTrust trust() const noexcept { return trust_; }
  // The name the stop log gives the script (the theme's name for a game script).
  const std::string& scriptName() const noexcept { return scriptName_; }
  void setScriptName(std::string name) { scriptName_ = std::move(name); }
  bool isStopped() const noexcept { return stopped_; }

  // ---- running (failures are reported)
  void runBuffer(std::string_view code);
  void runFileAtPath(std::string_view path);

  // ---- typed getters: true when the global had the type; otherwise the value stays untouched
  bool intNamed(int* value, std::string_view name);
  // `_Bool:named:`: the global must be a boolean.
  bool boolNamed(bool* value, std::string_view name);
  bool floatNamed(float* value, std::string_view name);
  bool doubleNamed(double* value, std::string_view name);
  Ref<NSNumber> numberNamed(std::string_view name);
  Ref<NSString> stringNamed(std::string_view name);
  // The global as a property list; nil for values that are not one.
  id objectNamed(std::string_view name);

  // ---- setters
  void pushGlobalObjectWithName(const id& object, std::string_view name);
  void pushPlistObjectWithName(const id& object, std::string_view name);
  void pushAsLuaStringWithName(const id& object, std::string_view name);
  void pushDictionaryAsTableWithName(const Ref<NSDictionary>& dictionary, std::string_view name);
  // Pushes a new table of the entries: keys and values as property lists, other values bridged.
  void pushShallowDictionary(const Ref<NSDictionary>& dictionary);

  // ---- calling global functions (protected)
  void callEmptyFunctionNamed(std::string_view name);
  void callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments);
  void callFunctionWithArg(std::string_view name, const id& argument);
  int callFunctionWithIntegerReturnWithArg(std::string_view name, const id& argument);
  id callFunctionWithObjectReturnWithArg(std::string_view name, const id& argument);

  // ---- reporting: standard error and the log
  template <class... Arguments>
  void error(std::string_view format, const Arguments&... arguments) {
    reportError(formatString(format, arguments...));
  }

  // The collector runs on its own schedule; the game calls this every frame all the same.
  void performGarbageCollection() {}

 protected:
  // Marks the thread as running script code for its lifetime; an outer mark stays.
  class RunningScope {
   public:
    RunningScope();
    ~RunningScope();
    RunningScope(const RunningScope&) = delete;
    RunningScope& operator=(const RunningScope&) = delete;

   private:
    bool outer_;
  };

  // Scripts run only while one of these is open: the outermost starts the instruction budget
  // afresh and, when it closes, stops the host if the script broke a limit.
  class EntryCall {
   public:
    explicit EntryCall(LCLua& host);
    ~EntryCall();
    EntryCall(const EntryCall&) = delete;
    EntryCall& operator=(const EntryCall&) = delete;

   private:
    LCLua& host_;
  };

  // A state that runs scripts: set up, not torn down, not stopped.
  bool ready() const noexcept { return L_ && !stopped_; }

  // Pops the value on top of the stack into the global.
  void setGlobal(std::string_view name);
  void getGlobal(std::string_view name);
  // The global `name` through `read` when `fits` accepts it, else the "should be a <kind>" error.
  template <class Value, class Fits, class Read>
  bool typedGlobal(Value* value, std::string_view name, Fits fits, Read read, std::string_view kind);

  lua_State* L_ = nullptr;

 private:
  void reportError(const std::string& message);
  // Pushes the value as a property list, or bridged when it is not one.
  void pushValue(const id& value);
  // Calls the global function with the `arguments` values on top of the stack; logs a failure
  // and leaves nothing of it on the stack.
  bool callLogged(std::string_view name, int arguments, int results);

  LuaTrust trust_;
  std::string scriptName_ = "script";
  int entryDepth_ = 0;
  bool stopped_ = false;
};
