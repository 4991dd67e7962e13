#include "app/shell/RunApplication.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/TemporaryHome.h"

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
      EXPECT_FALSE(problem.empty());
      continue;
    }
    EXPECT_EQ(options->launchURL, c.launchURL);
    if (c.headless) {
      EXPECT_TRUE(options->headless);
    }
  }
}

// The real program, headless, in a home of its own whose services are on 127.0.0.1.
class RunApplicationProcessTest : public testing::Test {
 protected:
  struct Outcome {
    int status = -1;
    std::string output;
  };
  Outcome run(const std::string& arguments) {
    const char* source = std::getenv("BOPBOP_SOURCE_DIR");
    // Under the sanitizers the child's exit would report the graphics and font libraries' own
    // leftovers; leaks of this code are the in-process tests' business.
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY ASAN_OPTIONS=detect_leaks=0 BOPBOP_HOME='" + home.path() +
                                "' BOPBOP_RESOURCES='" + std::string(source ? source : ".") + "/resources' '" +
                                BOPBOP_APP_PROGRAM + "' " + arguments + " 2>/dev/null";
    Outcome outcome;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return outcome;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) outcome.output.append(buffer, read);
    const int status = pclose(pipe);
    outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
  }
  void SetUp() override {
    // Port 9 on this machine: nothing listens, so every remote call fails at once.
    ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries(
        {{"appEndpoint", "http://127.0.0.1:9/index.php"}, {"liveEndpoint", "http://127.0.0.1:9/live.php"}})));
  }
  TemporaryHome home;
};

TEST_F(RunApplicationProcessTest, APlayURLPlaysHeadlessAndPrintsTheResults) {
  const Outcome outcome = run("--headless --url bopbop://play/paperlanterns/1");
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  EXPECT_NE(outcome.output.find("player 1: score "), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find(" of 65 "), std::string::npos) << "the level's notes: " << outcome.output;
}

TEST_F(RunApplicationProcessTest, AURLThatStartsNothingOrABadCommandLineFails) {
  EXPECT_EQ(run("--headless --url bopbop://play/nosuchsong/1").status, 1);
  EXPECT_EQ(run("--headless --url bopbop://play/paperlanterns/9").status, 1);
  EXPECT_EQ(run("--headless --frobnicate").status, 2);
  EXPECT_EQ(run("--headless --url 'not a url'").status, 2);
  const Outcome help = run("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("--headless"), std::string::npos);
  EXPECT_NE(help.output.find("--url URL"), std::string::npos);
}

}  // namespace
