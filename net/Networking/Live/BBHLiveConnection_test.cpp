// The live connection against the fake service on 127.0.0.1: each operation's call and the
// notification its answer becomes, the connection's own observers, and calls that overlap.

#include "net/Networking/Live/BBHLiveConnection.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/TestGame.h"
#include "net/Networking/BBHConnection.h"
#include "net/Networking/Backend/BackendResponse.h"
#include "net/Settings/KNAppSpecificSettingsController.h"
#include "net/testing/GameServiceFixture.h"
#include "platform/foundation/NSArray.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSThread.h"
#include "platform/foundation/NSTimer.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// The names a log watches unless it is given others. A notification under a name outside its list
// leaves no trace in a log.
const std::vector<std::string> kLiveNames = {
    kVorLiveNotificationDidLogin,         kVorLiveNotificationDidReceiveFriendsList,
    kVorLiveNotificationDidReceiveRoomList, kVorLiveNotificationDidJoinRoom,
    kVorLiveNotificationDidReceiveRoomInfo, kVorLiveNotificationDidReceiveLiveRank,
    kVorLiveNotificationDidReceiveLiveScoreboard, kVorLiveNotificationDidAddFriend,
    kVorLiveNotificationDidRemoveFriend,  kVorLiveNotificationDidLogoutOfLive};

// Every live notification in the order posted, and whether all came on the main thread.
class LiveNotificationLog {
 public:
  // The object is either the answer's content or an NSError, so a test casts it before reading it.
  struct Posted {
    std::string name;
    id object;
  };
  // Registers one block per name. Each block holds a plain pointer to this log, so the log must
  // stay where it was built until its destructor has removed them.
  explicit LiveNotificationLog(const std::vector<std::string>& names = kLiveNames) {
    for (const std::string& name : names) {
      tokens_.push_back(NSNotificationCenter::defaultCenter()->addObserverForNameObjectUsingBlock(
          name, nullptr, [this](NSNotification* notification) {
            // Sticks at false: one notification off the main thread marks the log for good, and
            // clearing `posted` does not reset it.
            onMainThread = onMainThread && NSThread::isMainThread();
            posted.push_back({notification->name()->utf8(), notification->object()});
          }));
    }
  }
  // The centre would otherwise go on calling blocks that point at a destroyed log.
  ~LiveNotificationLog() {
    for (const id& token : tokens_) NSNotificationCenter::defaultCenter()->removeObserver(token.get());
  }
  // The names alone, duplicates kept, so that one comparison checks order and number together.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const Posted& each : posted) found.push_back(each.name);
    return found;
  }

  std::vector<Posted> posted;
  bool onMainThread = true;

 private:
  std::vector<id> tokens_;
};

// A port of 127.0.0.1 where nothing listens.
uint16_t closedPort() {
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  // The empty braces leave the port at 0, which asks bind for any free one; getsockname then
  // writes the chosen port back here. The socket never listens and is closed before the port is
  // returned.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  // The kernel stores the port in network byte order, while callers put it into a URL as a decimal
  // number.
  return ntohs(address.sin_port);
}

// The caller's parts of a call, without the ones every call carries.
std::map<std::string, std::string> callerParts(const FakeGameService::Call& call) {
  // Left out so that an expected map lists only what the operation itself adds: {"room_id", "r7"}
  // for a join, an empty map for a room list.
  static const std::set<std::string> kStandard = {"method", "format", "api_key", "token", "api_sig"};
  std::map<std::string, std::string> parts;
  for (const auto& [name, value] : call.parts) {
    if (!kStandard.contains(name)) parts[name] = value;
  }
  return parts;
}

// Follows the error's userInfo to "status" and then to "reason". A step that is missing or of
// another type ends in "(none)", so a reply without a reason fails a comparison instead of
// crashing the test.
std::string reasonOf(const id& object) {
  const auto error = castRef<NSError>(object);
  const auto status = error ? castRef<NSDictionary>(error->userInfo()->objectForKey("status")) : nullptr;
  const auto reason = status ? castRef<NSString>(status->objectForKey("reason")) : nullptr;
  return reason ? reason->utf8() : "(none)";
}

}  // namespace

