/*
 * Builds small zip archives, extracts them through the extraction's file and memory entry points,
 * and compares the result, the paths made and the log lines with what each case expects. The table
 * in archiveCases() drives the first test, and its front row also feeds the content test, so the
 * good package has to stay first. The tests each work in a ZipSandbox of their own, and an
 * extraction repeated in the same sandbox first removes the destination, because files left there
 * would make the next run fail. The remaining tests cover modes, limits, path length, failing
 * writes and make_dirs.
 */
#include "songs/Zip/ZipExtraction.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/NSLogCapture.h"
#include "songs/testing/ZipArchiveWriter.h"
#include "songs/testing/ZipSandbox.h"

namespace {

// Two rows of the table depend on these numbers: 101 files is one more than maxEntries, and 2 <<
// 20 zeros are twice maxBytes. Their expected log lines spell out 100 and 1048576.
constexpr ZipLimits kTestLimits{.maxEntries = 100, .maxBytes = 1 << 20};

// lstat looks at a link itself, not its target. The mask keeps setuid, setgid and sticky beside
// the nine permission bits, and mode_t(-1) lies outside it, so a missing file can't match an
// expected mode.
mode_t permissions(const std::string& path) {
  struct stat status{};
  return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : mode_t(-1);
}

mode_t defaultFileMode() {
  // umask can only be read by setting it, so it is set to 0 and put back at once.
  mode_t mask = ::umask(0);
  ::umask(mask);
  // With a mask of 022 this gives 0666 & ~022 = 0644, the mode expected for an entry that carries
  // no Unix mode.
  return 0666 & ~mask;
}

// The bytes of a good archive, then damaged.
using Damage = std::function<void(std::vector<uint8_t>&)>;

// `made` lists what lies below the destination afterwards, folders with a closing "/". It can be
// non-empty for a failing case, since a failed extraction leaves what it wrote before. `name` also
// names the seed file, so it has to be unique.
struct ArchiveCase {
  std::string name;
  std::vector<ZipTestEntry> entries;
  Damage damage;
  int result;
  std::set<std::string> made;
  std::string reason;  // what the failure's log line says
};

// Each file holds one byte, so `count` is also the total of uncompressed bytes, which the limits
// test relies on.
std::vector<ZipTestEntry> numberedFiles(int count) {
  std::vector<ZipTestEntry> entries;
  for (int i = 0; i < count; ++i) entries.push_back(fileEntry("f" + std::to_string(1000 + i), "x"));
  return entries;
}

// Has to spell the names as numberedFiles() does. For too_many_entries it gives f1000 to f1099, so
// the 101st file, f1100, must not appear.
std::set<std::string> numberedNames(int count) {
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) names.insert("f" + std::to_string(1000 + i));
  return names;
}

