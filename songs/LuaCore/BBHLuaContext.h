#pragma once
// The game's script host: runs the game script with an entry function, publishes objects and
// values as globals by key-value coding, and lets the script's own print and error print.

#include <string>
#include <string_view>

#include "songs/LuaCore/LCLua.h"

class NSMutableDictionary;

// The marker of `metadata` for globals set from objects that are not property lists.
inline constexpr char LCIsNonPlistObject[] = "LCIsNonPlistObject";

// "print" and "error" of game scripts: each argument through tostring, separated by tabs, to
// standard output, without a newline; returns nothing, so error() does not stop the script.
int lua_print_function(lua_State* L);

class BBHLuaContext : public LCLua {
  BOPBOP_CLASS(BBHLuaContext, LCLua)

  explicit BBHLuaContext(LuaTrust trust);
  static Ref<BBHLuaContext> context(LuaTrust trust);

  const std::string& code() const noexcept { return code_; }
  void setCode(std::string code) { code_ = std::move(code); }
  // Runs the whole script again, then the entry function when one is named (not empty).
  void runWithEntryFunction(std::string_view entry);

  // Globals by key: property lists cross as Lua values, other objects bridged; "self" reads the
  // context itself.
  void setValueForKey(const id& value, std::string_view key) override;
  id valueForKey(std::string_view key) override;
  // Dotted paths start at the context, one valueForKey: per component.
  id valueForKeyPath(std::string_view keyPath) override;
  void setValueForKeyPath(const id& value, std::string_view keyPath) override;

  void pause();
  void resume();
  bool isPaused() const;

  const Ref<NSMutableDictionary>& metadata() const noexcept { return metadata_; }

 private:
  Ref<NSMutableDictionary> metadata_;
  std::string code_;
};