// Gives each test a fake service, settings that lead to it, a fresh connection and a log of what
// was posted. Operations run on other threads, so a test calls settle() before it looks at the log
// or at the service's calls.
class BBHLiveConnectionTest : public GameServiceFixture {
 protected:
  void SetUp() override {
    GameServiceFixture::SetUp();
    // The bundle identifier is what a login sends as its "game" part, so the login tests expect
    // this very text.
    writeInfo(NSDictionary::dictionaryWithEntries({{"CFBundleVersion", "1.2.3"}, {"CFBundleIdentifier", "com.example.bopbop"}}));
    // Must come before create(), because a connection takes its endpoint, key and secret when it
    // is made.
    pointLiveAt(service_.endpoint());
    BBHLiveConnection::destroySharedConnection();  // one made afresh observes this test's centre
    connection_ = BBHLiveConnection::create();
    log_ = std::make_unique<LiveNotificationLog>();  // after the connection's own observers
  }
  void TearDown() override {
    BBHLiveConnection::destroySharedConnection();
    // Destroying the log removes its observers, which has to happen before the base fixture takes
    // down what the test ran on.
    log_.reset();
    GameServiceFixture::TearDown();
  }

  // Rewrites the service settings with another live endpoint and leaves the game service's
  // "appEndpoint" on the fake service. Connections that already exist keep their old endpoint. A
  // failed assertion here ends this helper only, not the test that called it.
  void pointLiveAt(const std::string& endpoint) {
    ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", service_.endpoint()},
                                                                              {"liveEndpoint", endpoint},
                                                                              {"apiKey", FakeGameService::kKey},
                                                                              {"apiSecret", FakeGameService::kSecret},
                                                                              {"transferIdleTimeout", 5}})));
  }
  // Every call made so far has posted once this returns: the calls hold the virtual clock, and a
  // timer past the run keeps the loop waiting for them instead of finding nothing to do.
  void settle() {
    // One second lies well past the 0.1 run below, so the timer never fires; it is invalidated
    // afterwards so that a later run does not meet it.
    const Ref<NSTimer> keepWaiting = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1, false, [](NSTimer*) {});
    time_.runFor(0.1);
    keepWaiting->invalidate();
  }

  // Wraps the settings as a login's content, {"settings": {...}}. Code 1 makes an ok answer; the
  // interval test passes 0 to send the same settings inside an error.
  void answerLogin(const Ref<NSDictionary>& settings, int code = 1) {
    service_.answer("login_user",
                    FakeGameService::Answer::withStatus(code, NSDictionary::dictionaryWithEntries({{"settings", settings}})));
  }

  // Tests replace this or set it to nil. A replacement registers its observers after log_ has, so
  // the order in which a re-post and its answer are logged holds only for the connection made in
  // SetUp.
  Ref<BBHLiveConnection> connection_;
  std::unique_ptr<LiveNotificationLog> log_;
};

TEST_F(BBHLiveConnectionTest, EndpointKeyAndSecretComeFromTheSettings) {
  EXPECT_EQ(textOf(connection_->URL()->absoluteString()), service_.endpoint());
  EXPECT_EQ(textOf(connection_->appKey()), FakeGameService::kKey);
  EXPECT_EQ(textOf(connection_->appSecret()), FakeGameService::kSecret);
  EXPECT_EQ(connection_->gamePingInterval(), 15);
  EXPECT_EQ(connection_->udpPingInterval(), 5);
  EXPECT_EQ(connection_->leaderboardPingInterval(), 15);
  // Nil rather than empty: there is no list at all until a room list answer has been kept.
  EXPECT_FALSE(connection_->storedRoomList());
}