const std::vector<ArchiveCase>& archiveCases() {
  // In chained_links, "a/.." stays inside as text, but `a` is the destination itself, so on disk
  // `b` leads to its parent. Only resolving the links after extraction shows that.
  // escaping_link_then_failure expects the same removal of `b` although a later entry has already
  // failed.
  static const std::vector<ArchiveCase> cases = {
      {"package",
       {folderEntry("a/"), fileEntry("a/b/c.txt", "chart"), fileEntry("target.txt", "t"), linkEntry("link", "target.txt"),
        fileEntry("empty", ""), linkEntry("a/b/up", "../../target.txt")},
       {}, 1, {"a/", "a/b/", "a/b/c.txt", "a/b/up", "empty", "link", "target.txt"}, ""},
      {"parent_name", {fileEntry("../x", "out")}, {}, 0, {}, "failed: ../x leaves the folder"},
      {"parent_inside_name", {fileEntry("a/../../x", "out")}, {}, 0, {}, "a/../../x leaves the folder"},
      {"absolute_name", {fileEntry("/tmp/bopbop-zip-escape", "out")}, {}, 0, {}, "bopbop-zip-escape leaves the folder"},
      {"absolute_link", {linkEntry("l", "/tmp")}, {}, 0, {}, "l points outside"},
      {"climbing_link", {linkEntry("l", "../x")}, {}, 0, {}, "l points outside"},
      {"chained_links", {linkEntry("a", "."), linkEntry("b", "a/..")}, {}, 0, {"a"}, "the link b does not resolve inside"},
      {"dangling_link", {linkEntry("l", "missing.txt")}, {}, 0, {}, "the link l does not resolve inside"},
      {"escaping_link_then_failure", {linkEntry("a", "."), linkEntry("b", "a/.."), fileEntry("../x", "")}, {}, 0,
       {"a"}, "the link b does not resolve inside"},
      {"file_below_link", {linkEntry("l", "."), fileEntry("l/b.txt", "through")}, {}, 0, {"l"},
       "l/b.txt lies below a link or a file"},
      {"file_below_file", {fileEntry("a", "1"), fileEntry("a/b.txt", "2")}, {}, 0, {"a"},
       "a/b.txt lies below a link or a file"},
      {"setuid_mode", {fileEntry("run", "#!", 0104777)}, {}, 1, {"run"}, ""},
      {"mode_zero", {{"plain", "p", 0}}, {}, 1, {"plain"}, ""},
      {"dos_folder", {dosFolderEntry("a/"), fileEntry("a/b.txt", "b")}, {}, 1, {"a/", "a/b.txt"}, ""},
      {"duplicate", {fileEntry("x.txt", "1"), fileEntry("x.txt", "2")}, {}, 0, {"x.txt"},
       "x.txt is a second entry for one path"},
      {"duplicate_link", {fileEntry("x.txt", "1"), linkEntry("x.txt", "x.txt")}, {}, 0, {"x.txt"},
       "x.txt is a second entry for one path"},
      {"long_name", {fileEntry(std::string(1100, 'n'), "long")}, {}, 0, {}, "an entry's name is longer than 1023 bytes"},
      {"encrypted", {{"secret.txt", "hidden", 0100644u << 16, true}}, {}, 0, {}, "secret.txt is encrypted"},
      {"cut_in_half", {fileEntry("audio.m4a", std::string(4000, 'a'))},
       [](std::vector<uint8_t>& bytes) { bytes.resize(bytes.size() / 2); }, 0, {}, "the archive cannot be opened"},
      // Byte 60 lies inside the entry's compressed data (30-byte header plus the 9-byte name).
      {"flipped_byte", {fileEntry("audio.m4a", std::string(20000, 'a') + std::string(20000, 'b'))},
       [](std::vector<uint8_t>& bytes) { bytes[60] ^= 0x55; }, 0, {"audio.m4a"}, "audio.m4a"},
      // Stored data inflates whatever its bytes are, so only the checksum tells (5-byte block header).
      {"stored_flipped_byte", {{"audio.m4a", std::string(1000, 's'), 0100644u << 16, false, Z_NO_COMPRESSION}},
       [](std::vector<uint8_t>& bytes) { bytes[100] ^= 0x55; }, 0, {"audio.m4a"},
       "audio.m4a does not match its checksum"},
      {"too_many_entries", numberedFiles(101), {}, 0, numberedNames(100), "it holds more than 100 entries"},
      {"zeros_bomb", {fileEntry("zeros", std::string(2 << 20, '\0'))}, {}, 0, {},
       "zeros would pass the limit of 1048576 bytes"},
      {"not_an_archive", {}, [](std::vector<uint8_t>& bytes) { bytes.assign(100, 'z'); }, 0, {},
       "the archive cannot be opened"},
  };
  return cases;
}

std::vector<uint8_t> archiveBytes(const ArchiveCase& archive, const std::string& scratch) {
  std::vector<uint8_t> bytes = zipArchiveBytes(scratch, archive.entries);
  // An empty function means the archive is used as written; calling it would throw.
  if (archive.damage) archive.damage(bytes);
  return bytes;
}

// Writes each case's archive into the folder BOPBOP_WRITE_ZIP_SEEDS names, for the fuzz corpus.
void writeSeedWhenAsked(const ArchiveCase& archive, const std::vector<uint8_t>& bytes) {
  const char* folder = std::getenv("BOPBOP_WRITE_ZIP_SEEDS");
  if (!folder) return;
  // A seed from an earlier run with the same case name is overwritten.
  std::ofstream(std::string(folder) + "/" + archive.name + ".zip", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

}  // namespace

TEST(ZipExtraction, HostileArchivesFailAndNothingLandsOutside) {
  // One capture serves all the cases, so it is cleared before each extraction from a file;
  // otherwise an earlier case's line could satisfy a later one.
  NSLogCapture log;
  for (const auto& archive : archiveCases()) {
    SCOPED_TRACE(archive.name);
    ZipSandbox sandbox;
    ASSERT_TRUE(sandbox.valid());
    std::vector<uint8_t> bytes = archiveBytes(archive, sandbox.root() + "/scratch.zip");
    ASSERT_FALSE(bytes.empty());
    writeSeedWhenAsked(archive, bytes);
    // The archive lies outside the sandbox because escapes() reports anything beside "dest". The
    // sandbox's unique folder name keeps the file name unique too.
    const std::string zipPath = std::filesystem::temp_directory_path().string() + "/" +
                                std::filesystem::path(sandbox.root()).filename().string() + ".zip";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the extraction opens the file.
    std::ofstream(zipPath, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    log.clear();
    EXPECT_EQ(decompress_path(zipPath.c_str(), sandbox.destination().c_str(), kTestLimits), archive.result);
    EXPECT_EQ(sandbox.made(), archive.made);
    if (archive.result == 0) {
      EXPECT_TRUE(log.contains(archive.reason)) << testing::PrintToString(log.lines());
    }
    EXPECT_EQ(sandbox.escapes(), std::vector<std::string>{});
    std::filesystem::remove(zipPath);

    // The same archive from memory ends the same way.
    std::filesystem::remove_all(sandbox.destination());
    // The destination was removed first because a file that already exists makes its entry fail;
    // the extraction makes the folder again.
    EXPECT_EQ(decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), kTestLimits), archive.result);
    EXPECT_EQ(sandbox.made(), archive.made);
    EXPECT_EQ(sandbox.escapes(), std::vector<std::string>{});
  }
  // The absolute_name row aims here, outside the sandbox's folder, where escapes() does not look.
  EXPECT_FALSE(std::filesystem::exists("/tmp/bopbop-zip-escape"));
}

