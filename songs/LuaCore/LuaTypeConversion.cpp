#include "songs/LuaCore/LuaTypeConversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/foundation/NSLog.h"
#include "platform/runtime/SaturatingCast.h"
#include "platform/runtime/Selector.h"
#include "platform/runtime/TypeCode.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// ---- numbers ----------------------------------------------------------------------------------

// Truncated toward zero; out-of-range values saturate and NaN is 0, where a plain cast would be
// undefined.
int64_t signedFrom(lua_Number number) { return saturatingCast<int64_t>(double(number)); }

// Negative numbers wrap as they do in C.
uint64_t unsignedFrom(lua_Number number) {
  if (number >= 0x1p64f) return std::numeric_limits<uint64_t>::max();
  if (number >= 0x1p63f) return static_cast<uint64_t>(number);
  return static_cast<uint64_t>(signedFrom(number));
}

template <class T>
void write(void* slot, T value) {
  std::memcpy(slot, &value, sizeof value);
}

template <class T>
T read(const void* result) {
  T value;
  std::memcpy(&value, result, sizeof value);
  return value;
}

// An integer of the code's width from a number, or 0/1 from a boolean; false for other values.
template <class T>
bool writeInteger(lua_State* L, int index, void* slot) {
  if (lua_type(L, index) == LUA_TBOOLEAN) {
    write<T>(slot, lua_toboolean(L, index) ? 1 : 0);
    return true;
  }
  if (!lua_isnumber(L, index)) return false;
  lua_Number number = lua_tonumber(L, index);
  if constexpr (std::is_signed_v<T>) {
    write<T>(slot, static_cast<T>(signedFrom(number)));
  } else {
    write<T>(slot, static_cast<T>(unsignedFrom(number)));
  }
  return true;
}

template <class T>
bool writeFloating(lua_State* L, int index, void* slot) {
  if (lua_type(L, index) == LUA_TBOOLEAN) {
    write<T>(slot, lua_toboolean(L, index) ? T(1) : T(0));
    return true;
  }
  if (!lua_isnumber(L, index)) return false;
  write<T>(slot, static_cast<T>(lua_tonumber(L, index)));
  return true;
}

void pushObject(lua_State* L, NSObject* object) {
  if (!lua_objc_pushpropertylist(L, object)) lua_objc_pushid(L, object);
}

int unsupported(lua_State* L, std::string_view type) {
  NSLog("Unsupported return type: %s", type);
  lua_pushnil(L);
  return 1;
}

}  // namespace

int64_t luaNumberToInteger(lua_Number number) { return signedFrom(number); }

void luaValueToArgument(lua_State* L, int index, std::string_view type, LuaInvocationFrame& frame, size_t argument) {
  if (type.empty() || lua_isnone(L, index)) return;
  void* slot = frame.argument(argument);
  switch (type[0]) {
    case 'B':
      if (lua_type(L, index) == LUA_TBOOLEAN) write<bool>(slot, lua_toboolean(L, index));
      return;
    case 'c': writeInteger<int8_t>(L, index, slot); return;
    case 'C': writeInteger<uint8_t>(L, index, slot); return;
    case 's': writeInteger<int16_t>(L, index, slot); return;
    case 'S': writeInteger<uint16_t>(L, index, slot); return;
    case 'i': case 'l': writeInteger<int32_t>(L, index, slot); return;
    case 'I': case 'L': writeInteger<uint32_t>(L, index, slot); return;
    case 'q': writeInteger<int64_t>(L, index, slot); return;
    case 'Q': writeInteger<uint64_t>(L, index, slot); return;
    case 'f': writeFloating<float>(L, index, slot); return;
    case 'd': writeFloating<double>(L, index, slot); return;
    case '*':
      // The bytes stay valid while the value sits in the caller's frame, which outlives the call.
      if (lua_isstring(L, index)) write<const char*>(slot, lua_tostring(L, index));
      return;
    case '@': {
      if (lua_isnil(L, index)) return;
      // A string or number goes through the identity rule: the object it carries may have been
      // changed since (a mutable string) and no longer be what the script holds.
      int type = lua_type(L, index);
      NSObject* object = type == LUA_TTABLE || type == LUA_TUSERDATA ? lua_objc_getid(L, index) : nullptr;
      if (!object) {
        id converted = lua_objc_topropertylist(L, index);
        object = converted.get();
        frame.keep(std::move(converted));
      }
      write<NSObject*>(slot, object);
      return;
    }
    case '#':
      if (NSObject* object = lua_objc_getid(L, index)) write<NSObject*>(slot, object);
      return;
    case ':':
      if (lua_isstring(L, index)) write<Selector>(slot, Selector(lua_tostring(L, index)));
      return;
    case '^':
      if (lua_isuserdata(L, index)) write<void*>(slot, lua_touserdata(L, index));
      return;
    case '(': case '[': case '{':
      if (lua_type(L, index) == LUA_TUSERDATA) {
        // Never more than the block holds, whatever the script passed.
        size_t size = std::min(TypeEncoding::sizeOf(type), lua_objlen(L, index));
        std::memcpy(slot, lua_touserdata(L, index), size);
      }
      return;
    default:
      return;
  }
}

int pushLuaResult(lua_State* L, std::string_view type, const void* result, LuaResultOf of) {
  if (type.empty()) return unsupported(L, type);
  switch (type[0]) {
    case 'v': return 0;
    case 'B': lua_pushboolean(L, read<bool>(result)); return 1;
    case 'c': lua_pushnumber(L, static_cast<lua_Number>(read<int8_t>(result))); return 1;
    case 'C':
      if (of == LuaResultOf::Getter) return unsupported(L, type);
      lua_pushnumber(L, static_cast<lua_Number>(read<uint8_t>(result)));
      return 1;
    case 's': lua_pushnumber(L, static_cast<lua_Number>(read<int16_t>(result))); return 1;
    case 'S': lua_pushnumber(L, static_cast<lua_Number>(read<uint16_t>(result))); return 1;
    case 'i': case 'l': lua_pushnumber(L, static_cast<lua_Number>(read<int32_t>(result))); return 1;
    case 'I': case 'L': lua_pushnumber(L, static_cast<lua_Number>(read<uint32_t>(result))); return 1;
    case 'q': lua_pushnumber(L, static_cast<lua_Number>(read<int64_t>(result))); return 1;
    case 'Q': lua_pushnumber(L, static_cast<lua_Number>(read<uint64_t>(result))); return 1;
    case 'f': lua_pushnumber(L, read<float>(result)); return 1;
    case 'd': lua_pushnumber(L, static_cast<lua_Number>(read<double>(result))); return 1;
    case '*': {
      const char* text = read<const char*>(result);
      if (text) {
        lua_pushstring(L, text);
      } else {
        lua_pushnil(L);
      }
      return 1;
    }
    case '@': pushObject(L, static_cast<const id*>(result)->get()); return 1;
    case '#': lua_objc_pushid(L, static_cast<const id*>(result)->get()); return 1;
    case ':': {
      Selector selector = read<Selector>(result);
      if (selector) {
        lua_pushlstring(L, selector.name().data(), selector.name().size());
      } else {
        lua_pushnil(L);
      }
      return 1;
    }
    case '(': case '[': case '{':
      lua_objc_pushstructure(L, result, TypeEncoding::sizeOf(type), type.substr(0, TypeEncoding::skip(type)));
      return 1;
    default:
      return unsupported(L, type);
  }
}