TEST_F(BBHLiveConnectionTest, ApplicationsAnswersComeBeforeTheServiceSettings) {
  // What the application's settings category answers while `answering`; nil after, as the base.
  static bool answering = false;
  static std::string endpoint;
  // Assigned apart from its declaration, since a static's initialiser runs only once and a
  // repeated run may have another endpoint. It is static because the category's blocks, which
  // capture nothing, can be called after this test has returned.
  endpoint = service_.endpoint();
  ClassBuilder<KNAppSpecificSettingsController>::category()
      .classMethod("liveEndpoint", [] { return answering ? NSString::stringWithUTF8String(endpoint) : Ref<NSString>(); })
      .classMethod("liveApiKey", [] { return answering ? NSString::stringWithUTF8String(FakeGameService::kKey) : Ref<NSString>(); })
      .classMethod("liveApiSecret",
                   [] { return answering ? NSString::stringWithUTF8String(FakeGameService::kSecret) : Ref<NSString>(); });
  // Decoys: a port where nobody listens and a foreign key and secret. If even one of the three
  // came from this file, the call below would not arrive or would not match.
  ASSERT_TRUE(writeServiceSettingsFile(NSDictionary::dictionaryWithEntries(
      {{"liveEndpoint", "http://127.0.0.1:" + std::to_string(closedPort()) + FakeGameService::kPath},
       {"apiKey", "other-key"},
       {"apiSecret", "other-secret"}})));
  answering = true;
  connection_ = BBHLiveConnection::create();
  // Switched off before the call, so the call can succeed only if the connection kept what it read
  // while it was made.
  answering = false;
  connection_->getRoomList();
  settle();
  ASSERT_EQ(service_.callsOf("room_list").size(), 1u);
  // The arrival proves the endpoint, the matching signature proves the secret, and the next check
  // proves the key.
  EXPECT_TRUE(service_.callsOf("room_list")[0].signatureMatches);
  EXPECT_EQ(service_.callsOf("room_list")[0].parts.at("api_key"), FakeGameService::kKey);
}

