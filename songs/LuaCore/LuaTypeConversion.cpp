#include "songs/LuaCore/LuaTypeConversion.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <string>

#include "platform/foundation/NSLog.h"
#include "platform/runtime/SaturatingCast.h"
#include "platform/runtime/SlotBytes.h"
#include "platform/runtime/Selector.h"
#include "platform/runtime/TypeCode.h"
#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// ---- numbers ----------------------------------------------------------------------------------

// Truncated toward zero; out-of-range values saturate and NaN is 0, where a plain cast would be
// undefined.
int64_t signedFrom(lua_Number number) { return saturatingCast<int64_t>(double(number)); }

// An integer of the type from a number, truncated toward zero. 8 and 16 bits keep the low bits of
// the integer; 32 and 64 bits saturate (inf and 2^100 are the largest value, not -1), except that
// a negative number for an unsigned type wraps as it does in C.
template <class T>
T integerFrom(lua_Number number) {
  if constexpr (sizeof(T) < 4) {
    return static_cast<T>(signedFrom(number));
  } else if constexpr (std::is_signed_v<T>) {
    return saturatingCast<T>(double(number));
  } else {
    if (number >= 0) return saturatingCast<T>(double(number));
    return static_cast<T>(signedFrom(number));
  }
}

// Whether the value at `index`, of Lua type `luaType`, reads as a number (numeric strings do).
bool readsAsNumber(lua_State* L, int index, int luaType) {
  return luaType == LUA_TNUMBER || (luaType == LUA_TSTRING && lua_isnumber(L, index));
}

// An integer of the code's width from a number, or 0/1 from a boolean; nothing for other values.
template <class T>
void writeInteger(lua_State* L, int index, int luaType, void* slot) {
  if (luaType == LUA_TBOOLEAN) {
    writeSlot<T>(slot, lua_toboolean(L, index) ? 1 : 0);
  } else if (readsAsNumber(L, index, luaType)) {
    writeSlot<T>(slot, integerFrom<T>(lua_tonumber(L, index)));
  }
}

template <class T>
void writeFloating(lua_State* L, int index, int luaType, void* slot) {
  if (luaType == LUA_TBOOLEAN) {
    writeSlot<T>(slot, lua_toboolean(L, index) ? T(1) : T(0));
  } else if (readsAsNumber(L, index, luaType)) {
    writeSlot<T>(slot, static_cast<T>(lua_tonumber(L, index)));
  }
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
  const int luaType = lua_type(L, index);
  if (type.empty() || luaType == LUA_TNONE) return;
  void* slot = frame.argument(argument);
  switch (type[0]) {
    case 'B':
      if (luaType == LUA_TBOOLEAN) writeSlot<bool>(slot, lua_toboolean(L, index));
      return;
    case 'c': writeInteger<int8_t>(L, index, luaType, slot); return;
    case 'C': writeInteger<uint8_t>(L, index, luaType, slot); return;
    case 's': writeInteger<int16_t>(L, index, luaType, slot); return;
    case 'S': writeInteger<uint16_t>(L, index, luaType, slot); return;
    case 'i': case 'l': writeInteger<int32_t>(L, index, luaType, slot); return;
    case 'I': case 'L': writeInteger<uint32_t>(L, index, luaType, slot); return;
    case 'q': writeInteger<int64_t>(L, index, luaType, slot); return;
    case 'Q': writeInteger<uint64_t>(L, index, luaType, slot); return;
    case 'f': writeFloating<float>(L, index, luaType, slot); return;
    case 'd': writeFloating<double>(L, index, luaType, slot); return;
    case '*':
      // The bytes stay valid while the value sits in the caller's frame, which outlives the call.
      if (lua_isstring(L, index)) writeSlot<const char*>(slot, lua_tostring(L, index));
      return;
    case '@': {
      if (luaType == LUA_TNIL) return;
      // A string or number goes through the identity rule: the object it carries may have been
      // changed since (a mutable string) and no longer be what the script holds.
      NSObject* object = luaType == LUA_TTABLE || luaType == LUA_TUSERDATA ? lua_objc_getid(L, index) : nullptr;
      if (!object) {
        id converted = lua_objc_topropertylist(L, index);
        object = converted.get();
        frame.keep(std::move(converted));
      }
      writeSlot<NSObject*>(slot, object);
      return;
    }
    case '#':
      if (NSObject* object = lua_objc_getid(L, index)) writeSlot<NSObject*>(slot, object);
      return;
    case ':':
      if (lua_isstring(L, index)) writeSlot<Selector>(slot, Selector(lua_tostring(L, index)));
      return;
    case '^':
      // A restricted script's userdata holds bytes it chose: they never reach a pointer argument.
      if (lua_isuserdata(L, index) && LuaBridgeState::of(L).trust() == LuaTrust::Bundle) {
        writeSlot<void*>(slot, lua_touserdata(L, index));
      }
      return;
    case '(': case '[': case '{':
      if (luaType == LUA_TUSERDATA) {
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
    case 'B': lua_pushboolean(L, readSlot<bool>(result)); return 1;
    case 'c': lua_pushnumber(L, static_cast<lua_Number>(readSlot<int8_t>(result))); return 1;
    case 'C':
      if (of == LuaResultOf::Getter) return unsupported(L, type);
      lua_pushnumber(L, static_cast<lua_Number>(readSlot<uint8_t>(result)));
      return 1;
    case 's': lua_pushnumber(L, static_cast<lua_Number>(readSlot<int16_t>(result))); return 1;
    case 'S': lua_pushnumber(L, static_cast<lua_Number>(readSlot<uint16_t>(result))); return 1;
    case 'i': case 'l': lua_pushnumber(L, static_cast<lua_Number>(readSlot<int32_t>(result))); return 1;
    case 'I': case 'L': lua_pushnumber(L, static_cast<lua_Number>(readSlot<uint32_t>(result))); return 1;
    case 'q': lua_pushnumber(L, static_cast<lua_Number>(readSlot<int64_t>(result))); return 1;
    case 'Q': lua_pushnumber(L, static_cast<lua_Number>(readSlot<uint64_t>(result))); return 1;
    case 'f': lua_pushnumber(L, readSlot<float>(result)); return 1;
    case 'd': lua_pushnumber(L, static_cast<lua_Number>(readSlot<double>(result))); return 1;
    case '*': {
      const char* text = readSlot<const char*>(result);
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
      Selector selector = readSlot<Selector>(result);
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
