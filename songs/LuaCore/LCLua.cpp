/*
 * Owns a Lua state and wraps it for callers that deal in foundation objects. Scripts run from text
 * or a file, globals are read with type checks and written bridged or as property lists, and
 * global functions are called with their failures reported. Public calls do nothing, or return an
 * empty result, when the host is not ready. Work on the state goes through protected calls, and
 * each method leaves the stack at the height it found it. EntryCall and RunningScope mark the
 * outermost entry into Lua on the host and on the thread.
 */
#include "songs/LuaCore/LCLua.h"

#include <cstdio>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/LuaChunk.h"
#include "songs/LuaCore/LuaStack.h"
#include "songs/LuaCore/LuaTypeConversion.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// Gives Lua's generic for a closure that asks the enumerator for its next object until it gets
// nil. The objc table has to exist already, so this runs after lua_objc_init.
constexpr char kEnumeratorIterator[] =
    "function objc.enumToIterator(anEnum) return function() return anEnum:nextObject() end end";

// Arguments: the name. Answers the global.
int readGlobal(lua_State* L) {
  lua_gettable(L, LUA_GLOBALSINDEX);
  return 1;
}

// Arguments: the value, the name.
int writeGlobal(lua_State* L) {
  // lua_settable wants the key below the value, so the name on top moves to the bottom: value,
  // name becomes name, value.
  lua_insert(L, 1);
  lua_settable(L, LUA_GLOBALSINDEX);
  return 0;
}

}  // namespace

// ---- lifetime ---------------------------------------------------------------------------------

LCLua::~LCLua() { tearDown(); }

// Creating the object does not open a Lua state. setup does, so a host made with makeRef alone
// still needs it.
Ref<LCLua> LCLua::readyLua(LuaTrust trust) {
  auto lua = makeRef<LCLua>(trust);
  lua->setup();
  return lua;
}

// Runs one script in a state of its own: input goes in as a global, output is read from another.
// The result is null when the script is not found or the output is not a string or number.
Ref<NSString> LCLua::runScriptInBundleWithInputNamedRecievingOuputNamed(std::string_view script,
                                                                         const Ref<NSString>& input,
                                                                         std::string_view inputName,
                                                                         std::string_view outputName) {
  Ref<NSString> path;
  // A script in the developer folder wins over the bundled one, but only if the file exists.
  // Otherwise the bundle is searched as usual.
  if (Ref<NSString> folder = NSUserDefaults::standardUserDefaults()->stringForKey("devScriptFolder")) {
    Ref<NSString> candidate = folder->stringByAppendingPathComponent(std::string(script) + ".lua");
    if (NSFileManager::defaultManager()->fileExistsAtPath(candidate->utf8())) path = candidate;
  }
  if (!path) path = NSBundle::mainBundle()->pathForResourceOfType(script, "lua");
  if (!path) {
    NSLog("Could not find script '%@'", script);
    return nullptr;
  }
  Ref<LCLua> lua = readyLua(LuaTrust::Bundle);
  lua->pushPlistObjectWithName(input, inputName);
  lua->runFileAtPath(path->utf8());
  // Has to be read before tearDown, which closes the state along with its globals.
  Ref<NSString> output = lua->stringNamed(outputName);
  lua->tearDown();
  return output;
}

// Overwrites L_ without closing it, so call it only on a host that has no open state.
void LCLua::setup() {
  L_ = lua_objc_init(trust_);
  if (L_) runBuffer(kEnumeratorIterator);
}

void LCLua::tearDown() {
  if (L_) lua_close(L_);
  // Clearing the pointer lets the destructor run after an explicit tearDown without closing the
  // state twice.
  L_ = nullptr;
}

// Only the outermost entry is announced to the bridge. runFileAtPath opens one, and the setGlobal
// calls inside take the depth from 1 to 2 and back, so the file's whole run counts as a single
// entry.
LCLua::EntryCall::EntryCall(LCLua& host) : host_(host) {
  if (host.entryDepth_++ == 0) LuaBridgeState::of(host.L_).beginEntryCall(host.L_);
}

