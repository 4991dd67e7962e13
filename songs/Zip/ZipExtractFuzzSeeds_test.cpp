// The fuzz target's seed corpus replayed through its entry point, so the corpus runs on every
// build, with or without a fuzzing compiler. The seeds are the hostile archives of
// ZipExtraction_test.cpp: BOPBOP_WRITE_ZIP_SEEDS=<folder> songs_tests writes them afresh.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "songs/testing/ZipArchiveWriter.h"
#include "songs/testing/ZipSandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(ZipExtractFuzzSeeds, EverySeedReplaysWithoutEscaping) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path seeds = std::filesystem::path(source) / "fuzz" / "seeds" / "zip";
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<uint8_t> bytes = readFileBytes(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++count;
  }
  EXPECT_GE(count, 20u);
}

// The fuzz target is only as good as its check: each way out must be seen.
TEST(ZipExtractFuzzSeeds, TheSandboxSeesEveryWayOut) {
  ZipSandbox sandbox;
  std::filesystem::create_directories(sandbox.path("inside"));
  std::ofstream(sandbox.root() + "/beside");
  std::filesystem::create_symlink("/tmp", sandbox.path("out"));
  std::filesystem::create_symlink("missing", sandbox.path("dangling"));
  std::filesystem::create_symlink("inside", sandbox.path("in"));
  std::ofstream(sandbox.path("setuid"));
  std::filesystem::permissions(sandbox.path("setuid"), std::filesystem::perms::set_uid | std::filesystem::perms::owner_all);
  std::ofstream(sandbox.path("shared"));
  std::filesystem::permissions(sandbox.path("shared"), std::filesystem::perms::group_write | std::filesystem::perms::owner_all);
  std::vector<std::string> escapes = sandbox.escapes();
  std::sort(escapes.begin(), escapes.end());
  EXPECT_EQ(escapes, (std::vector<std::string>{
                         "a link resolving outside: " + sandbox.path("dangling"),
                         "a link resolving outside: " + sandbox.path("out"),
                         "a mode that should have been dropped: " + sandbox.path("setuid"),
                         "a mode that should have been dropped: " + sandbox.path("shared"),
                         "beside the destination: " + sandbox.root() + "/beside",
                     }));
}