// Runs every row of the table under three outcomes: an ok answer, an error answer and no server at
// all. Each run checks the call that went out, the notifications that came back, and the object
// they carry.
TEST_F(BBHLiveConnectionTest, EachOperationCallsItsMethodAndPostsItsNotification) {
  // The rows below capture the game by reference, so it has to outlive the table.
  TestGame game(nullptr, nullptr, nullptr);
  const Ref<BBHGamePlayer> player = makeRef<BBHGamePlayer>(nullptr);
  // Appears as "score" = "4200" in the rows that report a score.
  player->setScore(4200);
  game.playerList = NSArray::arrayWithObjects({player});
  const Ref<NSDictionary> noLocation =
      NSDictionary::dictionaryWithEntries({{kVorLiveSettingShouldSendLocation, false}});
  // One row: how to start the operation, the parts its call must carry besides the standard ones,
  // and what is posted. An empty `repost` means the answer is posted once only.
  struct Operation {
    std::function<void(BBHLiveConnection&)> run;
    std::string method;
    std::map<std::string, std::string> parts;
    std::string notification;
    std::string repost;  // after an answer that is a dictionary
  };
  // Both abort rows expect "is_final" = "1" and differ only in "did_abort", 1 or 0. The row for a
  // game not yet finished sends "is_final" = "0" and no "did_abort" at all.
  const std::vector<Operation> operations = {
      {[&](BBHLiveConnection& c) { c.loginToVornellLiveWithSettings(noLocation); }, "login_user",
       {{"game", "com.example.bopbop"}, {"latitude", "0"}, {"longitude", "0"}}, kVorLiveNotificationDidLogin,
       kVorLiveNotificationDidReceiveFriendsList},
      {[](BBHLiveConnection& c) { c.getRoomList(); }, "room_list", {}, kVorLiveNotificationDidReceiveRoomList, ""},
      {[](BBHLiveConnection& c) { c.joinRoom("r7"_ns); }, "room_join", {{"room_id", "r7"}},
       "kVorLiveNotificationDid", kVorLiveNotificationDidReceiveRoomInfo},
      {[](BBHLiveConnection& c) { c.getCurrentRoomInfo(); }, "room_info", {}, kVorLiveNotificationDidReceiveRoomInfo, ""},
      {[](BBHLiveConnection& c) { c.getCurrentScoreboard(); }, "get_scores", {},
       "kVorlivenotificationdidreceivelivescoreboarjda09ov9jew0", ""},
      {[&](BBHLiveConnection& c) { c.sendScoreInGameIsFinished(&game, false); }, "update_score",
       {{"score", "4200"}, {"perfection", "0"}, {"is_final", "0"}, {"view", "simple"}},
       "kVorLiveNotisdoajfationdidreceievelivelra=nk", ""},
      {[&](BBHLiveConnection& c) { c.sendScoreInGameAborted(&game, true); }, "update_score",
       {{"score", "4200"}, {"perfection", "0"}, {"is_final", "1"}, {"did_abort", "1"}, {"view", "simple"}},
       kVorLiveNotificationDidReceiveLiveRank, ""},
      {[&](BBHLiveConnection& c) { c.sendScoreInGameAborted(&game, false); }, "update_score",
       {{"score", "4200"}, {"perfection", "0"}, {"is_final", "1"}, {"did_abort", "0"}, {"view", "simple"}},
       kVorLiveNotificationDidReceiveLiveRank, ""},
      {[](BBHLiveConnection& c) { c.addFriendWithId("p9"_ns); }, "friend_add", {{"player_id", "p9"}},
       kVorLiveNotificationDidAddFriend, ""},
      {[](BBHLiveConnection& c) { c.removeFriendWithId("p9"_ns); }, "friend_remove", {{"player_id", "p9"}},
       kVorLiveNotificationDidRemoveFriend, ""},
      {[](BBHLiveConnection& c) { c.leaveCurrentRoom(); }, "room_leave", {}, kVorLiveNotificationDidLogoutOfLive, ""},
  };
  enum class Outcome { kOk, kNotOk, kClosedPort };
  // The closed port has to come last: it rewrites the settings and replaces connection_, and
  // nothing puts them back for a later outcome.
  for (Outcome outcome : {Outcome::kOk, Outcome::kNotOk, Outcome::kClosedPort}) {
    if (outcome == Outcome::kClosedPort) {
      pointLiveAt("http://127.0.0.1:" + std::to_string(closedPort()) + FakeGameService::kPath);
      connection_ = BBHLiveConnection::create();
    }
    for (const Operation& operation : operations) {
      SCOPED_TRACE(operation.method + (outcome == Outcome::kOk ? " ok" : outcome == Outcome::kNotOk ? " not ok" : " closed port"));
      // Names the method, so the posted object can be matched to this very call and not to one
      // from another row.
      const Ref<NSDictionary> content = NSDictionary::dictionaryWithEntries({{"answered", operation.method}});
      // Status 1 is ok. Status 7 makes the reply an error that still carries the content, which
      // the checks below look for in the error's userInfo.
      service_.answer(operation.method, FakeGameService::Answer::withStatus(outcome == Outcome::kOk ? 1 : 7, content));
      // The service's record grows over the whole test, so a call is counted against the size
      // before it.
      const size_t callsBefore = service_.calls().size();
      log_->posted.clear();
      operation.run(*connection_);
      settle();
      if (outcome != Outcome::kClosedPort) {
        const std::vector<FakeGameService::Call> calls = service_.calls();
        ASSERT_EQ(calls.size(), callsBefore + 1);
        EXPECT_EQ(calls.back().method, operation.method);
        EXPECT_TRUE(calls.back().signatureMatches);
        EXPECT_EQ(callerParts(calls.back()), operation.parts);
      }
      // The connection observed first, so its re-post reaches the log before the answer does.
      std::vector<std::string> expected = {operation.notification};
      // For an ok login the expected order is the friends list, then the login; for an error, the
      // login alone.
      if (outcome == Outcome::kOk && !operation.repost.empty()) expected.insert(expected.begin(), operation.repost);
      ASSERT_EQ(log_->names(), expected);
      // The last entry is the answer itself, because a re-post comes before it.
      const id object = log_->posted.back().object;
      if (outcome == Outcome::kOk) {
        EXPECT_TRUE(object && object->isEqual(content.get()));
        // Compares pointers: a re-post passes on the same object, not an equal copy.
        for (const auto& posted : log_->posted) EXPECT_EQ(posted.object.get(), object.get());
        continue;
      }
      const auto error = castRef<NSError>(object);
      ASSERT_TRUE(error);
      EXPECT_EQ(textOf(error->domain()), "BBHLiveResponseErrorDomain");
      // The code is 500 both for status 7 and for no reply, so it cannot tell the two apart; the
      // userInfo can.
      EXPECT_EQ(error->code(), 500);
      const std::string description(textOf(BBHLiveGetErrorDescription(object)));
      if (outcome == Outcome::kNotOk) {
        EXPECT_EQ(reasonOf(object), "test");  // the whole reply is there
        EXPECT_TRUE(error->userInfo()->objectForKey("content")->isEqual(content.get()));
        EXPECT_EQ(description, "test");
      } else {
        // With no reply there is nothing to carry, and the description falls back to a fixed text.
        EXPECT_EQ(error->userInfo()->count(), 0u);
        EXPECT_EQ(description, "Could not contact the Vornell Live server.");
      }
    }
  }
  EXPECT_TRUE(log_->onMainThread);
}