TEST(ZipExtraction, FilesGetTheirContentAndLinksTheirTarget) {
  ZipSandbox sandbox;
  std::vector<uint8_t> bytes = archiveBytes(archiveCases().front(), sandbox.root() + "/scratch.zip");
  ASSERT_EQ(decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), kTestLimits), 1);
  EXPECT_EQ(readFileText(sandbox.path("a/b/c.txt")), "chart");
  EXPECT_EQ(readFileText(sandbox.path("empty")), "");
  // read_symlink gives the stored text without resolving it, so this checks the link's target as
  // written.
  EXPECT_EQ(std::filesystem::read_symlink(sandbox.path("link")), "target.txt");
  // From a/b, "../../target.txt" climbs two folders to the destination, so reading through the
  // link gives the content of target.txt.
  EXPECT_EQ(readFileText(sandbox.path("a/b/up")), "t");
}

TEST(ZipExtraction, ModesLoseSpecialAndGroupOtherWriteBits) {
  // 0106777 is a regular file (0100000) with setuid and setgid (06000) and 0777; dropping the
  // special bits and group/other write (022) leaves 0755. 0100000 is non-zero through its type
  // bits alone, so its permissions of 0 are applied, while a plain 0 leaves the default mode.
  struct ModeCase {
    uint32_t entryMode;
    mode_t expected;
  };
  const std::vector<ModeCase> cases = {
      {0100644, 0644}, {0100600, 0600}, {0100666, 0644}, {0104755, 0755},
      {0106777, 0755}, {0101777, 0755}, {0100000, 0},    {0, defaultFileMode()},
  };
  ZipSandbox sandbox;
  std::vector<ZipTestEntry> entries;
  for (size_t i = 0; i < cases.size(); ++i) entries.push_back({"f" + std::to_string(i), "x", cases[i].entryMode << 16});
  std::vector<uint8_t> bytes = zipArchiveBytes(sandbox.root() + "/scratch.zip", entries);
  ASSERT_EQ(decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), kTestLimits), 1);
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(permissions(sandbox.path("f" + std::to_string(i))), cases[i].expected) << std::oct << cases[i].entryMode;
  }
}

TEST(ZipExtraction, LimitsAreTheCallersToSet) {
  ZipSandbox sandbox;
  std::vector<uint8_t> bytes = zipArchiveBytes(sandbox.root() + "/scratch.zip", numberedFiles(3));
  struct LimitCase {
    ZipLimits limits;
    int result;
  };
  // The three files hold one byte each, so {3, 3} is exactly at both limits and passes. {2, 3} is
  // one entry short and {3, 2} one byte short.
  for (const auto& [limits, result] : std::vector<LimitCase>{{{3, 3}, 1}, {{2, 3}, 0}, {{3, 2}, 0}}) {
    NSLogCapture log;
    std::filesystem::remove_all(sandbox.destination());
    EXPECT_EQ(decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), limits), result)
        << limits.maxEntries << " entries, " << limits.maxBytes << " bytes";
  }
}

TEST(ZipExtraction, FailuresAreLoggedWithTheirReason) {
  ZipSandbox sandbox;
  std::vector<uint8_t> bytes = zipArchiveBytes(sandbox.root() + "/scratch.zip", {fileEntry("../x", "")});
  NSLogCapture log;
  EXPECT_EQ(decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), kTestLimits), 0);
  // Comparing the whole list also proves that the failure is logged once, with nothing else beside
  // it.
  EXPECT_EQ(log.lines(), std::vector<std::string>{"Zip extraction into " + sandbox.destination() +
                                                  " failed: ../x leaves the folder"});
}

TEST(ZipExtraction, MissingArchiveFailsAfterMakingTheDestination) {
  ZipSandbox sandbox;
  NSLogCapture log;
  // Neither "dest" nor "x" exists yet, so both levels have to be made before the archive fails to
  // open.
  EXPECT_EQ(decompress_path((sandbox.root() + "/none.zip").c_str(), (sandbox.destination() + "x/").c_str(), kTestLimits), 0);
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.path("x")));
}

