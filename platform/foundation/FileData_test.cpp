/*
 * Exercises FileData on real files in a TemporaryHome: text containing a zero byte, replacement of
 * longer contents by shorter, the errno carried by a reported error, and atomic writes cut short
 * in a forked child. One helper turns a file into comparable text; the other counts a folder's
 * entries, which is how a leftover temporary file shows up.
 */
#include "platform/foundation/FileData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/TemporaryHome.h"

namespace {

std::string contents(const std::string& path) {
  auto data = FileData::dataWithContentsOfFile(path);
  return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<missing>";
}

size_t entries(const std::string& folder) {
  return size_t(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
}

TEST(FileDataTest, TextIsTheWholeFileOrNothingWithTheReasonLogged) {
  TemporaryHome home;
  // The explicit length of 20 keeps the zero byte and the ten characters after it; a plain C
  // string would end at "lines".
  const std::string text("two\nlines\0and a zero", 20);
  const std::string path = home.file("text");
  ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), path, false));
  NSLogCapture log;
  EXPECT_EQ(FileData::textWithContentsOfFile(path), text);
  EXPECT_EQ(FileData::textWithContentsOfFile(home.path()), std::nullopt);  // a folder
  EXPECT_EQ(FileData::textWithContentsOfFile(home.file("missing")), std::nullopt);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[1].find(home.file("missing")), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find("No such file"), std::string::npos) << lines[1];
}

TEST(FileDataTest, WritesReplaceTheWholeFileEitherWay) {
  TemporaryHome home;
  std::string path = home.file("file");
  for (bool atomically : {true, false}) {
    // The longer text goes first, so a write that failed to truncate would leave its tail behind
    // "short".
    std::string longer = "a much longer first version", shorter = "short";
    ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>(longer.data()), longer.size(), path, atomically));
    ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>(shorter.data()), shorter.size(), path, atomically));
    EXPECT_EQ(contents(path), "short");
    EXPECT_EQ(entries(home.path()), 1u);  // no temporary file left beside it
  }
  Ref<NSError> error;
  EXPECT_FALSE(FileData::dataWithContentsOfFile(home.file("missing"), &error));
  EXPECT_EQ(error->code(), ENOENT);
  EXPECT_FALSE(FileData::writeToFile(nullptr, 0, home.file("no/such/folder"), true, &error));
  EXPECT_EQ(error->code(), ENOENT);
}

// A child process writes a megabyte over the file while a file-size limit stops it part-way:
// once by failing the write, which cleans up after itself, once by killing it (a crash).
TEST(FileDataTest, InterruptedAtomicWriteKeepsTheOldFile) {
  TemporaryHome home;
  std::string path = home.file("progress.plist");
  std::string old = "the old contents";
  ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>(old.data()), old.size(), path, true));
  // The crash comes last because the killed child cannot remove its temporary file, which would
  // upset the entry count of the other case.
  for (bool crash : {false, true}) {
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit, so it neither runs on into the remaining tests nor destroys
    // the TemporaryHome it shares with the parent.
    if (child == 0) {
      // Exceeding the file-size limit raises SIGXFSZ, which kills the process by default; when the
      // signal is ignored, write fails instead.
      std::signal(SIGXFSZ, crash ? SIG_DFL : SIG_IGN);
      // 65536 bytes lets the first part of the 1048576 through, so the stop comes in the middle of
      // the write.
      rlimit limit{65536, 65536};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::vector<uint8_t> big(1 << 20, 'x');
      bool written = FileData::writeToFile(big.data(), big.size(), path, true);
      ::_exit(written ? 0 : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (crash) {
      ASSERT_TRUE(WIFSIGNALED(status));
      EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 3);  // the failure was reported
      EXPECT_EQ(entries(home.path()), 1u);
    }
    EXPECT_EQ(contents(path), old);
  }
}

}  // namespace
