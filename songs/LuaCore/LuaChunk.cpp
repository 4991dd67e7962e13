/*
 * Turns script bytes or a script file into a function on the Lua stack, answering the engine's
 * load status. Both loaders ask the state's bridge for its trust, so the bridge must exist first.
 * A restricted file is read whole here, so that its first byte is known before the engine parses
 * it.
 */
#include "songs/LuaCore/LuaChunk.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "songs/LuaCore/LuaBridgeState.h"

namespace {

bool restricted(lua_State* L) { return LuaBridgeState::of(L).trust() == LuaTrust::Downloaded; }

int refuseBinary(lua_State* L) {
  lua_pushliteral(L, "binary chunks are not allowed");
  return LUA_ERRSYNTAX;
}

}  // namespace

int loadLuaBuffer(lua_State* L, std::string_view bytes, const char* chunkName) {
  if (restricted(L) && !bytes.empty() && bytes[0] == LUA_SIGNATURE[0]) return refuseBinary(L);
  return luaL_loadbuffer(L, bytes.data(), bytes.size(), chunkName);
}

int loadLuaFile(lua_State* L, const std::string& path) {
  if (!restricted(L)) return luaL_loadfile(L, path.c_str());
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    lua_pushfstring(L, "cannot open %s: %s", path.c_str(), std::strerror(errno));
    return LUA_ERRFILE;
  }
  std::string text;
  char block[4096];
  for (size_t read; (read = std::fread(block, 1, sizeof block, file)) > 0;) text.append(block, read);
  std::fclose(file);
  // As the engine's own file loader: a first line starting with "#" is skipped, its newline kept.
  if (!text.empty() && text[0] == '#') text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n'));
  // Tests the byte the engine will see first: after a "#" line that is the kept newline, or
  // nothing when the file had no other line.
  if (!text.empty() && text[0] == LUA_SIGNATURE[0]) return refuseBinary(L);
  std::string chunkName = "@" + path;
  return luaL_loadbuffer(L, text.data(), text.size(), chunkName.c_str());
}