LCLua::EntryCall::~EntryCall() {
  const LuaBridgeState& bridge = LuaBridgeState::of(host_.L_);
  // Reports only when the outermost entry ends, and once per host, because stopped_ stays set. The
  // state must still be open at this point, since the bridge is looked up through it.
  if (--host_.entryDepth_ > 0 || bridge.brokenLimit().empty() || host_.stopped_) return;
  host_.stopped_ = true;
  NSLog("Script '%@' stopped: past its %s", host_.scriptName_, bridge.brokenLimit());
}

// Sets a flag on the current thread while Lua runs. outer_ remembers that an enclosing scope had
// set it, so that only the scope that added the flag removes it.
LCLua::RunningScope::RunningScope() {
  const Ref<NSMutableDictionary>& dictionary = NSThread::currentThread()->threadDictionary();
  outer_ = bool(dictionary->objectForKey(LCRunningInLuaKey));
  if (!outer_) dictionary->setObjectForKey(NSNumber::numberWithBool(true), LCRunningInLuaKey);
}

LCLua::RunningScope::~RunningScope() {
  if (!outer_) NSThread::currentThread()->threadDictionary()->removeObjectForKey(LCRunningInLuaKey);
}

// ---- running ----------------------------------------------------------------------------------

void LCLua::runBuffer(std::string_view code) {
  if (!ready()) return;
  EntryCall entry(*this);
  RunningScope running;
  // If loading fails the call is skipped. Either failure leaves one message on the stack, which is
  // reported and then popped.
  if (loadLuaBuffer(L_, code, nullptr) != 0 || lua_objc_pcall(L_, 0, 0) != 0) {
    error("Error: %s\n", lua_tostring(L_, -1));
    lua_pop(L_, 1);
  }
}

void LCLua::runFileAtPath(std::string_view path) {
  if (!ready()) return;
  EntryCall entry(*this);
  RunningScope running;
  // The path and its folder are stored as globals before the file is loaded, so the script can
  // read them from its first line.
  lua_pushlstring(L_, path.data(), path.size());
  setGlobal("LCLuaRunFile");
  Ref<NSString> directory = makeRef<NSString>(std::string(path))->stringByDeletingLastPathComponent();
  lua_pushlstring(L_, directory->utf8().data(), directory->utf8().size());
  setGlobal("LCLuaRunFileDirectory");
  if (loadLuaFile(L_, std::string(path)) != 0 || lua_objc_pcall(L_, 0, 0) != 0) {
    error("Error: %s\n", lua_tostring(L_, -1));
    lua_pop(L_, 1);
  }
}

// ---- typed getters ----------------------------------------------------------------------------

template <class Value, class Fits, class Read>
bool LCLua::typedGlobal(Value* value, std::string_view name, Fits fits, Read read, std::string_view kind) {
  if (!ready()) return false;
  getGlobal(name);
  // When the check fails, *value keeps what the caller had in it and the result is false, so a
  // default set beforehand survives.
  const bool ok = fits(L_, -1) != 0;
  if (ok) {
    *value = read(L_, -1);
  } else {
    error("%s should be a %s\n", name, kind);
  }
  lua_pop(L_, 1);
  return ok;
}

// lua_isnumber also accepts strings that read as numbers, so a global "12" gives 12. The result is
// narrowed to 32 bits.
bool LCLua::intNamed(int* value, std::string_view name) {
  return typedGlobal(
      value, name, lua_isnumber,
      [](lua_State* L, int index) { return static_cast<int>(static_cast<int32_t>(luaNumberToInteger(lua_tonumber(L, index)))); },
      "number");
}

// Strict, unlike the number getters: a global 1 is refused, although Lua would treat it as true.
// The check is wrapped in a lambda because lua_isboolean is a macro and cannot be passed as a
// function.
bool LCLua::boolNamed(bool* value, std::string_view name) {
  return typedGlobal(value, name, [](lua_State* L, int index) { return int(lua_isboolean(L, index)); },
                    [](lua_State* L, int index) { return lua_toboolean(L, index) != 0; }, "boolean");
}

bool LCLua::floatNamed(float* value, std::string_view name) {
  return typedGlobal(value, name, lua_isnumber, [](lua_State* L, int index) { return float(lua_tonumber(L, index)); },
                    "float");
}

bool LCLua::doubleNamed(double* value, std::string_view name) {
  return typedGlobal(value, name, lua_isnumber, [](lua_State* L, int index) { return double(lua_tonumber(L, index)); },
                    "number");
}

