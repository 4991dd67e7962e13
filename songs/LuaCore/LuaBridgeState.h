#pragma once
// What the bridge keeps for one Lua state: its trust, the functions and tables it pushes often
// (kept in the registry so that pushing them allocates nothing), and the members it has resolved
// for each class and name.
//
// It lives inside the state, in a userdata anchored in the registry, and is destroyed when the
// state closes; lua_getallocf hands it back without a table lookup.

#include <cstddef>
#include <functional>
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
    Count
  };

  // Made by lua_objc_init, inside a protected call.
  static void create(lua_State* L, LuaTrust trust);
  static LuaBridgeState& of(lua_State* L);

  explicit LuaBridgeState(LuaTrust trust) : trust_(trust) {}

  LuaTrust trust() const noexcept { return trust_; }
  bool reachesClass(const Class* cls) const;

  void push(lua_State* L, Slot slot) const { lua_rawgeti(L, LUA_REGISTRYINDEX, refs_[size_t(slot)]); }

  // The member named by the string at `nameIndex` for the object's class.
  const LuaMember& member(lua_State* L, const NSObject* object, int nameIndex);

 private:
  using Key = std::pair<const Class*, const void*>;  // the class, the interned name's address
  struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
      return std::hash<const void*>()(key.first) * 31 + std::hash<const void*>()(key.second);
    }
  };

  // Works the member out, keeping its name alive for the cache.
  LuaMember resolve(lua_State* L, const Class* cls, int nameIndex);

  LuaTrust trust_;
  int refs_[size_t(Slot::Count)] = {};
  std::unordered_map<Key, LuaMember, KeyHash> members_;
  // A call asks for the member that its lookup just found: the last answer is checked first.
  Key lastKey_{nullptr, nullptr};
  const LuaMember* lastMember_ = nullptr;
};