// A status of 1 is not enough for the connection's own observers. Content that is a string or an
// array is still posted to listeners, but is neither posted again nor stored.
TEST_F(BBHLiveConnectionTest, AnswersThatAreOkButNoDictionaryAreNotPostedAgain) {
  service_.answer("login_user", FakeGameService::Answer::ok("welcome"_ns));
  service_.answer("room_join", FakeGameService::Answer::ok(NSArray::arrayWithObjects({"r7"})));
  service_.answer("room_list", FakeGameService::Answer::ok("no rooms"_ns));
  connection_->loginToVornellLiveWithSettings(nullptr);
  // Settling after each call fixes the order checked below; calls that overlap may post in any
  // order.
  settle();
  connection_->joinRoom("r7"_ns);
  settle();
  connection_->getRoomList();
  settle();
  EXPECT_EQ(log_->names(), (std::vector<std::string>{kVorLiveNotificationDidLogin, kVorLiveNotificationDidJoinRoom,
                                                     kVorLiveNotificationDidReceiveRoomList}));
  EXPECT_FALSE(connection_->storedRoomList());
  EXPECT_EQ(connection_->udpPingInterval(), 5);
}

// Covers a game whose player list was never set, and no game at all. Both are dropped silently: no
// call goes out, and no error is posted either.
TEST_F(BBHLiveConnectionTest, ScoreOfAGameWithoutPlayersIsNotSent) {
  TestGame game(nullptr, nullptr, nullptr);
  connection_->sendScoreInGameIsFinished(&game, true);
  connection_->sendScoreInGameAborted(nullptr, true);
  // Gives a call made by mistake the time to reach the service and the log, without which the
  // empty checks would prove little.
  settle();
  EXPECT_TRUE(service_.calls().empty());
  EXPECT_TRUE(log_->posted.empty());
}

TEST_F(BBHLiveConnectionTest, LoginSendsTheLocationOnlyWhenAskedAndTheUserWhenSignedIn) {
  // The cache knows a position from an earlier run.
  NSUserDefaults::standardUserDefaults()->setDoubleForKey(51.5, "last_latitude");
  // Both values are exact in binary, so they come back as "51.5" and "-0.125" with no rounding
  // digits.
  NSUserDefaults::standardUserDefaults()->setDoubleForKey(-0.125, "last_longitude");
  struct Case {
    id shouldSendLocation;  // nil: no such setting
    const char* signedIn;   // the game service's user, or nullptr
    std::map<std::string, std::string> parts;
  };
  // A missing setting counts as false and sends 0 and 0, even though a position is known. The rows
  // with a user come last, because the sign-in stays on the game service's connection until the
  // logout at the end.
  const Case cases[] = {
      {id(NSNumber::numberWithBool(false)), nullptr, {{"latitude", "0"}, {"longitude", "0"}}},
      {nullptr, nullptr, {{"latitude", "0"}, {"longitude", "0"}}},
      {id(NSNumber::numberWithBool(true)), nullptr, {{"latitude", "51.5"}, {"longitude", "-0.125"}}},
      {id(NSNumber::numberWithBool(true)), "alice", {{"latitude", "51.5"}, {"longitude", "-0.125"}, {"username", "alice"}}},
      {id(NSNumber::numberWithBool(false)), "alice", {{"latitude", "0"}, {"longitude", "0"}, {"username", "alice"}}},
  };
  for (const Case& c : cases) {
    if (c.signedIn) {
      // Signs the user in as a reply naming "alice" would, without a call to the service.
      BBHConnection::connection()->_processStandardResponseFields(
          NSDictionary::dictionaryWithEntries({{"authenticated", c.signedIn}}));
    }
    auto settings = NSMutableDictionary::dictionary();
    if (c.shouldSendLocation) settings->setObjectForKey(c.shouldSendLocation, kVorLiveSettingShouldSendLocation);
    connection_->loginToVornellLiveWithSettings(settings);
    settle();
    // The connection keeps the caller's own dictionary, not a copy.
    EXPECT_EQ(connection_->settings().get(), settings.get());
    // Collects the logins of earlier rows too, so only the last one belongs to this row.
    std::vector<FakeGameService::Call> calls = service_.callsOf("login_user");
    ASSERT_FALSE(calls.empty());
    std::map<std::string, std::string> expected = c.parts;
    expected["game"] = "com.example.bopbop";
    EXPECT_EQ(callerParts(calls.back()), expected);
  }
  BBHConnection::connection()->logout();  // the game service's connection outlives the test; the call is never sent
}

