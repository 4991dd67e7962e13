// The program's command line: what it refuses (exit status 2, a message naming the fault, no game)
// and its help.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/play/testing/PlayProcess.h"

namespace {

// A copy of the bundled song under another id that offers only the Medium level.
void addMediumOnlySong(const TemporaryHome& home) {
  const std::filesystem::path song = std::filesystem::path(home.path()) / "Documents/Tracks/mediumonly.track";
  std::filesystem::create_directories(song);
  const std::filesystem::path bundled = std::filesystem::path(sourceFolder()) / "resources/Tracks/paperlanterns.track";
  std::filesystem::copy_file(bundled / "taptrack.bbh2_track", song / "taptrack.bbh2_track");
  std::string info = readText(bundled / "info.plist");
  const size_t from = info.find("<array>"), to = info.find("</array>");
  info.replace(from, to - from, "<array>\n\t\t<integer>2</integer>\n\t");
  std::ofstream(song / "info.plist") << info;
}

TEST(PlayCommandLine, FaultsEndWithStatusTwoAndAMessage) {
  TemporaryHome home;
  addMediumOnlySong(home);
  std::ofstream(home.path() + "/bad.txt") << "1.0 tap 70 420\n2.0 tap 70\n";
  const struct {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--speed", "2"}, "bopbop: unknown option --speed (bopbop --help lists the options)\n"},
      {{"--players", "3"}, "bopbop: --players needs 1 or 2 (bopbop --help lists the options)\n"},
      {{"--song", "nosuchsong"}, "bopbop: no song with the id nosuchsong\n"},
      {{"--song", "mediumonly", "--level", "3"}, "bopbop: the song mediumonly has no level 3 (it has 2)\n"},
      {{"--song", "mediumonly", "--level", "0"}, "bopbop: the song mediumonly has no level 0 (it has 2)\n"},
      {{"--input", home.path() + "/missing.txt"}, "bopbop: cannot read the input script " + home.path() + "/missing.txt\n"},
      {{"--input", home.path() + "/bad.txt"},
       "bopbop: " + home.path() + "/bad.txt: line 2: tap needs a point on the 320 x 480 screen\n"},
      {{"--screenshot", "2", "--screenshot-dir", home.path() + "/nowhere"},
       "bopbop: no folder " + home.path() + "/nowhere for the screenshots\n"},
  };
  for (const auto& test : cases) {
    const PlayRun run = runPlay(home, test.arguments);
    EXPECT_EQ(run.status, 2) << test.arguments[0];
    EXPECT_EQ(run.err, test.message);
    EXPECT_TRUE(run.players.empty()) << "no game was played";
  }
}

TEST(PlayCommandLine, HelpNamesTheOptionsAndTheShakeKeys) {
  TemporaryHome home;
  const PlayRun run = runPlay(home, {"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* text : {"--song", "--level", "--players", "--headless", "--input", "--screenshot", "--seed",
                           "Left, Right and Up (or Space) shake", "player P: score S"}) {
    EXPECT_NE(run.out.find(text), std::string::npos) << text;
  }
}

}  // namespace