// Null tells a missing or wrong global from a real 0.
Ref<NSNumber> LCLua::numberNamed(std::string_view name) {
  double value = 0;
  return doubleNamed(&value, name) ? NSNumber::numberWithDouble(value) : nullptr;
}

Ref<NSString> LCLua::stringNamed(std::string_view name) {
  if (!ready()) return nullptr;
  getGlobal(name);
  Ref<NSString> text;
  // Also true for numbers, which lua_tolstring then turns into text. That changes only the copy on
  // the stack, not the global itself.
  if (lua_isstring(L_, -1)) {
    size_t length = 0;
    const char* bytes = lua_tolstring(L_, -1, &length);
    text = NSString::stringWithUTF8String(std::string_view(bytes, length));
  } else {
    error("%s should be a string\n", name);
  }
  lua_pop(L_, 1);
  return text;
}

id LCLua::objectNamed(std::string_view name) {
  if (!ready()) return nullptr;
  getGlobal(name);
  id object = lua_objc_topropertylist(L_, -1);
  lua_pop(L_, 1);
  // A nil global arrives as NSNull and is handed out as null.
  return dynamic_cast<NSNull*>(object.get()) ? nullptr : object;
}

// ---- setters ----------------------------------------------------------------------------------

void LCLua::pushGlobalObjectWithName(const id& object, std::string_view name) {
  if (!ready()) return;
  lua_objc_pushid(L_, object.get());
  setGlobal(name);
}

void LCLua::pushPlistObjectWithName(const id& object, std::string_view name) {
  if (!ready()) return;
  pushValue(object);
  setGlobal(name);
}

// The script gets the object's description as text. A null object sets the global to nil, which
// removes it.
void LCLua::pushAsLuaStringWithName(const id& object, std::string_view name) {
  if (!ready()) return;
  if (object) {
    std::string text = object->description();
    lua_pushlstring(L_, text.data(), text.size());
  } else {
    lua_pushnil(L_);
  }
  setGlobal(name);
}

void LCLua::pushDictionaryAsTableWithName(const Ref<NSDictionary>& dictionary, std::string_view name) {
  if (!ready()) return;
  pushShallowDictionary(dictionary);
  setGlobal(name);
}

void LCLua::pushShallowDictionary(const Ref<NSDictionary>& dictionary) {
  if (!ready()) return;
  // A null dictionary still leaves an empty table, because the caller's setGlobal takes whatever
  // is on top of the stack.
  lua_createtable(L_, 0, dictionary ? int(dictionary->count()) : 0);
  if (!dictionary) return;
  for (const auto& [key, value] : *dictionary) {
    pushValue(key);
    pushValue(value);
    luaStorePair(L_);
  }
}

void LCLua::pushValue(const id& value) {
  // Property lists become Lua values; an object that cannot be converted is bridged instead.
  if (!lua_objc_pushpropertylist(L_, value.get())) lua_objc_pushid(L_, value.get());
}

// Globals are read and written in protected calls: a script may have given the globals (or its
// environment) metamethods that raise, and a raise outside a protected call would end the program.
void LCLua::setGlobal(std::string_view name) {
  EntryCall entry(*this);
  lua_pushcfunction(L_, writeGlobal);
  // The value is already on top when this is called. The function slides below it and the name
  // follows, giving function, value, name as writeGlobal expects. The value is used up whether or
  // not the write succeeds.
  lua_insert(L_, -2);
  lua_pushlstring(L_, name.data(), name.size());
  if (lua_objc_pcall(L_, 2, 0) != 0) lua_pop(L_, 1);
}

void LCLua::getGlobal(std::string_view name) {
  EntryCall entry(*this);
  lua_pushcfunction(L_, readGlobal);
  lua_pushlstring(L_, name.data(), name.size());
  if (lua_objc_pcall(L_, 1, 1) != 0) {
    // The error message is swapped for nil, so callers find exactly one value to pop in either
    // case.
    lua_pop(L_, 1);
    lua_pushnil(L_);
  }
}

// ---- calling global functions -----------------------------------------------------------------