TEST_F(BBHLiveConnectionTest, LoginAnswerSetsTheIntervalsItNames) {
  struct Case {
    const char* label;
    Ref<NSDictionary> settings;
    int code;
    int32_t game, udp, leaderboard;
  };
  // The rule the rows trace: a value is cut to whole seconds and taken only if it is at least 1
  // and fits an int32_t. So 7.99 gives 7 and the text "60.5" gives 60, while 0.5, -3, "nan", an
  // array and 1e12 leave the defaults 15, 5 and 15. An error answer changes nothing, even when it
  // names a usable interval.
  const Case cases[] = {
      {"2.9 truncates", NSDictionary::dictionaryWithEntries({{"udp_ping_interval", 2.9}}), 1, 15, 2, 15},
      {"all three", NSDictionary::dictionaryWithEntries({{"game_ping_interval", 30}, {"udp_ping_interval", 7.99},
                                                         {"leaderboard_ping_interval", "60.5"}}),
       1, 30, 7, 60},
      {"below a second", NSDictionary::dictionaryWithEntries({{"game_ping_interval", 0.5}, {"udp_ping_interval", 0},
                                                              {"leaderboard_ping_interval", -3}}),
       1, 15, 5, 15},
      {"not numbers or too large", NSDictionary::dictionaryWithEntries({{"game_ping_interval", "nan"},
                                                                        {"udp_ping_interval", NSArray::array()},
                                                                        {"leaderboard_ping_interval", 1e12}}),
       1, 15, 5, 15},
      {"an error answer", NSDictionary::dictionaryWithEntries({{"udp_ping_interval", 2}}), 0, 15, 5, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs the defaults to start from: the 30 set by the second row would otherwise
    // still stand in the third, which expects 15.
    connection_ = BBHLiveConnection::create();
    answerLogin(c.settings, c.code);
    connection_->loginToVornellLiveWithSettings(nullptr);
    settle();
    EXPECT_EQ(connection_->gamePingInterval(), c.game);
    EXPECT_EQ(connection_->udpPingInterval(), c.udp);
    EXPECT_EQ(connection_->leaderboardPingInterval(), c.leaderboard);
  }
}

TEST_F(BBHLiveConnectionTest, RoomListIsKeptWithEachRoomsNextSongTimeBeforeScreensHearOfIt) {
  // Four entries, of which the string is dropped and three are kept in their order. They cover a
  // number of seconds, none at all, and seconds given as text.
  service_.answer("room_list", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries(
                                   {{"rooms", NSArray::arrayWithObjects(
                                                  {NSDictionary::dictionaryWithEntries({{"id", "r1"}, {"next_song_in_seconds", 12.7}}),
                                                   NSDictionary::dictionaryWithEntries({{"id", "r2"}}), "not a room",
                                                   NSDictionary::dictionaryWithEntries({{"id", "r3"}, {"next_song_in_seconds", "30"}})})}})));
  size_t seenByScreen = 0;
  const id screen = NSNotificationCenter::defaultCenter()->addObserverForNameObjectUsingBlock(
      std::string(kVorLiveNotificationDidReceiveRoomList), nullptr, [&](NSNotification*) {
        // Runs after the connection's own observer, so it finds three rooms only if the list was
        // stored before this screen was told.
        seenByScreen = connection_->storedRoomList() ? connection_->storedRoomList()->count() : 0;
      });
  // Calls hold the virtual clock, so the answer is handled at this same instant and the times
  // below can be compared exactly.
  const NSTimeInterval arrival = Clock::shared()->now();
  connection_->getRoomList();
  settle();
  // The block refers to local variables of this test and must not stay registered after it.
  NSNotificationCenter::defaultCenter()->removeObserver(screen.get());
  const Ref<NSMutableArray> rooms = connection_->storedRoomList();
  ASSERT_TRUE(rooms);
  ASSERT_EQ(rooms->count(), 3u);
  EXPECT_EQ(seenByScreen, 3u);
  // The seconds pass through a float: 12.7f is about 12.6999998, so adding a plain 12.7 would miss
  // the exact comparison. A room without the field counts as 0 seconds and gets the arrival time.
  const double expected[] = {arrival + double(12.7f), arrival, arrival + 30};
  for (size_t i = 0; i < 3; ++i) {
    const auto room = castRef<NSDictionary>(rooms->objectAtIndex(i));
    const auto nextSongAt = castRef<NSDate>(room->objectForKey("next_song_at"));
    ASSERT_TRUE(nextSongAt);
    EXPECT_EQ(nextSongAt->timeIntervalSinceReferenceDate(), expected[i]) << i;
  }
  // A failed list leaves the stored one.
  service_.answer("room_list", FakeGameService::Answer::withStatus(0));
  connection_->getRoomList();
  settle();
  // The same array object as before: an error neither clears nor rebuilds it.
  EXPECT_EQ(connection_->storedRoomList().get(), rooms.get());
}

