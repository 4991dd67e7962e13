/*
 * Runs the award keeper against a temporary home, a virtual clock and a service double. Cases
 * either seed the property-list files and evaluate a new keeper over them, or play a game through
 * a keeper and then let the clock run so that the deferred store and upload take place. The double
 * keeps the upload's reply until the test calls it, which lets a case change the queue file while
 * an upload is still out.
 */
#include "songs/BBHAchievementManager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "platform/foundation/FileData.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/TemporaryHome.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "songs/BBHCareerService.h"
#include "songs/testing/FinishedGameDouble.h"

namespace {

namespace fs = std::filesystem;

// Records each "save_career" call; the test answers it.
struct CareerServiceDouble : BBHCareerService {
  // When false, send() returns before submitting, so calls stays empty.
  bool reachable = true;
  std::vector<Ref<NSDictionary>> calls;
  // Holds the latest reply; a further upload would replace it. It also keeps the keeper that sent
  // the upload alive.
  std::function<void(bool)> pendingReply;

  bool isGameServiceReachable() const override { return reachable; }
  void submitCareerInformation(const Ref<NSDictionary>& career, std::function<void(bool)> reply) override {
    calls.push_back(career);
    pendingReply = std::move(reply);
  }
};

class BBHAchievementManagerTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(home_.path() + "/Documents");
    BBHCareerService::setSharedService(&service_);
  }
  // The double is a member of the fixture and ends with it, so the shared pointer must not go on
  // pointing at it.
  void TearDown() override { BBHCareerService::setSharedService(nullptr); }

  static std::string file(const char* name) { return BBHAchievementManager::documentsFile(name); }
  static Ref<NSDictionary> record(std::initializer_list<std::pair<Literal, Literal>> entries) {
    return NSDictionary::dictionaryWithEntries(entries);
  }
  static void seed(const char* name, const Ref<NSMutableArray>& list) {
    ASSERT_TRUE(PropertyListFile::writeToFileAtomically(list, file(name), true));
  }
  static Ref<NSMutableArray> copies(int count, const Ref<NSDictionary>& game) {
    Ref<NSMutableArray> list = NSMutableArray::array();
    // The same record object is added each time, which is enough since the lists are written to a
    // file and then counted.
    for (int i = 0; i < count; ++i) list->addObject(game);
    return list;
  }
  // A keeper over the seeded history, evaluated.
  static Ref<BBHAchievementManager> evaluated() {
    // A new keeper reads the files in its constructor, so seeding has to come before this call.
    Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
    keeper->evaluateProgress();
    return keeper;
  }

  // Members are destroyed in reverse order, so the temporary home outlasts the clock and the
  // service double.
  TemporaryHome home_;
  VirtualTimeScope time_;
  CareerServiceDouble service_;
};

