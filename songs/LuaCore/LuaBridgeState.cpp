/*
 * Keeps the bridge's data for one Lua state and holds restricted scripts to their limits. The C++
 * object lives in a userdata of that state, and the Lua values it needs are pinned in registry
 * slots. Once create has installed it, Lua's allocations pass through allocate and, on restricted
 * states, a count hook watches the instructions; beginEntryCall refills that budget. Member
 * lookups go through a cache, and a miss is resolved against the class, the trust level and a
 * table of shared call closures.
 */
#include "songs/LuaCore/LuaBridgeState.h"

#include <cstdlib>
#include <new>
#include <string>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSEnumerator.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "songs/LuaCore/LuaStack.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// The count hook runs every this many instructions, and at every one once the budget is spent,
// so that a script's own pcall cannot keep a stopped call going.
constexpr int kHookInterval = 1000;

// The engine's plain allocator, for what the closing state frees after the bridge state is gone.
void* allocateWithoutLimits(void*, void* block, size_t, size_t size) {
  // Lua asks its allocator to free a block by passing size zero, and expects null back.
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  return std::realloc(block, size);
}

// Finalized when the state closes (last of its userdata: it is the oldest).
int destroyBridgeState(lua_State* L) {
  // The engine goes on freeing blocks after this finalizer. The allocator must be replaced before
  // the destructor runs, or allocate would update the byte count of a destroyed object.
  lua_setallocf(L, allocateWithoutLimits, nullptr);
  luai_hostslot(L) = nullptr;
  // Only the destructor is called; the memory belongs to the userdata and Lua frees it.
  static_cast<LuaBridgeState*>(lua_touserdata(L, 1))->~LuaBridgeState();
  return 0;
}

int releaseBox(lua_State* L) {
  auto** box = static_cast<NSObject**>(lua_touserdata(L, 1));
  if (box && *box) {
    // The box held the reference that lua_objc_setid took for it.
    (*box)->releaseObject();
    *box = nullptr;
  }
  return 0;
}

// The values that cross as property lists, and enumerators, stay usable in every state.
bool isValueClass(const Class* cls) {
  static const Class* const kValueClasses[] = {NSString::staticClass(), NSNumber::staticClass(),
                                               NSArray::staticClass(),  NSDictionary::staticClass(),
                                               NSNull::staticClass(),   NSEnumerator::staticClass()};
  for (const Class* value : kValueClasses) {
    // Subclasses of the listed classes pass too.
    if (cls->isSubclassOfClass(value)) return true;
  }
  return false;
}

// Methods that send messages or read and write values by name (key paths, selectors, sort
// descriptors) would carry a restricted script past the scriptable classes.
bool reachesOtherObjects(const Method& method) {
  static const Selector kByName[] = {Selector("valueForKey:"), Selector("setValue:forKey:"),
                                     Selector("valueForKeyPath:"), Selector("setValue:forKeyPath:"),
                                     Selector("sortedArrayUsingDescriptors:")};
  for (Selector selector : kByName) {
    if (method.selector == selector) return true;
  }
  for (const std::string& type : method.argumentTypes) {
    // ":" is the Objective-C type code of a selector, so a method that takes a selector in any
    // argument is caught, whatever its name.
    if (type == ":") return true;
  }
  return false;
}

}  // namespace