TEST_F(BBHLiveConnectionTest, LeaveAnswerEndsTheSharedConnectionErrorOrNot) {
  // Leaves the shared connection as the only one in this test.
  connection_ = nullptr;
  for (int code : {1, 0}) {
    SCOPED_TRACE(code);
    service_.answer("room_leave", FakeGameService::Answer::withStatus(code));
    Ref<BBHLiveConnection> shared = BBHLiveConnection::sharedConnection();
    EXPECT_TRUE(BBHLiveConnection::liveConnectionActive());
    EXPECT_EQ(BBHLiveConnection::sharedConnection().get(), shared.get());
    // 2 differs from the default 5, which shows whether currentUdpPingInterval() reads the shared
    // connection or falls back.
    answerLogin(NSDictionary::dictionaryWithEntries({{"udp_ping_interval", 2}}));
    shared->loginToVornellLiveWithSettings(nullptr);
    settle();
    EXPECT_EQ(BBHLiveConnection::currentUdpPingInterval(), 2);
    const Weak<BBHLiveConnection> weak(shared);
    shared->exitVornellLive();
    // The test's own reference has to go first, or the weak one below could never expire.
    shared = nullptr;
    // Lets the leave answer post and the turn of the run loop end, which is when the shared
    // connection is dropped.
    settle();
    EXPECT_FALSE(BBHLiveConnection::liveConnectionActive());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(BBHLiveConnection::currentUdpPingInterval(), 5);
  }
  // The next use starts again with the defaults.
  EXPECT_EQ(BBHLiveConnection::sharedConnection()->udpPingInterval(), 5);
}

TEST_F(BBHLiveConnectionTest, CallInFlightHoldsItsConnectionUntilItPosts) {
  const Weak<BBHLiveConnection> weak(connection_);
  connection_->getRoomList();
  // From here only the call in flight keeps the connection alive.
  connection_ = nullptr;
  // Cannot have posted yet, whatever the speed of the reply: posting needs the main thread, which
  // is still busy with this test.
  EXPECT_FALSE(weak.expired());
  settle();
  EXPECT_EQ(log_->names(), std::vector<std::string>{kVorLiveNotificationDidReceiveRoomList});
  EXPECT_TRUE(weak.expired());
}