TEST_F(BBHAchievementManagerTest, ThresholdsAreMoreThanN) {
  struct Case {
    const char* award;
    int count;
    Ref<NSDictionary> game;
  };
  Ref<NSDictionary> solo = record({{"gameCompleted", true}, {"numberOfPlayers", 1}, {"shakesDisabled", false}});
  // Lacking a player count, these games also count towards the one-player and two-player awards.
  // That does no harm, as each case checks just its own award.
  Ref<NSDictionary> tapping = record({{"gameCompleted", true}, {"shakesDisabled", true}});
  Ref<NSDictionary> duo = record({{"gameCompleted", true}, {"numberOfPlayers", 2}});
  Ref<NSDictionary> live = record({{"gameCompleted", true}, {"liveEnabled", true}});
  const Case cases[] = {
      {"TheRookie", 1, solo},       {"HighFive", 5, solo},      {"Contender", 10, solo},
      {"Polaroid", 25, solo},       {"StillTapping", 25, tapping}, {"Century", 100, solo},
      {"BuddyBuddy", 10, duo},      {"MostWanted", 10, live},
      {"TheRookie", 1, record({{"numberOfPlayers", 1}})},  // a game that never ended counts as completed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.award << " at " << c.count);
    // Removed so that an award stored earlier cannot satisfy this case.
    fs::remove(file("awards.plist"));
    // One game short must fail and the exact count must earn the award: 4 and 5 games for
    // HighFive, an empty list and 1 game for TheRookie.
    seed("achievements.plist", copies(c.count - 1, c.game));
    EXPECT_FALSE(evaluated()->hasAchievement(NSString::stringWithUTF8String(c.award)));
    seed("achievements.plist", copies(c.count, c.game));
    EXPECT_TRUE(evaluated()->hasAchievement(NSString::stringWithUTF8String(c.award)));
  }
  // gameCompleted is set to false and not left out, because a missing key would earn TheRookie.
  // The scores sit on either side of the limit, 99999 and 100000.
  seed("achievements.plist", copies(1, record({{"gameCompleted", false}, {"player1Score", 99999}})));
  EXPECT_FALSE(evaluated()->hasAchievement("HundredK"_ns));
  EXPECT_FALSE(evaluated()->hasAchievement("TheRookie"_ns));
  seed("achievements.plist", copies(1, record({{"gameCompleted", false}, {"player1Score", 100000}})));
  EXPECT_TRUE(evaluated()->hasAchievement("HundredK"_ns));
}

TEST_F(BBHAchievementManagerTest, TwentyAwardsEarnRoyaltyInTheSamePass) {
  Ref<NSMutableArray> owned = NSMutableArray::array();
  // Loading accepts strings of any content and Royalty looks at the size of the set, so made-up
  // names will do.
  for (int i = 0; i < 19; ++i) owned->addObject(NSString::stringWithUTF8String("Award" + std::to_string(i)));
  seed("awards.plist", owned);
  EXPECT_FALSE(evaluated()->hasAchievement("Royalty"_ns));
  seed("achievements.plist", copies(1, record({{"gameCompleted", true}})));
  // TheRookie brings the 19 awards to 20, and Royalty, which is checked last, already sees it.
  Ref<BBHAchievementManager> keeper = evaluated();
  EXPECT_TRUE(keeper->hasAchievement("TheRookie"_ns));
  EXPECT_TRUE(keeper->hasAchievement("Royalty"_ns));
  EXPECT_FALSE(keeper->hasAchievement("DownloadsOn"_ns)) << "download awards are never evaluated";
}

