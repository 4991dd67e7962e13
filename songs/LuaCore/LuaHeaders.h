#pragma once
// The Lua 5.1 C API, compiled as C: every file of the script host includes it through here.

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}
