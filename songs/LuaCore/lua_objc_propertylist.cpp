// Property lists crossing between Lua values and objects (see lua_objc.h).
//
// Index: pushing (objects to Lua values) / converting back (Lua values to objects, with the array
// verdict and the identity rule).

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "songs/LuaCore/LuaStack.h"
#include "songs/LuaCore/lua_objc.h"

namespace {

// Collections nest deeper than this only by containing themselves; deeper levels are handed over
// as bridged objects (pushing) or as null (converting back) instead of recursing without end.
constexpr int kMaxDepth = 64;

// One push makes one table per collection: a collection met again (shared, or inside itself)
// gets the table made for it, kept in a table at `pushed` (collection address → table).
bool pushPropertyList(lua_State* L, NSObject* object, int depth, int pushed);

void pushPropertyListOrObject(lua_State* L, NSObject* object, int depth, int pushed) {
  if (!pushPropertyList(L, object, depth, pushed)) lua_objc_pushid(L, object);
}

bool pushTableMadeBefore(lua_State* L, NSObject* object, int pushed) {
  lua_pushlightuserdata(L, object);
  lua_rawget(L, pushed);
  if (lua_istable(L, -1)) return true;
  lua_pop(L, 1);
  return false;
}

void rememberTable(lua_State* L, NSObject* object, int pushed) {
  lua_pushlightuserdata(L, object);
  lua_pushvalue(L, -2);
  lua_rawset(L, pushed);
}

bool pushPropertyList(lua_State* L, NSObject* object, int depth, int pushed) {
  if (!object || dynamic_cast<NSNull*>(object)) {
    lua_pushnil(L);
    lua_objc_setid(L, -1, object);
    return true;
  }
  if (auto* number = dynamic_cast<NSNumber*>(object)) {
    if (number->objCType()[0] == 'B') {
      lua_pushboolean(L, number->boolValue());
    } else {
      lua_pushnumber(L, static_cast<lua_Number>(number->doubleValue()));
    }
    lua_objc_setid(L, -1, object);
    return true;
  }
  if (auto* string = dynamic_cast<NSString*>(object)) {
    lua_pushlstring(L, string->utf8().data(), string->utf8().size());
    lua_objc_setid(L, -1, object);
    return true;
  }
  auto* dictionary = dynamic_cast<NSDictionary*>(object);
  auto* array = dictionary ? nullptr : dynamic_cast<NSArray*>(object);
  if ((!dictionary && !array) || depth >= kMaxDepth || !lua_checkstack(L, 6)) return false;
  if (pushed == 0) {
    lua_newtable(L);
    pushed = lua_gettop(L);
    bool done = pushPropertyList(L, object, depth, pushed);
    lua_remove(L, pushed);
    return done;
  }
  if (pushTableMadeBefore(L, object, pushed)) return true;
  if (dictionary) {
    lua_createtable(L, 0, int(dictionary->count()));
    lua_objc_setid(L, -1, object);
    rememberTable(L, object, pushed);
    for (const auto& [key, value] : *dictionary) {
      pushPropertyListOrObject(L, key.get(), depth + 1, pushed);
      pushPropertyListOrObject(L, value.get(), depth + 1, pushed);
      luaStorePair(L);
    }
    return true;
  }
  lua_createtable(L, int(array->count()), 1);
  lua_objc_setid(L, -1, object);
  rememberTable(L, object, pushed);
  lua_Number index = 0;
  for (const id& element : *array) {
    lua_pushnumber(L, index);
    pushPropertyListOrObject(L, element.get(), depth + 1, pushed);
    lua_rawset(L, -3);
    index += 1;
  }
  // Raw: the table's own "__newindex" would hand the field to the array.
  lua_pushliteral(L, "n");
  lua_pushnumber(L, static_cast<lua_Number>(array->count()) - 1);
  lua_rawset(L, -3);
  return true;
}

// ---- converting back --------------------------------------------------------------------------

// One conversion converts each table once: a table met again gives the object it gave before
// (shared tables stay shared, and a structure that shares its parts costs its size, not the
// number of its paths); a table met inside itself gives null, so cycles stop.
using Converted = std::unordered_map<const void*, id>;

id toPropertyList(lua_State* L, int index, int depth, Converted& converted);
id tableEntriesToPropertyList(lua_State* L, int index, int depth, Converted& converted);

// The table walked in the engine's order: an array when every key was the position counter, or
// "n" with a number (whose value is a count, not an element); a dictionary otherwise.
id tableToPropertyList(lua_State* L, int index, int depth, Converted& converted) {
  if (depth >= kMaxDepth || !lua_checkstack(L, 3)) return NSNull::null();
  const void* identity = lua_topointer(L, index);
  auto [seen, first] = converted.try_emplace(identity, NSNull::null());
  if (!first) return seen->second;
  id result = tableEntriesToPropertyList(L, index, depth, converted);
  converted[identity] = result;
  return result;
}

id tableEntriesToPropertyList(lua_State* L, int index, int depth, Converted& converted) {
  std::vector<NSDictionary::Entry> pairs;
  std::vector<id> elements;
  bool isArray = true;
  lua_Number counter = 1;
  lua_pushnil(L);
  while (lua_next(L, index)) {
    id value = toPropertyList(L, lua_gettop(L), depth + 1, converted);
    bool isCountField = lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == "n" &&
                        lua_type(L, -1) == LUA_TNUMBER;
    if (isArray) {
      bool atCounter = lua_type(L, -2) == LUA_TNUMBER && lua_tonumber(L, -2) == counter;
      isArray = atCounter || isCountField;
      if (atCounter) elements.push_back(value);
    }
    lua_pop(L, 1);
    // Converting the key may not turn a number key into a string in place: lua_next needs it.
    lua_pushvalue(L, -1);
    pairs.emplace_back(toPropertyList(L, lua_gettop(L), depth + 1, converted), std::move(value));
    lua_pop(L, 1);
    counter += 1;
  }
  if (isArray) return NSArray::arrayWithVector(std::move(elements));
  return makeRef<NSDictionary>(pairs);
}

// A table made from an array comes back keyed from 0 with "n"; unchanged, it is that array.
bool isZeroBasedFormOf(const NSObject* converted, const NSArray* array) {
  auto* dictionary = dynamic_cast<const NSDictionary*>(converted);
  if (!dictionary || dictionary->count() != array->count() + 1) return false;
  auto* last = dynamic_cast<NSNumber*>(dictionary->objectForKey(std::string_view("n")).get());
  if (!last || last->doubleValue() != double(array->count()) - 1) return false;
  for (NSUInteger k = 0; k < array->count(); ++k) {
    id element = dictionary->objectForKey(NSNumber::numberWithDouble(double(k)));
    if (!element || !element->isEqual(array->objectAtIndex(k).get())) return false;
  }
  return true;
}

id toPropertyList(lua_State* L, int index, int depth, Converted& tables) {
  id converted;
  switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
      converted = NSNumber::numberWithBool(lua_toboolean(L, index));
      break;
    case LUA_TNUMBER:
      converted = NSNumber::numberWithDouble(double(lua_tonumber(L, index)));
      break;
    case LUA_TSTRING: {
      size_t length = 0;
      const char* bytes = lua_tolstring(L, index, &length);
      converted = NSString::stringWithUTF8String(std::string_view(bytes, length));
      if (!converted) converted = NSNull::null();  // not text
      break;
    }
    case LUA_TTABLE:
      converted = tableToPropertyList(L, index, depth, tables);
      break;
    default:
      converted = NSNull::null();
      break;
  }
  NSObject* carried = lua_objc_getid(L, index);
  if (carried && (carried->isEqual(converted.get()) ||
                  (dynamic_cast<NSArray*>(carried) && isZeroBasedFormOf(converted.get(), static_cast<NSArray*>(carried))))) {
    return id(carried);
  }
  return converted;
}

}  // namespace

bool lua_objc_pushpropertylist(lua_State* L, NSObject* object) { return pushPropertyList(L, object, 0, 0); }

id lua_objc_topropertylist(lua_State* L, int index) {
  Converted tables;
  return toPropertyList(L, luaAbsoluteIndex(L, index), 0, tables);
}
