// Associations between Lua values and objects, and structure userdata (see lua_objc.h).
//
// Tables and userdata carry their object in their own metatable; basic values, which share one
// metatable per type, carry theirs through the association table, keyed by the value itself.
// A metatable counts only when the bridge made it (it is in the carriers set, compared by
// identity): whatever a script writes into a metatable of its own never becomes a pointer.

#include <cstring>
#include <string>

#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/LuaStack.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

constexpr const char kIdField[] = "__lua_objc_id";
constexpr const char kKeepField[] = "__lua_objc_keep";
constexpr const char kTypeField[] = "__objc_type_encoded";

// Lua holds its references by hand: a value takes one when it starts to carry an object, and its
// "__gc" (or the box that holds it) gives it back.
void retainForLua(NSObject* object) { object->retainObject(); }
void releaseFromLua(NSObject* object) { object->releaseObject(); }

void rawSetField(lua_State* L, int table, const char* field) {
  lua_pushstring(L, field);
  lua_insert(L, -2);
  lua_rawset(L, table < 0 ? table - 1 : table);
}

void rawGetField(lua_State* L, int table, const char* field) {
  lua_pushstring(L, field);
  lua_rawget(L, table < 0 ? table - 1 : table);
}

// A new metatable, set on the value at `index`, left on the stack and known as a carrier.
void pushNewCarrier(lua_State* L, int index) {
  lua_newtable(L);
  lua_pushvalue(L, -1);
  lua_setmetatable(L, index);
  LuaBridgeState::of(L).push(L, LuaBridgeState::Slot::Carriers);
  lua_pushvalue(L, -2);
  lua_pushboolean(L, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// "__tostring" of bridged values in restricted states: the class or structure type, never an
// address (an address is what a forged object would need).
int describeWithoutAddress(lua_State* L) {
  if (const char* type = lua_objc_associated_type(L, 1)) {
    lua_pushfstring(L, "<%s>", type);
    return 1;
  }
  LuaBridgeScope bridge(L);
  NSObject* object = lua_objc_getid(L, 1);
  std::string name = object ? std::string(object->objectClass()->name()) : luaL_typename(L, 1);
  lua_pushfstring(L, "<%s>", name.c_str());
  return 1;
}

// Scripts of a restricted state see "false" for the metatable on top of the stack and cannot
// replace it: they could otherwise point a value at an object it holds no reference to.
void protectFromScripts(lua_State* L, const LuaBridgeState& bridge) {
  if (!bridge.restricted()) return;
  lua_pushboolean(L, 0);
  rawSetField(L, -2, "__metatable");
}

// Metatables of one value (not the shared ones of a basic type) also hide addresses.
void hideAddress(lua_State* L, const LuaBridgeState& bridge) {
  if (!bridge.restricted()) return;
  lua_pushcfunction(L, describeWithoutAddress);
  rawSetField(L, -2, "__tostring");
}

// Pushes a userdata that retains the object until it is collected.
void pushBox(lua_State* L, NSObject* object) {
  auto** box = static_cast<NSObject**>(lua_newuserdata(L, sizeof(NSObject*)));
  *box = object;
  retainForLua(object);
  LuaBridgeState::of(L).push(L, LuaBridgeState::Slot::BoxMetatable);
  lua_setmetatable(L, -2);
}

void associateBasicValue(lua_State* L, int index, NSObject* object) {
  if (!lua_getmetatable(L, index)) {
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setmetatable(L, index);
    lua_objc_configuremetatable(L, index, true);
  }
  lua_pop(L, 1);
  if (!luaIsStorableKey(L, index)) return;
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  bridge.push(L, LuaBridgeState::Slot::Associations);
  lua_pushvalue(L, index);
  lua_rawget(L, -2);
  bool already = lua_touserdata(L, -1) == object;
  lua_pop(L, 1);
  if (!already) {
    lua_pushvalue(L, index);
    lua_pushlightuserdata(L, object);
    lua_rawset(L, -3);
    bridge.push(L, LuaBridgeState::Slot::Keepers);
    lua_pushvalue(L, index);
    pushBox(L, object);
    lua_rawset(L, -3);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
}

void associateTableOrUserdata(lua_State* L, int index, NSObject* object) {
  bool isUserdata = lua_type(L, index) == LUA_TUSERDATA;
  if (isUserdata && lua_objc_associated_type(L, index)) return;  // structures share their metatable
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  if (!lua_getmetatable(L, index)) {
    pushNewCarrier(L, index);
  } else if (!bridge.isCarrier(L)) {
    // A metatable the bridge did not make is never trusted to carry: this value gets one of ours.
    lua_pop(L, 1);
    if (isUserdata) return;
    pushNewCarrier(L, index);
  }
  if (isUserdata) {
    NSObject* previous = bridge.carriedObject(L, true);
    retainForLua(object);
    if (previous) releaseFromLua(previous);
  } else {
    // A table cannot have "__gc"; the box in its metatable goes when the table does.
    pushBox(L, object);
    rawSetField(L, -2, kKeepField);
  }
  bridge.forgetCarried();
  lua_pushlightuserdata(L, object);
  rawSetField(L, -2, kIdField);
  lua_pop(L, 1);
  lua_objc_configuremetatable(L, index, isUserdata);
}

}  // namespace

void lua_objc_pushid(lua_State* L, NSObject* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  auto** block = static_cast<NSObject**>(lua_newuserdata(L, sizeof(NSObject*)));
  *block = object;
  lua_objc_setid(L, -1, object);
}

void lua_objc_setid(lua_State* L, int index, NSObject* object) {
  if (!object) return;
  index = luaAbsoluteIndex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TTABLE:
    case LUA_TUSERDATA:
      associateTableOrUserdata(L, index, object);
      break;
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
      associateBasicValue(L, index, object);
      break;
    default:
      break;  // functions, threads and light userdata carry nothing
  }
}

NSObject* lua_objc_getid(lua_State* L, int index) { return lua_objc_getid(L, index, LuaBridgeState::of(L)); }

NSObject* lua_objc_readid(lua_State* L, int index, LuaBridgeState& bridge) {
  const int type = lua_type(L, index);
  switch (type) {
    case LUA_TTABLE:
    case LUA_TUSERDATA: {
      if (!lua_getmetatable(L, index)) return nullptr;
      NSObject* object = bridge.carriedObject(L, type == LUA_TUSERDATA);
      lua_pop(L, 1);
      return object;
    }
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING: {
      index = luaAbsoluteIndex(L, index);
      if (!lua_getmetatable(L, index)) return nullptr;
      lua_pop(L, 1);
      bridge.push(L, LuaBridgeState::Slot::Associations);
      lua_pushvalue(L, index);
      lua_rawget(L, -2);
      auto* object = static_cast<NSObject*>(lua_touserdata(L, -1));
      lua_pop(L, 2);
      return object;
    }
    default:
      return nullptr;
  }
}

bool lua_objc_isid(lua_State* L, int index) { return lua_objc_getid(L, index) != nullptr; }

id lua_objc_toid(lua_State* L, int index) { return id(lua_objc_getid(L, index)); }

const void* lua_objc_topointer(lua_State* L, int index) {
  static const char kTrue = 1, kFalse = 0;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: return lua_toboolean(L, index) ? &kTrue : &kFalse;
    case LUA_TSTRING: return lua_tostring(L, index);  // the engine keeps one copy of each text
    default: return lua_topointer(L, index);          // null for nil and numbers
  }
}

