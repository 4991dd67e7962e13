// Reading, calling and assigning members of bridged objects (see lua_objc.h).
//
// Each handler does its C++ work in a body function whose objects are all gone before the
// handler raises a Lua error or yields, so the engine's long jumps never skip a destructor. A
// C++ exception from a bridged method becomes a Lua error with its message.
//
// Index: reading (__index) / calling / assigning (__newindex).

#include <exception>
#include <optional>
#include <string>

#include "platform/foundation/NSAutoreleasePool.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSValue.h"
#include "platform/runtime/TypeCode.h"
#include "songs/LuaCore/LuaBridgeState.h"
#include "songs/LuaCore/LuaInvocationFrame.h"
#include "songs/LuaCore/LuaTypeConversion.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// A body's answer that asks its handler to raise the message on top of the stack.
constexpr int kRaise = -1;

bool isName(lua_State* L, int index) {
  int type = lua_type(L, index);
  return type == LUA_TSTRING || type == LUA_TNUMBER;
}

std::string_view nameAt(lua_State* L, int index) {
  size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return std::string_view(text, length);
}

// Runs a call into C++ and turns an exception into a message for the handler to raise.
template <class Call>
int guarded(lua_State* L, LuaBridgeState& state, Call&& call) {
  LuaBridgeScope bridge(state);
  try {
    return call();
  } catch (const std::exception& failure) {
    lua_pushstring(L, failure.what());
  } catch (...) {
    lua_pushliteral(L, "a bridged call failed");
  }
  return kRaise;
}

void pushPropertyListOrObject(lua_State* L, NSObject* object) {
  if (!lua_objc_pushpropertylist(L, object)) lua_objc_pushid(L, object);
}

// ---- reading ----------------------------------------------------------------------------------

int pushGetterResult(lua_State* L, NSObject* object, const LuaMember& member) {
  NSAutoreleasePool pool;
  LuaInvocationFrame frame(member.getterLayout);
  frame.invoke(object);
  return pushLuaResult(L, member.getterLayout.returnType, frame.result(), LuaResultOf::Getter);
}

// Only reading a value makes objects; a callable needs no autorelease scope.
int methodLookup(lua_State* L, LuaBridgeState& bridge) {
  // A number key reads as its text from here on; keys of other types name nothing.
  const char* name = lua_tostring(L, 2);
  if (!name) {
    lua_pushnil(L);
    return 1;
  }
  if (NSObject* object = lua_objc_getid(L, 1, bridge)) {
    const LuaMember& member = bridge.member(L, object, name, 2);
    if (member.reachable && member.getter) return pushGetterResult(L, object, member);
    if (member.reachable && member.hasInstanceVariable) {
      NSAutoreleasePool pool;
      pushPropertyListOrObject(L, object->valueForKey(nameAt(L, 2)).get());
      return 1;
    }
    bridge.pushCallable(L, member);
    return 1;
  }
  bridge.pushCallable(L, 2);
  return 1;
}

// ---- calling ----------------------------------------------------------------------------------

// Answers kInvoked | results once the method ran, so that only a call that ran can yield.
constexpr int kInvoked = 1 << 8;

int methodCall(lua_State* L, LuaBridgeState& bridge) {
  NSObject* receiver = lua_objc_getid(L, 1, bridge);
  if (!receiver) return 0;
  const LuaMember& member = bridge.member(L, receiver, lua_upvalueindex(1));
  if (!member.reachable) {
    NSLog("Warning: Receiver is out of this script's reach, for receiver %@, selector %@", receiver->className(),
          nameAt(L, lua_upvalueindex(1)));
    return 0;
  }
  if (!member.method) {
    NSLog("Warning: Receiver method signature is nil, for receiver %@, selector %@", receiver, member.selector.name());
    return 0;
  }
  const LuaCallLayout& layout = member.methodLayout;
  LuaInvocationFrame frame(layout);
  for (size_t i = 0; i < frame.argumentCount(); ++i) luaValueToArgument(L, int(i) + 2, layout.argumentTypes[i], frame, i);
  {
    NSAutoreleasePool pool;
    frame.invoke(receiver);
  }
  return kInvoked | pushLuaResult(L, layout.returnType, frame.result(), LuaResultOf::MethodCall);
}

// ---- assigning --------------------------------------------------------------------------------

// The value to assign: empty when nothing is to be set; an empty id (nil) clears an object property.
using Assignment = std::optional<id>;

