/*
 * Starts the script with lua_objc_resume instead of a protected call, so that a pause asked for by
 * a bridged call can suspend it in place and a later resume can carry on from there.
 */
#include "songs/LuaCore/CoLua.h"

#include "platform/foundation/NSLog.h"
#include "platform/runtime/ClassBuilder.h"
#include "songs/LuaCore/LuaChunk.h"
#include "songs/LuaCore/lua_objc.h"

CoLua::CoLua(LuaTrust trust) : L_(lua_objc_init(trust)) {}

CoLua::~CoLua() {
  if (L_) lua_close(L_);
  code_.clear();
}

Ref<CoLua> CoLua::newLuaContext(LuaTrust trust) { return makeRef<CoLua>(trust); }

void CoLua::runWithEntryFunction(std::string_view entry) {
  // A state that is suspended, or ended in an error, starts nothing new.
  if (!L_ || lua_status(L_) != 0) return;
  // The newlines keep a comment ending the code from hiding the entry call.
  std::string text = entry.empty() ? code_ : code_ + "\n\n" + std::string(entry) + "();\n";
  if (loadLuaBuffer(L_, text, nullptr) != 0) {
    NSLog("Error!!?");
    lua_pop(L_, 1);
    return;
  }
  // A pause or an error also brings control back here, so returning does not mean the script
  // finished.
  lua_objc_resume(L_);
}

void CoLua::pause() {
  if (L_) lua_objc_yield(L_);
}

void CoLua::resume() {
  if (L_) lua_objc_resume(L_);
}

bool CoLua::isPaused() const { return L_ && lua_status(L_) == LUA_YIELD; }

BOPBOP_REGISTER(CoLua) {}