void lua_objc_configuremetatable(lua_State* L, int index, bool withGarbageCollection) {
  if (!lua_getmetatable(L, index)) return;
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  bridge.push(L, LuaBridgeState::Slot::MethodLookup);
  rawSetField(L, -2, "__index");
  bridge.push(L, LuaBridgeState::Slot::NewIndex);
  rawSetField(L, -2, "__newindex");
  if (withGarbageCollection) {
    bridge.push(L, LuaBridgeState::Slot::Release);
    rawSetField(L, -2, "__gc");
  }
  int type = lua_type(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
  if (type == LUA_TTABLE || type == LUA_TUSERDATA) hideAddress(L, bridge);
  protectFromScripts(L, bridge);
  lua_pop(L, 1);
}

int lua_objc_release(lua_State* L) {
  if (lua_type(L, 1) != LUA_TUSERDATA || !lua_getmetatable(L, 1)) return 0;
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  if (!bridge.isCarrier(L)) {
    lua_pop(L, 1);
    return 0;
  }
  rawGetField(L, -1, kIdField);
  auto* object = static_cast<NSObject*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  if (object) {
    bridge.forgetCarried();
    lua_pushnil(L);
    rawSetField(L, -2, kIdField);
    releaseFromLua(object);
  }
  lua_pop(L, 1);
  return 0;
}

// ---- structure userdata -----------------------------------------------------------------------

void lua_objc_pushstructure(lua_State* L, const void* bytes, size_t size, std::string_view encoding) {
  void* block = lua_newuserdata(L, size);
  std::memcpy(block, bytes, size);
  lua_objc_associate_objc_type(L, -1, encoding);
}

void lua_objc_associate_objc_type(lua_State* L, int index, std::string_view encoding) {
  index = luaAbsoluteIndex(L, index);
  if (lua_getmetatable(L, index)) {
    rawGetField(L, -1, kTypeField);
    bool tagged = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!tagged) {
      // A metatable of its own (a bridged object's) takes the tag beside what it holds.
      lua_pushlstring(L, encoding.data(), encoding.size());
      rawSetField(L, -2, kTypeField);
      lua_pop(L, 1);
      return;
    }
    lua_pop(L, 1);
  }
  // Structures of one type share a metatable that holds only their tag.
  LuaBridgeState::of(L).push(L, LuaBridgeState::Slot::StructureTypes);
  lua_pushlstring(L, encoding.data(), encoding.size());
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, encoding.data(), encoding.size());
    rawSetField(L, -2, kTypeField);
    hideAddress(L, LuaBridgeState::of(L));
    protectFromScripts(L, LuaBridgeState::of(L));
    lua_pushlstring(L, encoding.data(), encoding.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_setmetatable(L, index);
  lua_pop(L, 1);
}

const char* lua_objc_associated_type(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  rawGetField(L, -1, kTypeField);
  // The metatable, and with it the string, lives as long as the userdata.
  const char* type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
  lua_pop(L, 2);
  return type;
}