// Destination and name share a 1024-byte path buffer with its closing zero byte.
TEST(ZipExtraction, PathOfDestinationAndNameFitsIn1023Bytes) {
  ZipSandbox sandbox;
  std::vector<uint8_t> bytes = zipArchiveBytes(sandbox.root() + "/scratch.zip", {fileEntry("name.txt", "")});
  // "name.txt" has 8 bytes: 1015 + 8 = 1023 just fits, 1016 + 8 = 1024 does not.
  for (size_t length : {size_t(1015), size_t(1016)}) {
    std::string deep = sandbox.destination();
    while (deep.size() + 201 < length) deep += std::string(200, 'd') + "/";
    // Fills up to exactly `length`. The loop stops with at most 201 bytes to go, so this folder's
    // name has at most 200 and stays below the usual 255-byte limit for one name.
    deep += std::string(length - deep.size() - 1, 'e') + "/";
    ASSERT_EQ(deep.size(), length);
    NSLogCapture log;
    EXPECT_EQ(decompressBytes(bytes.data(), bytes.size(), deep.c_str(), kTestLimits), length == 1015 ? 1 : 0);
    EXPECT_EQ(std::filesystem::exists(deep + "name.txt"), length == 1015);
    EXPECT_EQ(log.contains("makes too long a path"), length == 1016);
  }
}

using ZipExtractionDeathTest = testing::Test;

// A full disk shows as a short write: the file size limit makes write() fail with EFBIG.
TEST(ZipExtractionDeathTest, FullDiskFailsTheExtraction) {
  // In this style the child runs the test program again from the start of this test, so it builds
  // its own sandbox and archive.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ZipSandbox sandbox;
  std::vector<uint8_t> bytes = zipArchiveBytes(sandbox.root() + "/scratch.zip",
                                               {fileEntry("audio.m4a", std::string(512 << 10, 'a'))});
  auto extractWithFullDisk = [&] {
    // By default SIGXFSZ ends the process; ignored, it lets write() return the error instead.
    std::signal(SIGXFSZ, SIG_IGN);
    // 64 KiB is well below the 512 KiB the entry unpacks to. The limit is set in the child only,
    // after the archive was written and read back.
    rlimit limit{64 << 10, 64 << 10};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    NSLogCapture log;
    int result = decompressBytes(bytes.data(), bytes.size(), sandbox.destination().c_str(), kTestLimits);
    bool reported = log.contains("audio.m4a cannot be written");
    std::filesystem::remove_all(sandbox.root());  // the child's own sandbox: exit runs no destructors
    std::exit(result == 0 && reported ? 0 : 1);
  };
  EXPECT_EXIT(extractWithFullDisk(), testing::ExitedWithCode(0), "");
}

TEST(MakeDirs, MakesTheFoldersOfTheComponentsEndingInSlash) {
  ZipSandbox sandbox;
  const std::string base = sandbox.root() + "/base";
  ASSERT_EQ(::mkdir(base.c_str(), 0750), 0);
  // mkdir's mode is cut by the umask, so chmod makes the base exactly 0750.
  ASSERT_EQ(::chmod(base.c_str(), 0750), 0);
  EXPECT_EQ(make_dirs(base.c_str(), "/a/b/file.txt"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b"));
  EXPECT_FALSE(std::filesystem::exists(base + "/a/b/file.txt"));
  mode_t mask = ::umask(0);
  ::umask(mask);
  // New folders take the base's 0750 less the umask: 022 leaves 0750, 077 leaves 0700.
  EXPECT_EQ(permissions(base + "/a/b"), 0750 & ~mask);
  EXPECT_EQ(make_dirs(base.c_str(), "a/b/c/"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(base + "/a/b/c"));

  EXPECT_EQ(make_dirs(base.c_str(), "../up/"), 0);
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() + "/up"));
  std::filesystem::create_directory_symlink(sandbox.root(), base + "/link");
  // The link leads to the sandbox's root, so following it would make "through" there.
  EXPECT_EQ(make_dirs(base.c_str(), "link/through/"), 0);
  EXPECT_FALSE(std::filesystem::exists(sandbox.root() + "/through"));

  // Without a base the path is absolute and new folders take the deepest existing one's mode.
  EXPECT_EQ(make_dirs(nullptr, (base + "/n/m/").c_str()), 1);
  EXPECT_EQ(permissions(base + "/n/m"), 0750 & ~mask);
  EXPECT_EQ(make_dirs(nullptr, (base + "/link/through/").c_str()), 1);
  EXPECT_TRUE(std::filesystem::is_directory(sandbox.root() + "/through"));
}
