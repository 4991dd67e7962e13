/*
 * Pins how Lua rounds and prints numbers, each chunk in its own state, then checks the
 * self-check's joined output.
 */
#include "songs/LuaCore/luaSelfCheck.h"

#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <string>

namespace {

std::string printed(const char* chunk) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  // Success leaves the one requested result on top, failure the message, so index -1 serves both.
  std::string out = (luaL_loadstring(L, chunk) == 0 && lua_pcall(L, 0, 1, 0) == 0)
                        ? lua_tostring(L, -1)
                        : std::string("error: ") + lua_tostring(L, -1);
  lua_close(L);
  return out;
}

TEST(LuaNumberTest, NumbersAreSinglePrecisionWithFourteenDigitOutput) {
  // A float has 24 significant bits: 2^24+1 rounds to 16777216, while 1e10 is 9765625 * 2^10 and
  // stays exact.
  struct Case {
    const char* chunk;
    const char* expected;
  } cases[] = {
      {"return tostring(0.1)", "0.10000000149012"},
      {"return tostring(2^24+1)", "16777216"},
      {"return string.format('%d', 3.7)", "3"},
      {"return tostring(tonumber('0.1'))", "0.10000000149012"},
      {"return tostring(1/3)", "0.33333334326744"},
      {"return tostring(16777217 == 16777216)", "true"},
      {"return string.format('%.14g', 1e10)", "10000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(printed(c.chunk), c.expected) << c.chunk;
}

TEST(LuaNumberTest, SelfCheckReportsTheThreeProbes) {
  EXPECT_EQ(luaSelfCheck(), "0.10000000149012\n16777216\n3");
}

}  // namespace
