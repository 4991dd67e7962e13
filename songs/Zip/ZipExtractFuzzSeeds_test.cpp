// The fuzz target's seed corpus replayed through its entry point, so the corpus runs on every
// build, with or without a fuzzing compiler. The seeds are the hostile archives of
// ZipExtraction_test.cpp: BOPBOP_WRITE_ZIP_SEEDS=<folder> songs_tests writes them afresh.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "songs/testing/ZipArchiveWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

TEST(ZipExtractFuzzSeeds, EverySeedReplaysWithoutEscaping) {
  const char* source = std::getenv("BOPBOP_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path seeds = std::filesystem::path(source) / "fuzz" / "zip_extract_seeds";
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(seeds)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::vector<uint8_t> bytes = readFileBytes(entry.path().string());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    ++count;
  }
  EXPECT_GE(count, 20u);
}
