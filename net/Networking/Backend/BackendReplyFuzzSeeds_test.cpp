// The fuzz target's seed corpus, replayed through its own entry in every test run.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size);

TEST(BackendReplyFuzzSeeds, EverySeedRunsCleanly) {
  size_t seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(BOPBOP_BACKEND_REPLY_SEEDS)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0) << entry.path();
    ++seeds;
  }
  EXPECT_GE(seeds, 10u);
}
