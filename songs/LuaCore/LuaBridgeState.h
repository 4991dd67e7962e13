#pragma once
// What the bridge keeps for one Lua state: its trust, the functions and tables it pushes often
// (kept in the registry so that pushing them allocates nothing), the members it has resolved
// for each class and name, the yield request, and the limits of a restricted state.
//
// It lives inside the state, in a userdata anchored in the registry, and is destroyed when the
// state closes; every thread of the state holds its address in the host's slot beside it.
//
// Limits (restricted states only): the state's allocator refuses to grow past a memory cap, and a
// count hook stops an entry call past its instruction budget. Both only bite while script code
// runs inside lua_objc_pcall or lua_objc_resume, never in C++ code (the hosts' own pushes, or the
// bridge's between enterBridge and leaveBridge): an engine error there would jump over its
// destructors, or end the program outside any protected call.

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/runtime/Class.h"
#include "songs/LuaCore/LuaHeaders.h"
#include "songs/LuaCore/LuaMember.h"
#include "songs/LuaCore/LuaTrust.h"

class LuaBridgeState {
 public:
  enum class Slot {
    MethodLookup,     // the "__index" function
    NewIndex,         // the "__newindex" function
    Release,          // the "__gc" function
    Associations,     // objc.__lua_objc_ids: basic value → carried object (light userdata)
    Keepers,          // basic value → a box that retains its carried object
    BoxMetatable,     // metatable of those boxes: "__gc" releases
    Callables,        // member name → the lua_objc_methodcall closure of that name
    StructureTypes,   // type encoding → the shared metatable of its structure userdata
    Names,            // member names that the member cache refers to, kept alive
    IdField,          // the string "__lua_objc_id", pushed without hashing it again
    Carriers,         // weak-keyed set of the metatables the bridge made for objects it carries
    LastCarrier,      // the userdata carrier last read, held so that its address stays its own
    Count
  };

  // Made by lua_objc_init, inside a protected call.
  static void create(lua_State* L, LuaTrust trust);
  static LuaBridgeState& of(lua_State* L) { return *static_cast<LuaBridgeState*>(luai_hostslot(L)); }

  explicit LuaBridgeState(LuaTrust trust) : trust_(trust) {}

  LuaTrust trust() const noexcept { return trust_; }
  bool restricted() const noexcept { return trust_ == LuaTrust::Downloaded; }
  bool reachesClass(const Class* cls) const;

  void push(lua_State* L, Slot slot) const { lua_rawgeti(L, LUA_REGISTRYINDEX, refs_[size_t(slot)]); }

  // Whether the metatable on top of the stack is one of the carriers.
  bool isCarrier(lua_State* L) const;
  // The object that the metatable on top of the stack carries, or null when it is no carrier.
  // A userdata's carrier is remembered; a table's is not, since holding it would hold the box
  // that keeps the table's object.
  NSObject* carriedObject(lua_State* L, bool ofUserdata);
  // The object the value at `index` carries when its metatable is the userdata carrier read
  // last, else null (lua_objc_getid then reads it).
  NSObject* lastCarried(lua_State* L, int index) const {
    const void* metatable = lua_metatableaddress(L, index);
    return metatable && metatable == lastCarrier_ ? lastCarried_ : nullptr;
  }
  // The bridge is about to change what a carrier names.
  void forgetCarried() noexcept {
    lastCarrier_ = nullptr;
    lastCarried_ = nullptr;
    lastCarriedClass_ = nullptr;
  }

  // The member named by the string at `nameIndex` for the object's class. A call asks for the
  // member that its lookup just found: the last answer is checked first.
  const LuaMember& member(lua_State* L, const NSObject* object, int nameIndex) {
    return member(L, object, lua_tostring(L, nameIndex), nameIndex);
  }
  // The same, with the name's text already read from `nameIndex`.
  const LuaMember& member(lua_State* L, const NSObject* object, const char* name, int nameIndex) {
    Key key(object == lastCarried_ ? lastCarriedClass_ : object->objectClass(), name);
    if (key == lastKey_) return *lastMember_;
    return findMember(L, key, nameIndex);
  }