Assignment objectForAssignment(lua_State* L, NSObject* owner, const LuaMember& member, std::string_view name) {
  std::string_view type = member.propertyType;
  const Class* declared = nullptr;
  if (type.size() > 3 && type[1] == '"') {
    std::string_view className = type.substr(2, type.find('"', 2) - 2);
    declared = NSClassFromString(className);
    if (!declared) return std::nullopt;
  }
  id value;
  switch (lua_type(L, 3)) {
    case LUA_TNIL: return id();  // key-value coding refuses NSNull for a typed object, but takes nil
    case LUA_TBOOLEAN: value = NSNumber::numberWithBool(lua_toboolean(L, 3)); break;
    case LUA_TNUMBER: value = NSNumber::numberWithDouble(double(lua_tonumber(L, 3))); break;
    case LUA_TSTRING: value = NSString::stringWithUTF8String(nameAt(L, 3)); break;
    case LUA_TTABLE:
    case LUA_TUSERDATA: value = id(lua_objc_getid(L, 3)); break;
    default: break;
  }
  if (!value) return std::nullopt;
  if (declared && !value->isKindOfClass(declared)) {
    NSLog("%@.%s wants a %@ but you are assigning a %@", owner->objectClass(), name, declared, value->objectClass());
  }
  return value;
}

Assignment valueForAssignment(lua_State* L, NSObject* owner, const LuaMember& member, std::string_view name) {
  std::string_view type = member.propertyType;
  if (type.empty()) return std::nullopt;
  switch (type[0]) {
    case '@':
      return objectForAssignment(L, owner, member, name);
    case 'B': case 'I': case 'L': case 'Q': case 'S': case 'c':
    case 'd': case 'f': case 'i': case 'l': case 'q': case 's':
      if (lua_type(L, 3) == LUA_TBOOLEAN) return NSNumber::numberWithBool(lua_toboolean(L, 3));
      if (lua_isnumber(L, 3)) return NSNumber::numberWithDouble(double(lua_tonumber(L, 3)));
      return std::nullopt;
    case '(': case '[': case '{': {
      const char* tag = lua_objc_associated_type(L, 3);
      if (!tag || TypeEncoding::sizeOf(tag) > lua_objlen(L, 3)) return std::nullopt;
      return NSValue::valueWithBytesObjCType(lua_touserdata(L, 3), tag);
    }
    default:
      return std::nullopt;
  }
}

int newIndex(lua_State* L) {
  NSAutoreleasePool pool;
  NSObject* object = lua_objc_getid(L, 1);
  if (!object || !isName(L, 2)) return 0;
  lua_settop(L, 3);
  lua_tostring(L, 2);
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  const LuaMember& member = bridge.member(L, object, 2);
  if (!member.reachable || !member.property) return 0;
  std::string_view name = nameAt(L, 2);
  // A link the object does not own (its controller, delegate or parent) is set by the program
  // that owns the object; a downloaded script could cut it or close a cycle.
  if (member.propertyReadOnly || (bridge.restricted() && member.propertyIsLink)) {
    NSLog("Attempt to set a read only property! %@.%s", object->objectClass(), name);
    return 0;
  }
  if (Assignment value = valueForAssignment(L, object, member, name)) object->setValueForKey(*value, member.property->name);
  return 0;
}

}  // namespace

int lua_objc_methodlookup(lua_State* L) {
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  int results = guarded(L, bridge, [&] { return methodLookup(L, bridge); });
  if (results == kRaise) return lua_error(L);
  return results;
}

bool lua_objc_get_property(lua_State* L, NSObject* object, const char* name) {
  if (!object) return false;
  lua_pushstring(L, name);
  const LuaMember& member = LuaBridgeState::of(L).member(L, object, -1);
  lua_pop(L, 1);
  if (!member.reachable || !member.getter) return false;
  pushGetterResult(L, object, member);
  return true;
}

int lua_objc_methodcall(lua_State* L) {
  LuaBridgeState& bridge = LuaBridgeState::of(L);
  bridge.wantsYield = false;
  int results = guarded(L, bridge, [&] { return methodCall(L, bridge); });
  if (results == kRaise) return lua_error(L);
  if ((results & kInvoked) && bridge.wantsYield) {
    bridge.wantsYield = false;
    return lua_yield(L, 0);
  }
  return results & ~kInvoked;
}

int lua_objc_newindex(lua_State* L) {
  int results = guarded(L, LuaBridgeState::of(L), [&] { return newIndex(L); });
  if (results == kRaise) return lua_error(L);
  return results;
}

void lua_objc_yield(lua_State* L) { LuaBridgeState::of(L).wantsYield = true; }
