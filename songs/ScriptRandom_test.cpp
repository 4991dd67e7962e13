// The scripts' random numbers come from the game's seeded source, not from the process's rand().

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/foundation/GameRandom.h"
#include "platform/foundation/NSNumber.h"
#include "songs/LuaCore/LCLua.h"

namespace {

double scriptDraw(LCLua& lua) {
  lua.runBuffer("drawn = math.random(1000000)");
  const auto number = lua.numberNamed("drawn");
  return number ? number->doubleValue() : -1;
}

}  // namespace

TEST(ScriptRandom, MathRandomReplaysFromTheGamesSeedWhateverRandDoes) {
  Ref<LCLua> lua = LCLua::readyLua(LuaTrust::Bundle);
  game_random::seed(5);
  const double first = scriptDraw(*lua), second = scriptDraw(*lua);
  game_random::seed(5);
  std::srand(1234);
  (void)std::rand();
  EXPECT_EQ(scriptDraw(*lua), first);
  EXPECT_EQ(scriptDraw(*lua), second);
  // The script's own seeding moves the same source.
  lua->runBuffer("math.randomseed(5)");
  EXPECT_EQ(scriptDraw(*lua), first);
}
