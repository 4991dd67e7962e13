// The award keeper's upload through the real connection to the game service on 127.0.0.1.

#include <gtest/gtest.h>

#include <filesystem>

#include "net/Networking/BBHConnection.h"
#include "net/testing/GameServiceFixture.h"
#include "net/testing/TestReachabilityFlags.h"
#include "platform/foundation/FileData.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/PropertyListFile.h"
#include "songs/BBHAchievementManager.h"
#include "songs/BBHCareerService.h"
#include "songs/testing/FinishedGameDouble.h"

namespace {

namespace fs = std::filesystem;

// Joins the award keeper to a real connection: the connection becomes the shared career service
// and the local host counts as reachable, so a finished game leads to an upload the fake service
// records.
class CareerUploadTest : public GameServiceFixture {
 protected:
  void SetUp() override {
    GameServiceFixture::SetUp();
    fs::create_directories(home_.path() + "/Documents");
    connection_ = BBHConnection::create();
    // connection_ keeps the object alive through the test, while the service set here is shared
    // and lasts until TearDown clears it.
    BBHCareerService::setSharedService(connection_.get());
    flags_.flags["127.0.0.1"] = kReachabilityFlagsReachable;
  }
  void TearDown() override {
    // Cleared first, so that nothing reaches this test's connection through the shared service
    // once the fixture is gone.
    BBHCareerService::setSharedService(nullptr);
    GameServiceFixture::TearDown();
  }

  // One finished one-player game, stored and sent a turn later, and the call ended.
  void finishAGame() {
    Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
    keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}, {"level", 1}}));
    FinishedGameDouble game;
    game.result = {.hitFraction = 0.5f, .numberOfNotes = 10, .score = 1200, .bestStreak = 4, .totalHit = 5};
    keeper->processCompletedGame(game);
    // The upload starts only in a later turn, so time has to move before the calls are counted.
    time_.runFor(0.1);
    runUntilCallsEnd(service_.callsOf("save_career").size());
  }
  static std::string file(const char* name) { return BBHAchievementManager::documentsFile(name); }
  static std::string bytesOf(const std::string& path) {
    Ref<NSData> data = FileData::dataWithContentsOfFile(path);
    // A file that cannot be read gives an empty string, so a test has to rule that out before it
    // compares contents.
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : std::string();
  }

  static Ref<NSArray> recordsIn(const std::string& bytes) {
    return castRef<NSArray>(NSPropertyListSerialization::propertyListWithDataOptionsFormatError(
        NSData::dataWithBytes(bytes.data(), bytes.size()), NSPropertyListImmutable, nullptr, nullptr));
  }

  TestReachabilityFlags flags_;
  Ref<BBHConnection> connection_;
};

TEST_F(CareerUploadTest, TheQueueAndAwardsGoOutAsFilesWithTheirHashesAndASuccessEmptiesTheQueue) {
  finishAGame();
  std::vector<FakeGameService::Call> calls = service_.callsOf("save_career");
  // Stops the test here, as calls[0] below needs an element.
  ASSERT_EQ(calls.size(), 1u);
  const FakeGameService::Call& call = calls[0];
  EXPECT_TRUE(call.signatureMatches);
  const std::string& queued = call.parts.at("achievements");
  EXPECT_TRUE(call.fileParts.contains("achievements"));
  Ref<NSArray> records = recordsIn(queued);
  ASSERT_TRUE(records);
  ASSERT_EQ(records->count(), 1u);
  // The score given to the finished game in finishAGame, which shows that the record sent is the
  // one from that game.
  EXPECT_EQ(castRef<NSNumber>(castRef<NSDictionary>(records->firstObject())->objectForKey("player1Score"))->intValue(),
            1200);
  // Computed from the bytes the service received, so the hash must cover exactly what was sent.
  EXPECT_EQ(call.parts.at("achievements_hash"), md5Hex(queued));
  // The awards file is still there after the upload and can be compared byte for byte. The queue
  // file is gone by then, so its part is checked through its records.
  std::string awards = bytesOf(file("awards.plist"));
  ASSERT_FALSE(awards.empty());
  EXPECT_EQ(call.parts.at("awards"), awards);
  EXPECT_EQ(call.parts.at("awards_hash"), md5Hex(awards));
  EXPECT_FALSE(fs::exists(file("achievementsToSend.plist"))) << "what was sent leaves the queue";
}

TEST_F(CareerUploadTest, UnreachableOrRefusedTheQueueStaysForTheNextUpload) {
  struct Case {
    const char* name;
    bool reachable;
    int status;
    size_t calls;
  };
  // Without a network the status 1 is never asked for, as no call arrives. In the refused case one
  // call arrives and is answered with 0. Both must leave the record queued.
  for (const Case& c : {Case{"no network", false, 1, 0}, Case{"refused", true, 0, 1}}) {
    SCOPED_TRACE(c.name);
    // An empty folder for each case; otherwise the record left by the first would make the second
    // count 2.
    fs::remove_all(home_.path() + "/Documents");
    fs::create_directories(home_.path() + "/Documents");
    // The service keeps the calls of earlier cases, so only the difference belongs to this one.
    size_t before = service_.callsOf("save_career").size();
    flags_.flags["127.0.0.1"] = c.reachable ? kReachabilityFlagsReachable : ReachabilityFlags{};
    service_.answer("save_career", FakeGameService::Answer::withStatus(c.status));
    finishAGame();
    EXPECT_EQ(service_.callsOf("save_career").size() - before, c.calls);
    Ref<NSArray> left = PropertyListFile::arrayWithContentsOfFile(file("achievementsToSend.plist"));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->count(), 1u);
  }
  // Back on the network, the next game's upload carries both records.
  flags_.flags["127.0.0.1"] = kReachabilityFlagsReachable;
  service_.answer("save_career", FakeGameService::Answer::withStatus(1));
  size_t before = service_.callsOf("save_career").size();
  finishAGame();
  std::vector<FakeGameService::Call> calls = service_.callsOf("save_career");
  ASSERT_EQ(calls.size(), before + 1);
  const std::string& sent = calls.back().parts.at("achievements");
  ASSERT_TRUE(recordsIn(sent));
  // One record is left from the refused case and one comes from the game just finished. The record
  // of the first case went when its folder was removed.
  EXPECT_EQ(recordsIn(sent)->count(), 2u);
  EXPECT_FALSE(fs::exists(file("achievementsToSend.plist")));
}

}  // namespace
