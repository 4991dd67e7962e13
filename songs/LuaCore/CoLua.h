#pragma once
// A script run as a coroutine on a bridged state: a bridged call can pause it (the script yields
// once that call returns) and resume carries on from there.

#include <string>
#include <string_view>

#include "platform/runtime/NSObject.h"
#include "songs/LuaCore/LuaHeaders.h"
#include "songs/LuaCore/LuaTrust.h"

class CoLua : public NSObject {
  BOPBOP_CLASS(CoLua, NSObject)

  explicit CoLua(LuaTrust trust);
  ~CoLua() override;
  static Ref<CoLua> newLuaContext(LuaTrust trust);

  lua_State* state() const noexcept { return L_; }
  const std::string& code() const noexcept { return code_; }
  void setCode(std::string code) { code_ = std::move(code); }

  // Loads the code (and a call of the entry function when one is named) and starts it.
  void runWithEntryFunction(std::string_view entry);
  void pause();
  void resume();
  bool isPaused() const;

 private:
  lua_State* L_ = nullptr;
  std::string code_;
};