void LCLua::callEmptyFunctionNamed(std::string_view name) {
  if (!ready()) return;
  EntryCall entry(*this);
  // On failure the stack is cut back to this height, which drops the message. Nothing is logged,
  // unlike in callLogged.
  int top = lua_gettop(L_);
  getGlobal(name);
  if (lua_objc_pcall(L_, 0, 0) != 0) lua_settop(L_, top);
}

// Expects the arguments on the stack already. True leaves the requested results there for the
// caller to pop; false leaves nothing and has logged the reason.
bool LCLua::callLogged(std::string_view name, int arguments, int results) {
  EntryCall entry(*this);
  RunningScope running;
  getGlobal(name);
  // Lua wants the function below its arguments. With two of them, a, b, f becomes f, a, b by
  // inserting at -3.
  lua_insert(L_, -(arguments + 1));
  if (lua_objc_pcall(L_, arguments, results) == 0) return true;
  NSLog("Error running function '%@': %s", name, lua_tostring(L_, -1));
  lua_pop(L_, 1);
  return false;
}

void LCLua::callFunctionArguments(std::string_view name, const Ref<NSArray>& arguments) {
  if (!ready()) return;
  int count = arguments ? int(arguments->count()) : 0;
  // The two extra slots are for getGlobal, which pushes its reader function and the name on top of
  // the arguments.
  if (!lua_checkstack(L_, count + 2)) return;
  for (int i = 0; i < count; ++i) pushValue(arguments->objectAtIndex(NSUInteger(i)));
  callLogged(name, count, 0);
}

void LCLua::callFunctionWithArg(std::string_view name, const id& argument) {
  if (!ready()) return;
  // A null argument means a call with no arguments at all, not one with nil.
  if (argument) pushValue(argument);
  callLogged(name, argument ? 1 : 0, 0);
}

int LCLua::callFunctionWithIntegerReturnWithArg(std::string_view name, const id& argument) {
  if (!ready()) return 0;
  // The argument is bridged as an object here, whereas callFunctionWithArg turns property lists
  // into Lua values.
  if (argument) lua_objc_pushid(L_, argument.get());
  // A failed call gives 0, as do an unready host and a result that is no number, so a caller
  // cannot tell these from a returned 0.
  if (!callLogged(name, argument ? 1 : 0, 1)) return 0;
  int result = 0;
  if (lua_isnumber(L_, -1)) {
    result = static_cast<int>(static_cast<int32_t>(luaNumberToInteger(lua_tonumber(L_, -1))));
  } else {
    NSLog("Error %@ must return a number!", name);
  }
  lua_pop(L_, 1);
  return result;
}

id LCLua::callFunctionWithObjectReturnWithArg(std::string_view name, const id& argument) {
  if (!ready()) return nullptr;
  if (argument) lua_objc_pushid(L_, argument.get());
  if (!callLogged(name, argument ? 1 : 0, 1)) return nullptr;
  id result;
  // Bridged objects are tested first and come back as themselves; the switch handles plain Lua
  // values.
  if (lua_objc_isid(L_, -1)) {
    result = lua_objc_toid(L_, -1);
  } else {
    // Goes by the actual type rather than lua_isnumber, so a returned string "12" stays a string.
    switch (lua_type(L_, -1)) {
      case LUA_TNUMBER: result = NSNumber::numberWithDouble(double(lua_tonumber(L_, -1))); break;
      case LUA_TSTRING: {
        size_t length = 0;
        const char* bytes = lua_tolstring(L_, -1, &length);
        result = NSString::stringWithUTF8String(std::string_view(bytes, length));
        break;
      }
      case LUA_TBOOLEAN: result = NSNumber::numberWithBool(lua_toboolean(L_, -1)); break;
      // A function that returns nil gives NSNull, which keeps it apart from the null of a failed
      // call. Types without a case, such as functions, also give null.
      case LUA_TNIL: result = NSNull::null(); break;
      case LUA_TTABLE: result = lua_objc_topropertylist(L_, -1); break;
      default: break;
    }
  }
  lua_pop(L_, 1);
  return result;
}

// ---- reporting --------------------------------------------------------------------------------

void LCLua::reportError(const std::string& message) {
  // Written by length, so percent signs or zero bytes in the message reach stderr unchanged.
  std::fwrite(message.data(), 1, message.size(), stderr);
  NSLogMessage(message);
}

BOPBOP_REGISTER(LCLua) {}
