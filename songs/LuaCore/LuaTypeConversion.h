#pragma once
// Lua values to method arguments and method results to Lua values, by the first character of the
// type code (types come without qualifiers, as LuaCallLayout keeps them).

#include <cstdint>
#include <string_view>

#include "songs/LuaCore/LuaHeaders.h"
#include "songs/LuaCore/LuaInvocationFrame.h"

// A number as an integer, truncated toward zero (NaN is 0; numbers out of range saturate).
int64_t luaNumberToInteger(lua_Number number);

// Writes the value at `index` into the frame's argument slot as a value of `type`; leaves the slot
// zero (nil) when the value does not fit the type.
void luaValueToArgument(lua_State* L, int index, std::string_view type, LuaInvocationFrame& frame, size_t argument);

// Whose result is pushed: a property getter's or a method call's (they differ for "C").
enum class LuaResultOf { Getter, MethodCall };

// Pushes the result and answers how many values that is (none for "v"). Unsupported types log
// "Unsupported return type: %s" and push nil.
int pushLuaResult(lua_State* L, std::string_view type, const void* result, LuaResultOf of);
