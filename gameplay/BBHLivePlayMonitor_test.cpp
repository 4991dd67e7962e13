// The live-play monitor of a real live game on the virtual clock, with doubles of the room's
// party and of the live service's score reporter: when it reports, how it ranks the player from
// scoreboards and service answers, and how it lets go of the party.

#include "gameplay/BBHLivePlayMonitor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/BBHColumn.h"
#include "gameplay/BBHLiveNotifications.h"
#include "gameplay/BBHLiveScoreReporter.h"
#include "gameplay/BBHTap.h"
#include "gameplay/testing/SessionFixture.h"
#include "platform/foundation/Literal.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

// The player's live rank text: keeps every text it was given.
class BBHLivePlayMonitorTestRankText : public BBHGameEntity {
  BOPBOP_CLASS(BBHLivePlayMonitorTestRankText, BBHGameEntity)
  void setText(const Ref<NSString>& text) { texts.push_back(text->utf8()); }
  std::vector<std::string> texts;
};

// A party that ignores the song start, remembers who wants scoreboards and logs each game handed
// to it.
class MonitorParty : public NSObject, public BBHLocalPartyController {
 public:
  void setGoTargetSelector(const id&, Selector) override {}
  void justSayWhenForSong(const Ref<NSString>&) override {}
  void setScoreUpdateTargetSelector(const id& newTarget, Selector newSelector) override {
    target = newTarget;
    selector = newSelector;
  }
  id scoreUpdateTarget() const override { return target.lock(); }
  void sendScoreInGame(BBHGame* game) override { sentGames.push_back(game); }
  // Being weak, this link does not keep a monitor alive, so the tests can destroy one by dropping
  // their own reference.
  Weak<NSObject> target;
  Selector selector;
  // The addresses are only compared, never followed.
  std::vector<BBHGame*> sentGames;
};

class MonitorReporter : public NSObject, public BBHLiveScoreReporter {
 public:
  void sendScoreInGameIsFinished(BBHGame* game, bool isFinished) override {
    games.push_back(game);
    // Stays true after a single finished report, so one check at the end covers them all.
    finished = finished || isFinished;
  }
  std::vector<BBHGame*> games;
  bool finished = false;
};

}  // namespace

inline Class* BBHLivePlayMonitorTestRankText::staticClass() {
  static Class* const defined = ClassBuilder<BBHLivePlayMonitorTestRankText>::define();
  return defined;
}
inline void BBHLivePlayMonitorTestRankText::registerMembers(ClassBuilder<BBHLivePlayMonitorTestRankText>& cls) {
  // didUpdateRank asks whether the display responds to this selector before it sends the text;
  // unregistered, the double would receive nothing.
  cls.method<&BBHLivePlayMonitorTestRankText::setText>("setText:");
}

class BBHLivePlayMonitorTest : public BBHGameTest {
 protected:
  void SetUp() override {
    BBHGameTest::SetUp();
    // This has to be in place before a monitor is made, because create looks the party up once and
    // does not try again.
    BBHLocalPartyController::setLetsParty([this] { return id(party); });
    BBHLiveScoreReporter::setSharedReporter([this] { return id(reporter); });
  }
  void TearDown() override {
    BBHGameTest::TearDown();
    // The provider captured this fixture's address, so it must not stay installed after the
    // fixture is gone.
    BBHLiveScoreReporter::setSharedReporter(nullptr);
  }

  // A live game whose local player has a perfection rating of 50 and a rank text; the settings'
  // report interval is `interval` (nil: none).
  BBHGame& liveGame(const id& interval = nullptr) {
    BBHGame& game = makeGame({.live = true});
    BBHGameController& controller = controllerOf(game);
    if (interval) {
      // The settings are copied, changed and set back before any update, since the monitor reads
      // the interval on its first update and then keeps it.
      auto settings = NSMutableDictionary::dictionaryWithDictionary(controller.gameSettings());
      settings->setObjectForKey(interval, kBBHGameLiveReportInterval);
      controller.setGameSettings(settings);
    }
    BBHGamePlayer& local = player(game, 0);
    const auto column = makeRef<BBHColumn>(id(&controller));
    local.addColumn(column);
    column->tapBecameTouchable(makeRef<BBHTap>().get());
    // A twentieth of the maximum has to come out as a rating of 50, which the next line confirms;
    // the scoreboard cases are built around that number.
    local.setScore(local.maximumPossibleScore() / 20);
    EXPECT_EQ(local.perfectionRating(), 50);
    local.setLiveRankDisplay(rankText);
    return game;
  }
  static Ref<BBHLivePlayMonitor> monitorOf(BBHGame& game) {
    // This comes first so that children added only just now are found by the search.
    game.attachNewChildren();
    for (const auto& child : game.children()) {
      if (auto monitor = castRef<BBHLivePlayMonitor>(child)) return monitor;
    }
    return nullptr;
  }
  static Ref<NSArray> scoreboard(const std::vector<Literal>& perfections) {
    auto entries = NSMutableArray::array();
    for (const Literal& perfection : perfections) {
      // Ranking reads the perfection alone; the score is there as an entry that must not matter.
      entries->addObject(NSDictionary::dictionaryWithEntries({{"perfection", perfection.object()}, {"score", 1}}));
    }
    return entries;
  }
  static void postRank(const id& answer) {
    // The tests read the monitor straight after this, relying on the centre to call its observers
    // before the post returns.
    NSNotificationCenter::defaultCenter()->postNotificationNameObject(kVorLiveNotificationDidReceiveLiveRank, answer);
  }

