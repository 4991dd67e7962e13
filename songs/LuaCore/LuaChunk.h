#pragma once
// Loading script text as a function on the stack. States of restricted trust load text only:
// a crafted precompiled chunk can break the engine.

#include <string>
#include <string_view>

#include "songs/LuaCore/LuaHeaders.h"

// lua_load's status; on failure the message is pushed instead of the function. A null chunk
// name loads the chunk without one.
int loadLuaBuffer(lua_State* L, std::string_view bytes, const char* chunkName);
int loadLuaFile(lua_State* L, const std::string& path);