TEST_F(BBHAchievementManagerTest, PlayDaysCountByCalendarAcrossAClockChange) {
  // TZ belongs to the whole process, so its old value is kept for the end; the optional tells an
  // unset variable from an empty one.
  std::optional<std::string> previous;
  if (const char* tz = std::getenv("TZ")) previous = tz;
  ::setenv("TZ", "Europe/Berlin", 1);
  ::tzset();
  // 28 March 2026 12:00 CET, then 29 March 12:00 CEST, then 30 March 00:10 CEST: 35 h after the
  // first, so whole 24-hour days would see a run of 2.
  const double march28Noon = 86 * 86400.0 + 11 * 3600.0;
  Ref<NSUserDefaults> defaults = NSUserDefaults::standardUserDefaults();
  auto playAt = [&](double sinceEpoch) {
    // Times count from the clock's own start: 86 days after 1 January is 28 March, and 11:00 UTC
    // is noon in CET.
    time_.clock().advanceTo(sinceEpoch);
    return evaluated();
  };
  playAt(march28Noon);
  // Noon to noon takes 23 hours here because the night loses one. The calendar gives a difference
  // of 1 and so a run of 2.
  playAt(march28Noon + 23 * 3600.0);
  // A minute later it is still the 29th, so the run stays at 2 and HatTrick, which needs 3, is not
  // earned.
  EXPECT_FALSE(playAt(march28Noon + 23 * 3600.0 + 60)->hasAchievement("HatTrick"_ns));
  EXPECT_TRUE(playAt(march28Noon + 35 * 3600.0 + 600)->hasAchievement("HatTrick"_ns));
  EXPECT_EQ(defaults->integerForKey("consecutiveDaysPlayed"), 3);
  // This is 1 April, two calendar days after the last play on 30 March, so a new run begins at
  // this moment.
  playAt(march28Noon + 4 * 86400.0);  // two days without play
  EXPECT_EQ(defaults->integerForKey("consecutiveDaysPlayed"), 3) << "the best run stays";
  Ref<NSDate> first = castRef<NSDate>(defaults->objectForKey("firstConsecutiveDatePlayed"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->timeIntervalSinceReferenceDate(), kVirtualClockEpoch + march28Noon + 4 * 86400.0);
  if (previous) {
    ::setenv("TZ", previous->c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

TEST_F(BBHAchievementManagerTest, AFinishedGameCompletesItsRecordAndUploadsWithHashes) {
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}, {"level", 2}}));
  FinishedGameDouble game;
  // One second short of the duration is inside the 2-second margin, so the game counts as
  // completed.
  game.time = 99.0;
  game.duration = 100.0;
  game.result = {.hitFraction = 0.99f, .numberOfNotes = 10, .score = 5000, .bestStreak = 7, .totalHit = 9};
  keeper->processCompletedGame(game);
  keeper = nullptr;  // the scheduled store keeps it alive
  // Lets the deferred step run. The start, the finish and the new awards share one pending call,
  // hence the single upload.
  time_.runFor(0.1);
  ASSERT_EQ(service_.calls.size(), 1u);
  Ref<NSDictionary> career = service_.calls[0];
  Ref<NSData> sent = castRef<NSData>(career->objectForKey("achievements"));
  ASSERT_TRUE(sent);
  // The queue file is still there because the reply has not been given; success would trim it.
  Ref<NSData> onDisk = FileData::dataWithContentsOfFile(file("achievementsToSend.plist"));
  EXPECT_TRUE(sent->isEqual(onDisk.get()));
  auto hashOf = [](const Ref<NSData>& data) {
    return md5Hex(std::string_view(static_cast<const char*>(data->bytes()), data->length()));
  };
  EXPECT_EQ(castRef<NSString>(career->objectForKey("achievements_hash"))->utf8(), hashOf(sent));
  EXPECT_EQ(castRef<NSString>(career->objectForKey("awards_hash"))->utf8(),
            hashOf(castRef<NSData>(career->objectForKey("awards"))));
  // A new keeper loads the record from disk, so this checks what was stored and not what the first
  // keeper had in memory.
  Ref<NSDictionary> completed = castRef<NSDictionary>(BBHAchievementManager::manager()->recordedGames()->lastObject());
  EXPECT_TRUE(completed->objectForKey("gameCompleted")->isEqual(NSNumber::numberWithBool(true).get()));
  EXPECT_EQ(castRef<NSNumber>(completed->objectForKey("player1HitPercentage"))->intValue(), 0);
  EXPECT_EQ(castRef<NSNumber>(completed->objectForKey("player1BestStreak"))->intValue(), 7);

  // A record added while the upload is out survives its success.
  BBHAchievementManager::manager()->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 2}}));
  // A start alone sets no unsent flag, so this run stores the second record without another
  // upload, and pendingReply still belongs to the first.
  time_.runFor(0.1);
  // The first record is equal in the sent list and the file and is removed; the two-player one
  // comes after it and stays.
  service_.pendingReply(true);
  Ref<NSArray> left = PropertyListFile::arrayWithContentsOfFile(file("achievementsToSend.plist"));
  ASSERT_TRUE(left);
  ASSERT_EQ(left->count(), 1u);
  EXPECT_EQ(castRef<NSNumber>(castRef<NSDictionary>(left->firstObject())->objectForKey("numberOfPlayers"))->intValue(), 2);
}

