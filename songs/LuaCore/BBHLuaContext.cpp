/*
 * Runs the stored script text in one Lua state and exposes that state's globals through key-value
 * coding. The constructor builds the state and replaces print and error. After that setCode and
 * runWithEntryFunction may be repeated, and globals last from run to run. The metadata dictionary
 * records which keys were set from bridged objects, and valueForKey relies on it to choose the
 * conversion back.
 */
#include "songs/LuaCore/BBHLuaContext.h"

#include <cstdio>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNull.h"
#include "platform/foundation/NSString.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/LuaCore/LuaChunk.h"
#include "songs/LuaCore/lua_objc.h"

// The global tostring stays on top of the stack during the loop. Each round calls a copy of it,
// because lua_call removes the function it calls, and pops the text once written.
int lua_print_function(lua_State* L) {
  int count = lua_gettop(L);
  lua_getglobal(L, "tostring");
  for (int i = 1; i <= count; ++i) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (!text) return luaL_error(L, "'tostring' must return a string to 'print'");
    if (i > 1) std::fputc('\t', stdout);
    std::fwrite(text, 1, length, stdout);
    lua_pop(L, 1);
  }
  std::fflush(stdout);
  return 0;
}

BBHLuaContext::BBHLuaContext(LuaTrust trust) : LCLua(trust), metadata_(NSMutableDictionary::dictionary()) {
  setup();
  if (!L_) return;
  for (const char* name : {"print", "error"}) {
    lua_pushcfunction(L_, lua_print_function);
    lua_setglobal(L_, name);
  }
}

Ref<BBHLuaContext> BBHLuaContext::context(LuaTrust trust) { return makeRef<BBHLuaContext>(trust); }

void BBHLuaContext::runWithEntryFunction(std::string_view entry) {
  if (!ready()) return;
  std::string text = entry.empty() ? code_ : code_ + "\n\n" + std::string(entry) + "();\n";
  EntryCall call(*this);
  RunningScope running;
  if (loadLuaBuffer(L_, text, "theme.cfg") != 0 || lua_objc_pcall(L_, 0, 0) != 0) {
    NSLog("error: %@", lua_tostring(L_, -1));
    lua_pop(L_, 1);
  }
}

// ---- globals by key ---------------------------------------------------------------------------

void BBHLuaContext::setValueForKey(const id& value, std::string_view key) {
  if (!ready()) return;
  // The marker has to change together with the global. A stale one would make valueForKey read a
  // plain value as a bridged object.
  if (lua_objc_pushpropertylist(L_, value.get())) {
    metadata_->removeObjectForKey(key);
  } else {
    lua_objc_pushid(L_, value.get());
    metadata_->setObjectForKey(makeRef<NSString>(std::string(LCIsNonPlistObject)), key);
  }
  setGlobal(key);
}

id BBHLuaContext::valueForKey(std::string_view key) {
  // Answered before the state is checked, so "self" works even without a Lua state.
  if (key == "self") return id(this);
  if (!ready()) return nullptr;
  getGlobal(key);
  id value;
  id marker = metadata_->objectForKey(key);
  if (auto* text = dynamic_cast<NSString*>(marker.get()); text && text->utf8() == LCIsNonPlistObject) {
    value = lua_objc_toid(L_, -1);
  } else {
    value = lua_objc_topropertylist(L_, -1);
    // A nil global comes back as NSNull, and callers get null for it.
    if (dynamic_cast<NSNull*>(value.get())) value = nullptr;
  }
  lua_pop(L_, 1);
  return value;
}

id BBHLuaContext::valueForKeyPath(std::string_view keyPath) {
  id current(this);
  while (current) {
    size_t dot = keyPath.find('.');
    current = current->valueForKey(keyPath.substr(0, dot));
    // Without a dot, substr(0, npos) has already taken the whole rest, so this was the last
    // component.
    if (dot == std::string_view::npos) break;
    keyPath.remove_prefix(dot + 1);
  }
  return current;
}

void BBHLuaContext::setValueForKeyPath(const id& value, std::string_view keyPath) {
  // The last dot parts owner from key: "view.title" sets title on whatever "view" gives. If the
  // owner is null, nothing is set.
  size_t dot = keyPath.rfind('.');
  if (dot == std::string_view::npos) return setValueForKey(value, keyPath);
  if (id owner = valueForKeyPath(keyPath.substr(0, dot))) owner->setValueForKey(value, keyPath.substr(dot + 1));
}

// ---- pausing ----------------------------------------------------------------------------------

void BBHLuaContext::pause() {
  if (ready()) lua_objc_yield(L_);
}

void BBHLuaContext::resume() {
  if (!ready()) return;
  EntryCall call(*this);
  lua_objc_resume(L_);
}

bool BBHLuaContext::isPaused() const { return L_ && lua_status(L_) == LUA_YIELD; }

BOPBOP_REGISTER(BBHLuaContext) {}
