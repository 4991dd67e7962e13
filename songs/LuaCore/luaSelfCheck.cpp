/*
 * Runs one fixed chunk in a throwaway Lua state and returns its string, or the error message if
 * loading or running fails.
 */
#include "songs/LuaCore/luaSelfCheck.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

std::string luaSelfCheck() {
  lua_State* L = luaL_newstate();
  if (!L) return "no interpreter";
  luaL_openlibs(L);
  static const char kProbe[] =
      "return table.concat({tostring(0.1), tostring(2^24+1), string.format('%d', 3.7)}, '\\n')";
  std::string result;
  if (luaL_loadstring(L, kProbe) == 0 && lua_pcall(L, 0, 1, 0) == 0) {
    result = lua_tostring(L, -1);
  } else {
    result = lua_tostring(L, -1) ? lua_tostring(L, -1) : "error";
  }
  // Closing frees Lua's strings, so result must already hold its own copy.
  lua_close(L);
  return result;
}
