// The program's command line: what it refuses (exit status 2, a message naming the fault, no game)
// and its help.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/play/testing/PlayProcess.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/NSNumber.h"
#include "songs/ChartArchive.h"

namespace {

// Built once from the source folder and then shared; the helpers below only copy from it, and
// change the copies.
const std::filesystem::path& bundledSong() {
  static const std::filesystem::path song = std::filesystem::path(sourceFolder()) / "resources/Tracks/paperlanterns.track";
  return song;
}

// Makes the folder ID.track under the temporary home's Documents/Tracks and returns it still
// empty; the caller adds the info and the charts.
std::filesystem::path addSongFolder(const TemporaryHome& home, const std::string& songID) {
  const std::filesystem::path song = std::filesystem::path(home.path()) / "Documents/Tracks" / (songID + ".track");
  std::filesystem::create_directories(song);
  return song;
}

// A copy of the bundled song under another id that offers only the Medium level.
void addMediumOnlySong(const TemporaryHome& home) {
  const std::filesystem::path song = addSongFolder(home, "mediumonly");
  std::filesystem::copy_file(bundledSong() / chart_archive::kFileName, song / chart_archive::kFileName);
  // Only the text between the array tags changes. The replaced range starts at the opening tag and
  // stops just before the closing one, so the new text brings its own opening tag and the old
  // closing tag stays. This relies on the first array in the file being the list of levels.
  std::string info = readText(bundledSong() / "info.plist");
  const size_t from = info.find("<array>"), to = info.find("</array>");
  info.replace(from, to - from, "<array>\n\t\t<integer>2</integer>\n\t");
  std::ofstream(song / "info.plist") << info;
}

// A copy of the bundled song whose info still lists Hard (levels 1 to 4) but whose charts lack it.
void addSongWithoutHardChart(const TemporaryHome& home) {
  const std::filesystem::path song = addSongFolder(home, "nohardchart");
  std::filesystem::copy_file(bundledSong() / "info.plist", song / "info.plist");
  Ref<NSMutableDictionary> charts = chart_archive::chartsFromData(
      FileData::dataWithContentsOfFile((bundledSong() / chart_archive::kFileName).string()));
  ASSERT_TRUE(charts);
  // The charts are keyed by number objects, so the level goes in as one. With 3 gone, the info and
  // the charts disagree about Hard, which is the case this song exists for.
  charts->removeObjectForKey(id(NSNumber::numberWithInt(3)));
  ASSERT_TRUE(FileData::writeDataToFile(chart_archive::archivedCharts(charts), song / chart_archive::kFileName, false));
}

// Runs the program once for each faulty command line and compares the whole of its error output,
// so a changed word in a message fails here. The two made-up songs and the bad script must be in
// the home before the first run.
TEST(PlayCommandLine, FaultsEndWithStatusTwoAndAMessage) {
  TemporaryHome home;
  addMediumOnlySong(home);
  addSongWithoutHardChart(home);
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
      {{"--song", "nohardchart", "--level", "3"}, "bopbop: the song nohardchart has no level 3 (it has 1 2 3 4)\n"},
      {{"--input", home.path() + "/missing.txt"}, "bopbop: cannot read the input script " + home.path() + "/missing.txt\n"},
      {{"--input", home.path() + "/bad.txt"},
       "bopbop: " + home.path() + "/bad.txt: line 2: tap needs a point on the 320 x 480 screen\n"},
      {{"--screenshot", "2", "--screenshot-dir", home.path() + "/nowhere"},
       "bopbop: no folder " + home.path() + "/nowhere for the screenshots\n"},
  };
  // Status 2 is the play mode's own code for a refused command line, apart from the 1 of a
  // screenshot that failed. The empty list of players shows that no results were printed.
  for (const auto& test : cases) {
    const PlayRun run = runPlay(home, test.arguments);
    EXPECT_EQ(run.status, 2) << test.arguments[0];
    EXPECT_EQ(run.err, test.message);
    EXPECT_TRUE(run.players.empty()) << "no game was played";
  }
}

// Looks for pieces of the help and not its full text, so the wording around them can change
// freely.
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