  // Pushes the callable of a member name: one lua_objc_methodcall closure per name and state.
  void pushCallable(lua_State* L, int nameIndex) const;
  void pushCallable(lua_State* L, const LuaMember& member) const {
    lua_rawgeti(L, LUA_REGISTRYINDEX, member.callable);
  }

  // ---- yielding: set by lua_objc_yield, cleared where a bridged call begins
  bool wantsYield = false;

  // ---- limits
  struct Limits {
    size_t memoryBytes;
    long instructionsPerCall;
  };
  static constexpr Limits kDownloadedLimits{size_t(64) << 20, 10'000'000};
  // Replaces the limits of a restricted state (tests and fuzzing use small ones).
  void setLimits(lua_State* L, Limits limits);
  const Limits& limits() const noexcept { return limits_; }
  // A host's entry call begins: the instruction budget is full again.
  void beginEntryCall(lua_State* L);
  // What the state broke ("its memory limit of 64 MiB"), or empty; once broken, for good.
  const std::string& brokenLimit() const noexcept { return brokenLimit_; }
  // The bridge's C++ code runs between these; nested scopes count.
  void enterBridge() noexcept { ++bridgeDepth_; }
  void leaveBridge() noexcept { --bridgeDepth_; }
  // Script code runs between these (with the bridge's scopes of outer calls set aside).
  int enterScript() noexcept {
    ++scriptDepth_;
    return std::exchange(bridgeDepth_, 0);
  }
  void leaveScript(int bridgeDepth) noexcept {
    --scriptDepth_;
    bridgeDepth_ = bridgeDepth;
  }

 private:
  using Key = std::pair<const Class*, const void*>;  // the class, the interned name's address
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
      return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
    }
  };

  const LuaMember& findMember(lua_State* L, const Key& key, int nameIndex);
  // Works the member out, keeping its name alive for the cache.
  LuaMember resolve(lua_State* L, const Class* cls, int nameIndex);

  static void* allocate(void* state, void* block, size_t oldSize, size_t newSize);
  static void countInstructions(lua_State* L, lua_Debug*);
  void breakLimit(std::string limit);

  LuaTrust trust_;
  Limits limits_ = kDownloadedLimits;
  size_t bytesInUse_ = 0;
  long instructionsLeft_ = 0;
  int bridgeDepth_ = 0;
  int scriptDepth_ = 0;
  std::string brokenLimit_;
  int refs_[size_t(Slot::Count)] = {};
  std::unordered_map<Key, LuaMember, KeyHash> members_;
  // A call reads the receiver that its lookup just read: the last userdata carrier is checked first.
  // Only the bridge writes a carrier's object, and forgets this answer when it does.
  const void* lastCarrier_ = nullptr;
  NSObject* lastCarried_ = nullptr;  // alive: its carrier holds it until the bridge forgets it
  const Class* lastCarriedClass_ = nullptr;
  Key lastKey_{nullptr, nullptr};
  const LuaMember* lastMember_ = nullptr;
};

// The bridge's C++ code for the limits' sake; it must end before the handler raises or yields.
class LuaBridgeScope {
 public:
  explicit LuaBridgeScope(lua_State* L) : LuaBridgeScope(LuaBridgeState::of(L)) {}
  explicit LuaBridgeScope(LuaBridgeState& bridge) : bridge_(bridge) { bridge_.enterBridge(); }
  ~LuaBridgeScope() { bridge_.leaveBridge(); }
  LuaBridgeScope(const LuaBridgeScope&) = delete;
  LuaBridgeScope& operator=(const LuaBridgeScope&) = delete;

 private:
  LuaBridgeState& bridge_;
};

// lua_objc_getid with the state's bridge already at hand; lua_objc_readid skips the last carrier.
NSObject* lua_objc_readid(lua_State* L, int index, LuaBridgeState& bridge);
inline NSObject* lua_objc_getid(lua_State* L, int index, LuaBridgeState& bridge) {
  if (NSObject* known = bridge.lastCarried(L, index)) return known;
  return lua_objc_readid(L, index, bridge);
}