void LuaBridgeState::create(lua_State* L, LuaTrust trust) {
  void* block = lua_newuserdata(L, sizeof(LuaBridgeState));
  auto* state = new (block) LuaBridgeState(trust);
  lua_newtable(L);
  lua_pushcfunction(L, destroyBridgeState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  // The registry reference keeps the userdata alive until the state closes; without it the
  // collector could destroy the bridge state while it is in use.
  luaL_ref(L, LUA_REGISTRYINDEX);

  // Pops the value on top of the stack into the registry and records its index for the slot, so
  // each value must be pushed just before its call.
  auto keep = [&](Slot slot) { state->refs_[size_t(slot)] = luaL_ref(L, LUA_REGISTRYINDEX); };
  lua_pushcfunction(L, lua_objc_methodlookup);
  keep(Slot::MethodLookup);
  lua_pushcfunction(L, lua_objc_newindex);
  keep(Slot::NewIndex);
  lua_pushcfunction(L, lua_objc_release);
  keep(Slot::Release);
  lua_newtable(L);
  keep(Slot::Associations);
  lua_newtable(L);
  keep(Slot::Keepers);
  lua_newtable(L);
  lua_pushcfunction(L, releaseBox);
  lua_setfield(L, -2, "__gc");
  keep(Slot::BoxMetatable);
  for (Slot table : {Slot::Callables, Slot::StructureTypes, Slot::Names}) {
    lua_newtable(L);
    keep(table);
  }
  lua_pushliteral(L, "__lua_objc_id");
  keep(Slot::IdField);
  // The false only reserves a registry index, which carriedObject later overwrites with a
  // metatable.
  lua_pushboolean(L, 0);
  keep(Slot::LastCarrier);
  lua_newtable(L);
  lua_newtable(L);
  // Weak keys let the collector free a metatable that is listed only here.
  lua_pushliteral(L, "k");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  keep(Slot::Carriers);
  // Lua reports whole kilobytes and the remaining bytes apart: 30 and 200 make 30920. The count
  // must start from this, because blocks made before the switch are subtracted when they are freed
  // later.
  state->bytesInUse_ = size_t(lua_gc(L, LUA_GCCOUNT, 0)) * 1024 + size_t(lua_gc(L, LUA_GCCOUNTB, 0));
  // Blocks that already exist will be resized and freed by allocate, so the state's first
  // allocator must use the C heap as well.
  lua_setallocf(L, allocate, state);
  luai_hostslot(L) = state;
  if (state->restricted()) state->beginEntryCall(L);
}

void* LuaBridgeState::allocate(void* ud, void* block, size_t oldSize, size_t newSize) {
  auto* state = static_cast<LuaBridgeState*>(ud);
  if (newSize == 0) {
    std::free(block);
    state->bytesInUse_ -= oldSize;
    return nullptr;
  }
  const bool grows = newSize > oldSize;
  // The limit applies only to growth, while script code runs and no bridge call is open. Shrinking
  // is not refused, since Lua counts on it to succeed.
  if (grows && state->restricted() && state->scriptDepth_ > 0 && state->bridgeDepth_ == 0 &&
      state->bytesInUse_ + (newSize - oldSize) > state->limits_.memoryBytes) {
    state->breakLimit("memory limit of " + std::to_string(state->limits_.memoryBytes >> 20) + " MiB");
    return nullptr;  // the engine raises "not enough memory"
  }
  void* grown = std::realloc(block, newSize);
  // The unsigned sum also works for shrinking: going from 100 to 40 bytes wraps around and takes
  // 60 off. A failed realloc leaves the old block and the count as they were.
  if (grown) state->bytesInUse_ += newSize - oldSize;
  return grown;
}

void LuaBridgeState::countInstructions(lua_State* L, lua_Debug*) {
  LuaBridgeState& state = of(L);
  if (state.scriptDepth_ == 0 || state.bridgeDepth_ > 0) return;
  // Subtracts the current hook interval. A budget of 2500 goes to 1500, 500 and -500, so the
  // script stops at the third hook, less than one interval late.
  state.instructionsLeft_ -= lua_gethookcount(L);
  if (state.instructionsLeft_ >= 0) return;
  state.breakLimit("instruction budget of " + std::to_string(state.limits_.instructionsPerCall) + " per call");
  lua_sethook(L, countInstructions, LUA_MASKCOUNT, 1);
  // This call does not return. The text comes from the member, which holds the first limit broken,
  // so no local string is left undestroyed by the jump.
  luaL_error(L, "script stopped: past its %s", state.brokenLimit_.c_str());
}

void LuaBridgeState::breakLimit(std::string limit) {
  // Only the first broken limit is kept. A non-empty text also marks the state as stopped for
  // beginEntryCall.
  if (brokenLimit_.empty()) brokenLimit_ = std::move(limit);
}

void LuaBridgeState::setLimits(lua_State* L, Limits limits) {
  limits_ = limits;
  // Refills the budget at once, so new limits also hold for a call already under way.
  if (restricted()) beginEntryCall(L);
}

void LuaBridgeState::beginEntryCall(lua_State* L) {
  // After a broken limit the budget is not refilled and the hook stays at one instruction.
  if (!restricted() || !brokenLimit_.empty()) return;
  instructionsLeft_ = limits_.instructionsPerCall;
  lua_sethook(L, countInstructions, LUA_MASKCOUNT, kHookInterval);
}

bool LuaBridgeState::reachesClass(const Class* cls) const {
  return trust_ == LuaTrust::Bundle || cls->isScriptable() || isValueClass(cls);
}

// Expects the metatable on top of the stack and leaves it there; the pop removes only the lookup
// result and the Carriers table.
bool LuaBridgeState::isCarrier(lua_State* L) const {
  push(L, Slot::Carriers);
  lua_pushvalue(L, -2);
  lua_rawget(L, -2);
  bool carrier = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return carrier;
}

NSObject* LuaBridgeState::carriedObject(lua_State* L, bool ofUserdata) {
  const void* metatable = lua_topointer(L, -1);
  // Comparing addresses is sound because the LastCarrier slot keeps that metatable alive, so no
  // new table can take its address while it is remembered.
  if (metatable == lastCarrier_) return lastCarried_;
  if (!isCarrier(L)) return nullptr;
  push(L, Slot::IdField);
  lua_rawget(L, -2);
  auto* object = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<NSObject*>(lua_touserdata(L, -1)) : nullptr;
  lua_pop(L, 1);
  // Only a userdata's metatable is remembered; for others the lookup runs again next time.
  if (!ofUserdata) return object;
  lua_pushvalue(L, -1);
  lua_rawseti(L, LUA_REGISTRYINDEX, refs_[size_t(Slot::LastCarrier)]);
  lastCarrier_ = metatable;
  lastCarried_ = object;
  lastCarriedClass_ = object ? object->objectClass() : nullptr;
  return object;
}

const LuaMember& LuaBridgeState::findMember(lua_State* L, const Key& key, int nameIndex) {
  auto found = members_.find(key);
  // The name's index is made absolute because resolve pushes values, which would shift a relative
  // one.
  if (found == members_.end()) found = members_.emplace(key, resolve(L, key.first, luaAbsoluteIndex(L, nameIndex))).first;
  lastKey_ = key;
  // Points into the cache, so members_ must keep its elements in place when others are inserted.
  lastMember_ = &found->second;
  return found->second;
}

LuaMember LuaBridgeState::resolve(lua_State* L, const Class* cls, int nameIndex) {
  // The cache refers to the interned name by address, so the name must outlive the entry.
  push(L, Slot::Names);
  lua_pushvalue(L, nameIndex);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  // A class object is reached by the class it stands for.
  const Class* reached = cls->isMetaclass() ? NSClassFromString(cls->name()) : cls;
  bool reachable = reached && reachesClass(reached);
  size_t length = 0;
  const char* text = lua_tolstring(L, nameIndex, &length);
  LuaMember member = LuaMember::resolve(cls, std::string_view(text, length), reachable);
  // The member is still found and cached, but marked as out of reach for downloaded scripts.
  if (trust_ == LuaTrust::Downloaded && member.method && reachesOtherObjects(*member.method)) member.reachable = false;
  pushCallable(L, nameIndex);
  member.callable = luaL_ref(L, LUA_REGISTRYINDEX);
  return member;
}

// Leaves on the stack the call closure for a name, made on first use with the name as its upvalue.
// Classes share it: "title" on two classes gives the same function.
void LuaBridgeState::pushCallable(lua_State* L, int nameIndex) const {
  nameIndex = luaAbsoluteIndex(L, nameIndex);
  push(L, Slot::Callables);
  lua_pushvalue(L, nameIndex);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_pushvalue(L, nameIndex);
    lua_pushvalue(L, nameIndex);
    lua_pushcclosure(L, lua_objc_methodcall, 1);
    lua_pushvalue(L, -1);
    // The stack goes from table, name, closure, closure to table, closure, name, closure, so that
    // rawset takes the top pair and one closure stays as the result.
    lua_insert(L, -3);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}