TEST_F(BBHLiveConnectionTest, OverlappingCallsPostEachWhileTheMainThreadReadsTheUserFields) {
  constexpr int kCalls = 30;
  // Holds each value a read may give: no user before the first reply, then one of the thirty
  // names. A name half written by one reply and half by another would not be in it.
  std::set<std::string> names = {"(none)"};
  std::vector<std::string> notifications;
  for (int i = 0; i < kCalls; ++i) {
    const std::string user = "player-number-" + std::to_string(i) + "-with-a-long-name";
    names.insert(user);
    FakeGameService::Answer answer = FakeGameService::Answer::ok(NSDictionary::dictionary());
    // Every reply signs in a different user, so the calls' threads all write the same fields of
    // one connection.
    answer.userFields = NSDictionary::dictionaryWithEntries({{"authenticated", user}, {"authenticated_id", std::to_string(i)}});
    service_.answer("m" + std::to_string(i), answer);
    notifications.push_back("n" + std::to_string(i));
  }
  // A log of its own, since log_ does not watch these names.
  LiveNotificationLog posted(notifications);
  for (int i = 0; i < kCalls; ++i) {
    // The method's text is a temporary that ends with this statement, so the call's thread needs
    // its own copy by then.
    connection_->callMethodNotificationNameWithDic("m" + std::to_string(i), notifications[i], nullptr);
  }
  bool fieldsWhole = true;
  // Real time, not the virtual clock, because the loop waits for real threads. The limit turns a
  // lost call into a failed check instead of a hang.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The service's record is copied under its lock: looked at only now and then, so that the reads
  // and the replies overlap rather than queue behind it.
  while (service_.calls().size() < size_t(kCalls) && std::chrono::steady_clock::now() < giveUp) {
    for (int read = 0; read < 1000; ++read) {
      // Takes its own reference, so the text stays valid while a reply replaces the field.
      const Ref<NSString> name = connection_->authenticatedUsername();
      fieldsWhole = fieldsWhole && names.contains(name ? name->utf8() : "(none)");
    }
  }
  // The service has the calls by now, but their notifications wait for the main thread to run its
  // loop.
  settle();
  EXPECT_TRUE(fieldsWhole);
  // Needed beside the comparison of sets below, which would not notice a notification posted
  // twice.
  EXPECT_EQ(posted.posted.size(), size_t(kCalls));
  const std::vector<std::string> postedNames = posted.names();
  EXPECT_EQ(std::set<std::string>(postedNames.begin(), postedNames.end()),
            std::set<std::string>(notifications.begin(), notifications.end()));
  EXPECT_TRUE(posted.onMainThread);
  // Which reply wrote last is not known, so any name of the set will do.
  EXPECT_TRUE(names.contains(std::string(textOf(connection_->authenticatedUsername()))));
}

TEST_F(BBHLiveConnectionTest, SynchronousCallAnswersTheContentOrTheError) {
  service_.answer("room_info", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"name", "Room"}})));
  // Pairs are written {value, key}, so this sends room_id = "r7". The call runs on this thread and
  // returns its outcome, so no settling is needed.
  const id content = connection_->callMethodWithObjectsAndKeys("room_info", {{"r7", "room_id"}});
  ASSERT_TRUE(castRef<NSDictionary>(content));
  EXPECT_EQ(textOf(castRef<NSString>(castRef<NSDictionary>(content)->objectForKey("name"))), "Room");
  EXPECT_EQ(callerParts(service_.calls().back()), (std::map<std::string, std::string>{{"room_id", "r7"}}));
  service_.answer("room_info", FakeGameService::Answer::withStatus(401));
  // An error comes back as the return value, in the place of the content; the caller tells them
  // apart by type.
  EXPECT_TRUE(castRef<NSError>(connection_->synchronousCallMethodWithDic("room_info", nullptr)));
  EXPECT_TRUE(log_->posted.empty());
}

// Gameplay code knows only the reporter interface. What it gets there must be the shared
// connection itself, so that scores go out on the connection that logged in and joined the room.
TEST_F(BBHLiveConnectionTest, GameplayReachesTheSharedConnectionThroughItsSeam) {
  const id reporter = BBHLiveScoreReporter::sharedReporter();
  EXPECT_EQ(reporter.get(), BBHLiveConnection::sharedConnection().get());
  EXPECT_TRUE(dynamic_cast<BBHLiveScoreReporter*>(reporter.get()));
}