  Ref<MonitorParty> party = makeRef<MonitorParty>();
  Ref<MonitorReporter> reporter = makeRef<MonitorReporter>();
  Ref<BBHLivePlayMonitorTestRankText> rankText = makeRef<BBHLivePlayMonitorTestRankText>();
};

TEST_F(BBHLivePlayMonitorTest, ReportsWhenTheCountdownPassesZeroAndHandsThePartyEveryFrame) {
  struct Case {
    const char* name;
    id interval;
    double delta;
    int frames;
    std::vector<int> reportFrames;
  };
  // One sixtieth is not exact in binary, and taking it from 15 for 900 updates ends a hair below
  // zero, so the report falls on update 900 and not 901. The fallback rows all share that number.
  const Case cases[] = {
      {"no interval: 15 s", nullptr, 1.0 / 60, 2000, {900, 1800}},
      {"zero: 15 s", NSNumber::numberWithInt(0), 1.0 / 60, 1000, {900}},
      // Under a second would report on every frame.
      {"half a second: 15 s", NSNumber::numberWithDouble(0.5), 1.0 / 60, 1000, {900}},
      {"negative: 15 s", NSNumber::numberWithInt(-3), 1.0 / 60, 1000, {900}},
      // Reaching exactly zero is not yet past it, and the overshoot is not carried over.
      {"two seconds as text", NSString::stringWithUTF8String("2"), 0.25, 30, {9, 18, 27}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs its own game, because a monitor does not read the interval a second time.
    BBHGame& game = liveGame(c.interval);
    const Ref<BBHLivePlayMonitor> monitor = monitorOf(game);
    ASSERT_TRUE(monitor);
    // The doubles serve all the cases, so entries from the one before are cleared.
    reporter->games.clear();
    party->sentGames.clear();
    std::vector<int> reportFrames;
    for (int frame = 1; frame <= c.frames; ++frame) {
      monitor->updateWithTimeDeltaTime(frame * c.delta, c.delta);
      // An update sends at most one report, so a log longer than the list of frames means that
      // this frame sent one.
      if (reporter->games.size() > reportFrames.size()) reportFrames.push_back(frame);
    }
    EXPECT_EQ(reportFrames, c.reportFrames);
    EXPECT_EQ(reporter->games, std::vector<BBHGame*>(c.reportFrames.size(), &game));
    EXPECT_FALSE(reporter->finished);
    // The party gets the game on every frame, whether or not a report went to the service.
    EXPECT_EQ(party->sentGames, std::vector<BBHGame*>(c.frames, &game));
  }
}

TEST_F(BBHLivePlayMonitorTest, ScoreboardRanksByStrictlyHigherPerfection) {
  struct Case {
    const char* name;
    std::vector<Literal> perfections;
    int32_t rank;
    int32_t total;
    float likelihood;
  };
  // The local rating is 50. In the first row three of four are ahead: rank 3 + 1, total 4 + 1 and
  // a likelihood of (0.75 - 0.5) / 5 = 0.05. Exactly half ahead is not more than half, so it gives
  // 0. The text "x" reads as 0, which adds a player but nobody ahead.
  const Case cases[] = {
      {"three of four ahead", {90, 95, 99, 10}, 4, 5, 0.05f},
      {"half ahead gives no bonus", {60, 40}, 2, 3, 0.0f},
      {"nobody else", {}, 1, 1, 0.0f},
      {"an equal rating is not ahead", {50}, 1, 2, 0.0f},
      {"decimal text, and text that is no number", {"87", "x"}, 2, 3, 0.0f},
      {"everybody ahead", {51, 52}, 3, 3, 0.1f},
  };
  BBHGame& game = liveGame();
  BBHGamePlayer& local = player(game, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new monitor starts at rank 0, so even rank 1 is a change and writes its text. It also
    // takes the party's target over from the case before.
    const Ref<BBHLivePlayMonitor> monitor = BBHLivePlayMonitor::create(id(&controllerOf(game)));
    rankText->texts.clear();
    // No row expects 0.5, so a result of 0 shows that the monitor wrote it.
    local.setBonusTapLikelihood(0.5f);
    // As the party delivers it.
    party->target.lock()->performSelectorWithObject(party->selector, scoreboard(c.perfections));
    EXPECT_EQ(monitor->rank(), c.rank);
    EXPECT_EQ(monitor->totalPlayers(), c.total);
    EXPECT_FLOAT_EQ(local.bonusTapLikelihood(), c.likelihood);
    // The whole list is compared, so a second text for one scoreboard would fail too.
    EXPECT_EQ(rankText->texts,
              std::vector<std::string>{"Rank: " + std::to_string(c.rank) + " of " + std::to_string(c.total)});
  }
}

TEST_F(BBHLivePlayMonitorTest, ServiceRanksShowUnlessFailedZeroOrUnchanged) {
  BBHGame& game = liveGame();
  const Ref<BBHLivePlayMonitor> monitor = monitorOf(game);
  // One of the two is above 50, which sets the rank 2 of 3 that the answers below must leave
  // alone.
  monitor->scoreboardUpdated(scoreboard({60, 40}));
  ASSERT_EQ(rankText->texts, std::vector<std::string>{"Rank: 2 of 3"});

  // None of these four counts: an error, even one carrying a ranking, an object that is no
  // dictionary, a ranking of 0 and a dictionary without one.
  postRank(NSError::errorWithDomainCodeUserInfo(kBBHLiveResponseErrorDomain, kBBHLiveResponseErrorCode,
                                                NSDictionary::dictionaryWithEntries({{"ranking", 5}})));
  postRank(NSString::stringWithUTF8String("ranking"));
  postRank(NSDictionary::dictionaryWithEntries({{"ranking", 0}}));
  postRank(NSDictionary::dictionaryWithEntries({{"place", 5}}));
  EXPECT_EQ(monitor->rank(), 2);
  EXPECT_EQ(rankText->texts.size(), 1u);

  // A rank beyond the known players raises their number.
  postRank(NSDictionary::dictionaryWithEntries({{"ranking", 7}}));
  EXPECT_EQ(monitor->totalPlayers(), 7);
  EXPECT_EQ(rankText->texts.back(), "Rank: 7 of 7");

  // The same rank leaves the text as it is, even with another number of players.
  monitor->scoreboardUpdated(scoreboard({51, 52, 53, 54, 55, 56, 10}));
  // The ranking comes as text here; it reads as 7 and so changes nothing either.
  postRank(NSDictionary::dictionaryWithEntries({{"ranking", "7"}}));
  EXPECT_EQ(monitor->rank(), 7);
  EXPECT_EQ(monitor->totalPlayers(), 8);
  EXPECT_EQ(rankText->texts.size(), 2u);

  // Without a rank text the rank is still kept, and the players are not counted up to it.
  player(game, 0).setLiveRankDisplay(nullptr);
  postRank(NSDictionary::dictionaryWithEntries({{"ranking", 9}}));
  EXPECT_EQ(monitor->rank(), 9);
  EXPECT_EQ(monitor->totalPlayers(), 8);
  EXPECT_EQ(rankText->texts.size(), 2u);
}

TEST_F(BBHLivePlayMonitorTest, GoingAwayClearsThePartysTargetOnlyWhileItIsStillTheMonitors) {
  BBHGame& game = liveGame();
  const id controller(&controllerOf(game));
  Ref<BBHLivePlayMonitor> earlier = BBHLivePlayMonitor::create(controller);
  const Ref<BBHLivePlayMonitor> later = BBHLivePlayMonitor::create(controller);
  // Dropping the only reference runs the destructor while the party's target is already the later
  // monitor.
  earlier = nullptr;
  EXPECT_EQ(party->scoreUpdateTarget().get(), later.get());
  EXPECT_EQ(party->selector, Selector("scoreboardUpdated:"));

  // This one takes the target from the later monitor, which lives on but is not given it back.
  Ref<BBHLivePlayMonitor> last = BBHLivePlayMonitor::create(controller);
  last = nullptr;
  EXPECT_FALSE(party->scoreUpdateTarget());
  // The weak target would read as null in any case; the empty selector is what proves that the
  // destructor cleared the link.
  EXPECT_FALSE(party->selector);
  // Nor does a monitor that has gone hear the service any more.
  postRank(NSDictionary::dictionaryWithEntries({{"ranking", 3}}));
}