TEST_F(BBHAchievementManagerTest, WithoutNetworkOrOnFailureTheQueueStays) {
  fs::remove(file("awards.plist"));
  service_.reachable = false;
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}}));
  keeper->processCompletedGame(FinishedGameDouble{});
  time_.runFor(0.1);
  EXPECT_TRUE(service_.calls.empty());
  EXPECT_FALSE(keeper->hasUnsavedChanges());
  // The flag is down although nothing went out; the queue file carries the record on.
  EXPECT_FALSE(keeper->hasUnsentChanges());
  EXPECT_TRUE(fs::exists(file("achievementsToSend.plist")));

  service_.reachable = true;
  fs::remove(file("awards.plist"));
  Ref<BBHAchievementManager> next = BBHAchievementManager::manager();
  next->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}}));
  next->processCompletedGame(FinishedGameDouble{});
  time_.runFor(0.1);
  ASSERT_EQ(service_.calls.size(), 1u);
  // The second keeper loaded the first one's record from the file and added its own, which makes
  // 2.
  EXPECT_EQ(PropertyListFile::arrayWithContentsOfFile(file("achievementsToSend.plist"))->count(), 2u)
      << "the queued record goes with the next upload";
  // A failed upload returns before the queue is touched.
  service_.pendingReply(false);
  EXPECT_TRUE(fs::exists(file("achievementsToSend.plist")));
}

TEST_F(BBHAchievementManagerTest, WithoutAnAwardsFileTheUploadCarriesAnEmptyString) {
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  // Made after the keeper is built, since the constructor would otherwise find the folder and try
  // to load it.
  fs::create_directories(file("awards.plist"));  // a folder in its place: nothing to read
  keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}}));
  keeper->processCompletedGame(FinishedGameDouble{});
  time_.runFor(0.1);
  ASSERT_EQ(service_.calls.size(), 1u);
  EXPECT_TRUE(service_.calls[0]->objectForKey("awards")->isEqual(""_ns.get()));
  // Without bytes there is no hash entry; the history's own entry is not affected.
  EXPECT_FALSE(service_.calls[0]->objectForKey("awards_hash"));
  EXPECT_TRUE(service_.calls[0]->objectForKey("achievements_hash"));
}

TEST_F(BBHAchievementManagerTest, AnUnrecordedStartChangesNoRecordAndStillEvaluates) {
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  keeper->processStartedGame(NSDictionary::dictionaryWithEntries({{"numberOfPlayers", 1}}));
  // A record in the queue alone makes the two last entries differ, so the finish is not written
  // into either list.
  keeper->recordedGamesToSend()->addObject(record({{"numberOfPlayers", 3}}));
  keeper->processCompletedGame(FinishedGameDouble{});
  EXPECT_FALSE(castRef<NSDictionary>(keeper->recordedGames()->lastObject())->objectForKey("player1Score"));
  EXPECT_TRUE(keeper->hasAchievement("TheRookie"_ns)) << "the unfinished record matches";
}

TEST_F(BBHAchievementManagerTest, AnUnreadableHistoryIsSetAside) {
  std::string garbage = "not a plist <<<";
  // These bytes do not decode to an array, so the constructor moves the file aside and starts with
  // an empty history.
  ASSERT_TRUE(FileData::writeToFile(reinterpret_cast<const uint8_t*>(garbage.data()), garbage.size(),
                                    file("achievements.plist"), true));
  Ref<BBHAchievementManager> keeper = BBHAchievementManager::manager();
  EXPECT_EQ(keeper->recordedGames()->count(), 0u);
  EXPECT_TRUE(fs::exists(file("achievements.plist.corrupt")));
  // Even null settings record a start, which gives the store a change to write and creates the
  // file anew.
  keeper->processStartedGame(nullptr);
  time_.runFor(0.1);
  EXPECT_TRUE(fs::exists(file("achievements.plist")));
}

}  // namespace
