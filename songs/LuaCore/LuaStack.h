#pragma once
// Small stack helpers the bridge and the hosts share.

#include <cmath>

#include "songs/LuaCore/LuaHeaders.h"

// The index as counted from the bottom, so that pushing values does not move it.
inline int luaAbsoluteIndex(lua_State* L, int index) {
  return index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index;
}

// Whether a table can store the value as a key: nil and NaN raise an error instead.
inline bool luaIsStorableKey(lua_State* L, int index) {
  if (lua_isnil(L, index)) return false;
  return lua_type(L, index) != LUA_TNUMBER || !std::isnan(lua_tonumber(L, index));
}

// Stores the key and value on top of the stack into the table below them with a raw set, or
// drops the pair when the table cannot store the key.
inline void luaStorePair(lua_State* L) {
  if (luaIsStorableKey(L, -2)) {
    lua_rawset(L, -3);
  } else {
    lua_pop(L, 2);
  }
}
