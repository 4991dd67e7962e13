// The bridge's state: libraries by trust, the "objc" library, classes as globals, resuming.
//
// Index: opening libraries / classes by name / lua_objc_init / resuming.

#include <cstring>

#include "platform/foundation/NSLog.h"
#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// ---- opening libraries ------------------------------------------------------------------------

void openLibrary(lua_State* L, lua_CFunction opener, const char* name) {
  lua_pushcfunction(L, opener);
  lua_pushstring(L, name);
  lua_call(L, 1, 0);
}

void clearField(lua_State* L, int table, const char* field) {
  lua_pushnil(L);
  lua_setfield(L, table, field);
}

// loadstring for restricted states: text only, since a crafted binary chunk can break the engine.
int loadTextString(lua_State* L) {
  size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  const char* chunkName = luaL_optstring(L, 2, text);
  if (length > 0 && text[0] == LUA_SIGNATURE[0]) {
    lua_pushnil(L);
    lua_pushliteral(L, "binary chunks are not allowed");
    return 2;
  }
  if (luaL_loadbuffer(L, text, length, chunkName) == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

// Content from outside the bundle: no files, processes, modules or debug access.
void restrictLibraries(lua_State* L) {
  // newproxy makes userdata whose "__gc" a script writes: an error there would be raised by
  // whatever allocation ran the collector, outside any protected call. setfenv could swap the
  // globals the program reads.
  for (const char* name : {"dofile", "loadfile", "load", "require", "module", "newproxy", "setfenv"}) {
    clearField(L, LUA_GLOBALSINDEX, name);
  }
  lua_pushcfunction(L, loadTextString);
  lua_setfield(L, LUA_GLOBALSINDEX, "loadstring");
  lua_getglobal(L, "os");
  lua_newtable(L);
  for (const char* name : {"clock", "date", "time", "difftime"}) {
    lua_getfield(L, -2, name);
    lua_setfield(L, -2, name);
  }
  lua_setglobal(L, "os");
  lua_pop(L, 1);
}

const luaL_Reg kObjcFunctions[] = {{"class", lua_objc_lookup_class}, {nullptr, nullptr}};

// ---- classes by name --------------------------------------------------------------------------

int pushClassNamed(lua_State* L, int nameIndex) {
  if (lua_type(L, nameIndex) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  LuaBridgeScope bridge(L);
  Class* cls = NSClassFromString(lua_tostring(L, nameIndex));
  if (cls && LuaBridgeState::of(L).reachesClass(cls)) {
    lua_objc_pushid(L, cls);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// ---- lua_objc_init ----------------------------------------------------------------------------

int initialize(lua_State* L) {
  auto trust = *static_cast<const LuaTrust*>(lua_touserdata(L, 1));
  LuaBridgeState::create(L, trust);
  bool restricted = trust == LuaTrust::Downloaded;
  openLibrary(L, luaopen_base, "base");
  openLibrary(L, luaopen_table, "table");
  if (!restricted) openLibrary(L, luaopen_io, "io");
  openLibrary(L, luaopen_os, "os");
  openLibrary(L, luaopen_string, "string");
  openLibrary(L, luaopen_math, "math");
  if (!restricted) {
    openLibrary(L, luaopen_debug, "debug");
    openLibrary(L, luaopen_package, "package");
  }
  openLibrary(L, lua_objc_open, "objc");
  if (restricted) restrictLibraries(L);

  // Method syntax on strings reaches the bridge, not the string library.
  lua_pushliteral(L, "");
  lua_objc_configuremetatable(L, -1, true);
  lua_pop(L, 1);

  lua_newtable(L);
  lua_pushcfunction(L, lua_global_index_lookup);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, LUA_GLOBALSINDEX);

  // objc.__lua_objc_ids is the bridge's association table; restricted scripts do not get it.
  if (restricted) return 0;
  lua_getglobal(L, "objc");
  LuaBridgeState::of(L).push(L, LuaBridgeState::Slot::Associations);
  lua_setfield(L, -2, "__lua_objc_ids");
  lua_pop(L, 1);
  return 0;
}

}  // namespace

int lua_objc_open(lua_State* L) {
  luaL_register(L, luaL_checkstring(L, 1), kObjcFunctions);
  return 1;
}

int lua_objc_lookup_class(lua_State* L) { return pushClassNamed(L, 1); }

int lua_global_index_lookup(lua_State* L) { return pushClassNamed(L, 2); }

lua_State* lua_objc_init(LuaTrust trust) {
  lua_State* L = luaL_newstate();
  if (!L) return nullptr;
  // Protected: a failed allocation while opening ends here rather than in the panic handler.
  if (lua_cpcall(L, initialize, &trust) != 0) {
    NSLog("Error: %s", lua_tostring(L, -1));
    lua_close(L);
    return nullptr;
  }
  return L;
}

int lua_objc_pcall(lua_State* L, int arguments, int results) {
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  int bridgeDepth = bridge.enterScript();
  int status = lua_pcall(L, arguments, results, 0);
  bridge.leaveScript(bridgeDepth);
  return status;
}

// ---- resuming ---------------------------------------------------------------------------------

int lua_objc_resume(lua_State* L) {
  int status = lua_status(L);
  if (status == LUA_YIELD) {
    lua_settop(L, 0);  // what the yield handed over
  } else if (status != 0 || !lua_isfunction(L, -1)) {
    return status;  // finished with an error, or nothing to start
  } else if (lua_Debug running; lua_getstack(L, 0, &running)) {
    lua_pop(L, 1);  // called from the script itself: resuming would overwrite its frame
    return status;
  }
  int base = status == LUA_YIELD ? 0 : lua_gettop(L) - 1;
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  bridge.beginEntryCall(L);
  int bridgeDepth = bridge.enterScript();
  status = lua_resume(L, 0);
  bridge.leaveScript(bridgeDepth);
  if (status == LUA_YIELD) {
    lua_settop(L, 0);
  } else if (status != 0) {
    NSLog("Error: %s", lua_tostring(L, -1));
    lua_pop(L, 1);
  } else {
    lua_settop(L, base);
  }
  return status;
}
