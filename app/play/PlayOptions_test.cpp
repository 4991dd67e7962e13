/*
 * Checks the command line reader and the input script reader on text alone, without starting a
 * game. Each reader has one test that compares what came out of a good input, and one table of
 * faults with the exact message for each. The messages are compared in full, so a change of
 * wording has to be made here too.
 */
#include "app/play/PlayOptions.h"

#include <gtest/gtest.h>

#include "app/play/InputScript.h"

namespace {

// Every value differs from its default, so an option that was dropped would show. The seed is the
// largest uint32_t.
TEST(PlayOptions, ReadsEveryOption) {
  const PlayOptionsResult parsed =
      parsePlayOptions({"--song", "other", "--level", "3", "--players", "2", "--headless", "--input", "none",
                        "--screenshot", "1.5,20,3", "--screenshot-dir", "/tmp", "--seed", "4294967295", "--scale", "2"});
  ASSERT_EQ(parsed.error, "");
  const PlayOptions& options = parsed.options;
  EXPECT_EQ(options.songId, "other");
  EXPECT_EQ(options.level, 3);
  EXPECT_EQ(options.players, 2);
  EXPECT_TRUE(options.headless);
  EXPECT_EQ(options.input, "none");
  EXPECT_EQ(options.screenshotTimes, (std::vector<double>{1.5, 20, 3}));
  EXPECT_EQ(options.screenshotFolder, "/tmp");
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.scale, 2);
}

TEST(PlayOptions, RefusesWhatItCannotPlay) {
  // Several numbers lie just outside their ranges: level 5, three players, scale 0 and a seed one
  // above the largest. "--level" alone has no word after it, while "--song" gets one that is
  // empty.
  const struct {
    std::vector<std::string> arguments;
    std::string error;
  } cases[] = {
      {{"--fast"}, "unknown option --fast"},
      {{"--level"}, "--level needs a number from 0 to 4"},
      {{"--level", "5"}, "--level needs a number from 0 to 4"},
      {{"--level", "2x"}, "--level needs a number from 0 to 4"},
      {{"--players", "3"}, "--players needs 1 or 2"},
      {{"--screenshot", "1,,2"}, "--screenshot needs song times in seconds, separated by commas"},
      {{"--screenshot", "-1"}, "--screenshot needs song times in seconds, separated by commas"},
      {{"--screenshot", "nan"}, "--screenshot needs song times in seconds, separated by commas"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "--seed needs a whole number from 0 to 4294967295"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8"},
      {{"--song", ""}, "--song needs a song id"},
  };
  for (const auto& test : cases) EXPECT_EQ(parsePlayOptions(test.arguments).error, test.error) << test.arguments[0];
}

// The times stand as 4.0, 3.25, 5, 3.25 and must come out as tap, shake up, hold, shake left. The
// text also has a comment line, a comment after an action, an empty line and a line that ends in a
// carriage return.
TEST(InputScript, ReadsActionsInTimeOrder) {
  const InputScriptResult script = readInputScript(
      "# a comment line\n"
      "4.0 hold 160 420 0.6   # held\n"
      "\n"
      "3.25 tap 70 420\r\n"
      "5 shake left\n"
      "3.25 shake up\n");
  ASSERT_EQ(script.error, "");
  // The indexing below needs four actions, so a wrong count ends the test here.
  ASSERT_EQ(script.actions.size(), 4u);
  EXPECT_EQ(script.actions[0].kind, InputAction::kTap);
  EXPECT_EQ(script.actions[0].x, 70);
  EXPECT_EQ(script.actions[1].kind, InputAction::kShake) << "ties keep the script's order";
  EXPECT_EQ(script.actions[1].direction, ShakeDirection::up);
  EXPECT_EQ(script.actions[2].kind, InputAction::kHold);
  EXPECT_EQ(script.actions[2].held, 0.6);
  EXPECT_EQ(script.actions[3].direction, ShakeDirection::left);
}

TEST(InputScript, NamesTheLineOfAFault) {
  // The first case has a good line before the bad one, so it shows that lines count from 1 and
  // that actions read before a fault are not handed out. 321 is one past the screen's width, and
  // 1e300 is finite yet still refused as a song time.
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 tap 10 10\ntap 10 10\n", "line 2: a song time in seconds comes first"},
      {"1 tap 10\n", "line 1: tap needs a point on the 320 x 480 screen"},
      {"1 tap 321 10\n", "line 1: tap needs a point on the 320 x 480 screen"},
      {"1 hold 10 10\n", "line 1: hold needs how many seconds it is held"},
      {"1 shake down\n", "line 1: shake needs left, right or up"},
      {"1 jump\n", "line 1: unknown action jump"},
      {"1\n", "line 1: an action follows the time"},
      {"1 tap 10 10 10\n", "line 1: unexpected 10"},
      {"inf tap 10 10\n", "line 1: a song time in seconds comes first"},
      {"1e300 tap 10 10\n", "line 1: a song time in seconds comes first"},
  };
  for (const auto& test : cases) {
    const InputScriptResult script = readInputScript(test.text);
    EXPECT_EQ(script.error, test.error) << test.text;
    EXPECT_TRUE(script.actions.empty());
  }
}

}  // namespace
