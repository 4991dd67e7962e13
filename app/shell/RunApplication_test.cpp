/*
 * Tests the command line at two depths. parseApplicationOptions is called directly on a table of
 * argument lists, which needs no running application; the process tests start the whole program
 * through runPlay and judge it by its exit status and its output. Those share a fixture that
 * writes the service settings before the program starts, since the program reads them from its
 * home.
 */
#include "app/shell/RunApplication.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/play/testing/PlayProcess.h"
#include "net/testing/ServiceSettingsFile.h"

namespace {

TEST(RunApplicationTest, TheCommandLineBecomesOptions) {
  struct Case {
    std::vector<std::string> arguments;
    bool understood;
    std::string launchURL;
    bool headless = false;
  } cases[] = {
      {{}, true, ""},
      {{"--headless"}, true, "", true},
      {{"--url", "bopbop://play/paperlanterns/1"}, true, "bopbop://play/paperlanterns/1"},
      {{"--song", "paperlanterns"}, true, "bopbop://play/paperlanterns"},
      {{"--song", "paperlanterns", "--level", "3"}, true, "bopbop://play/paperlanterns/3"},
      {{"--level", "3"}, false, ""},
      {{"--url"}, false, ""},
      {{"--song", "a", "--url", "bopbop://popup/x"}, false, ""},
      {{"--window"}, false, ""},
  };
  for (const Case& c : cases) {
    std::string problem;
    const auto options = parseApplicationOptions(c.arguments, problem);
    ASSERT_EQ(options.has_value(), c.understood) << c.arguments.size() << " " << problem;
    if (!options) {
      // A refusal must come with its reason, which runApplication prints before the usage text.
      EXPECT_FALSE(problem.empty());
      continue;
    }
    EXPECT_EQ(options->launchURL, c.launchURL);
    // Checked only where the arguments ask for it: without --headless the answer depends on
    // whether the machine has a display.
    if (c.headless) {
      EXPECT_TRUE(options->headless);
    }
  }
}

// The real program, headless, in a home of its own whose services are on 127.0.0.1.
class RunApplicationProcessTest : public testing::Test {
 protected:
  PlayRun run(const std::vector<std::string>& arguments) { return runPlay(home, arguments); }
  void SetUp() override {
    // Port 9 on this machine: nothing listens, so every remote call fails at once.
    ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries(
        {{"appEndpoint", "http://127.0.0.1:9/index.php"}, {"liveEndpoint", "http://127.0.0.1:9/live.php"}})));
  }
  TemporaryHome home;
};

TEST_F(RunApplicationProcessTest, APlayURLPlaysHeadlessAndPrintsTheResults) {
  const PlayRun outcome = run({"--url", "bopbop://play/paperlanterns/1"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // An assertion that stops the test, because players[0] is read next.
  ASSERT_EQ(outcome.players.size(), 1u) << outcome.out;
  EXPECT_EQ(outcome.players[0].notes, 65) << "the level's notes: " << outcome.out;
}

TEST_F(RunApplicationProcessTest, AURLThatStartsNothingOrABadCommandLineFails) {
  // Status 1 is for a well-formed URL that starts no game, here an unknown song and then a level
  // outside 0 to 4. Status 2 comes before the application runs: the parser refuses --frobnicate,
  // and NSURL gives no URL for "not a url".
  EXPECT_EQ(run({"--url", "bopbop://play/nosuchsong/1"}).status, 1);
  EXPECT_EQ(run({"--url", "bopbop://play/paperlanterns/9"}).status, 1);
  EXPECT_EQ(run({"--frobnicate"}).status, 2);
  EXPECT_EQ(run({"--url", "not a url"}).status, 2);
  // --help wins over the play URL beside it: runApplication prints the usage and returns before it
  // looks at the URL.
  const PlayRun help = run({"--url", "bopbop://play/paperlanterns/1", "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  EXPECT_NE(help.out.find("--url URL"), std::string::npos);
}

}  // namespace
