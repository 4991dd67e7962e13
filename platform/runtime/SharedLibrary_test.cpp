/*
 * Checks shared_library::OnFirstUse against the system's C library with three descriptors: one
 * that loads, one whose table asks for two functions that do not exist, and one that lists an
 * absent library. The descriptors inherit one prepare() and its counter, which shows whether a
 * failed load got that far. Log messages reach logged() through a hook that the fixture installs
 * and removes around a test. The first test expects that nothing has loaded WholeC earlier in the
 * process.
 */
#include "platform/runtime/SharedLibrary.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/RuntimeHooks.h"

namespace {

std::vector<std::string>& logged() {
  static std::vector<std::string> messages;
  return messages;
}

class SharedLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged().clear();
    runtime_detail::installLog([](const std::string& message) { logged().push_back(message); });
  }
  void TearDown() override { runtime_detail::installLog(nullptr); }
};

struct CTable {
  size_t (*strlen)(const char*) = nullptr;

  template <class Visit>
  void forEachFunction(Visit&& visit) {
    // Passes the member itself, not a copy, so that a visitor can fill in the pointer.
    visit("strlen", strlen);
  }
};

struct IncompleteCTable : CTable {
  int (*missingOne)() = nullptr;
  int (*missingTwo)() = nullptr;

  template <class Visit>
  void forEachFunction(Visit&& visit) {
    CTable::forEachFunction(visit);
    visit("bopbop_missing_one", missingOne);
    visit("bopbop_missing_two", missingTwo);
  }
};

struct WholeC {
  using Table = CTable;
  static constexpr const char* kName = "libc";
  static constexpr std::array kSonames = {"libc.so.6"};
  static constexpr const char* kLoss = "no text";
  // The derived descriptors name this same variable, so a load through them would be counted here
  // too.
  static inline int prepared = 0;
  static void prepare(CTable& table) {
    ++prepared;
    EXPECT_EQ(shared_library::OnFirstUse<WholeC>::ifLoaded(), nullptr);  // nobody sees it before this ends
    EXPECT_NE(table.strlen, nullptr);
  }
};

struct IncompleteC : WholeC {
  using Table = IncompleteCTable;
};

struct AbsentLibrary : WholeC {
  // libc.so.6 is found, yet the load must fail: the names are all needed, they are not
  // alternatives.
  static constexpr std::array kSonames = {"libc.so.6", "libbopbop-absent.so.1"};
};

TEST_F(SharedLibraryTest, LoadsTheWholeTableOnceAndPreparesItBeforePublishing) {
  using Loader = shared_library::OnFirstUse<WholeC>;
  EXPECT_EQ(Loader::ifLoaded(), nullptr);
  const CTable* table = Loader::shared();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->strlen("four"), 4u);
  EXPECT_EQ(Loader::shared(), table);
  EXPECT_EQ(Loader::ifLoaded(), table);
  EXPECT_EQ(WholeC::prepared, 1);
  EXPECT_TRUE(logged().empty());
}

TEST_F(SharedLibraryTest, AMissingFunctionOrLibraryLeavesNoTableAndSaysWhy) {
  using Incomplete = shared_library::OnFirstUse<IncompleteC>;
  using Absent = shared_library::OnFirstUse<AbsentLibrary>;
  // The other test may already have raised the shared counter, so the check at the end compares
  // with this value and not with 0.
  const int prepared = WholeC::prepared;
  EXPECT_EQ(Incomplete::shared(), nullptr);
  EXPECT_EQ(Incomplete::ifLoaded(), nullptr);
  // Every missing function is named, and the answer is kept: no second attempt, no second log.
  EXPECT_EQ(Incomplete::shared(), nullptr);
  ASSERT_EQ(logged().size(), 2u);
  EXPECT_EQ(logged()[0], "libc has no function bopbop_missing_one; no text");
  EXPECT_EQ(logged()[1], "libc has no function bopbop_missing_two; no text");

  logged().clear();
  EXPECT_EQ(Absent::shared(), nullptr);
  EXPECT_EQ(Absent::ifLoaded(), nullptr);
  ASSERT_EQ(logged().size(), 1u);
  // rfind from position 0 matches only a prefix; the text inside the brackets is not compared.
  EXPECT_EQ(logged()[0].rfind("Could not load libbopbop-absent.so.1 (", 0), 0u) << logged()[0];
  EXPECT_NE(logged()[0].find("); no text"), std::string::npos) << logged()[0];
  EXPECT_EQ(WholeC::prepared, prepared);
}

}  // namespace
