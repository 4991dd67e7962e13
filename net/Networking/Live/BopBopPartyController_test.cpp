// Two party controllers on 127.0.0.1, each broadcasting to both, and a relay socket that stands
// for the room's live score server; then a live game on a real party.

#include "net/Networking/Live/BopBopPartyController.h"

#include <gtest/gtest.h>

#include "gameplay/BBHGamePlayer.h"
#include "gameplay/testing/SessionFixture.h"
#include "gameplay/testing/TestGame.h"
#include "net/Networking/Live/BBHLiveConnection.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/MD5.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSKeyedArchiver.h"
#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/VirtualTimeScope.h"
#include "platform/runtime/ClassBuilder.h"

// Receives the controller's two callbacks by selector name and keeps them, so a test can check how
// often and when they came. The times come from the shared clock, which the tests advance by hand.
class PartyListener : public NSObject {
  BOPBOP_CLASS(PartyListener, NSObject)
 public:
  void go() { goTimes.push_back(Clock::shared()->monotonic()); }
  void scoresUpdated(Ref<NSArray> players) { updates.push_back(players); }
  std::vector<double> goTimes;
  std::vector<Ref<NSArray>> updates;
};

BOPBOP_REGISTER(PartyListener) {
  cls.method<&PartyListener::go>("go");
  cls.method<&PartyListener::scoresUpdated>("scoresUpdated:");
}

namespace {

// A socket of the test on 127.0.0.1 that keeps what it hears.
struct TestPeer {
  // Port 0 lets the system pick a free port, which port() then reports. The callback holds this,
  // so a peer must stay at its address while its socket lives. Packets reach heard while the run
  // loop turns, that is during time.runFor.
  TestPeer() {
    socket = UdpSocket::create([this](std::string_view bytes, const sockaddr_in& sender) {
      heard.emplace_back(bytes);
      lastSenderPort = ntohs(sender.sin_port);
    });
    socket->bindTo(*ipv4SocketAddress("127.0.0.1", 0));
    socket->scheduleInCurrentRunLoop();
  }
  uint16_t port() const { return socket->localPort(); }
  void send(std::string_view bytes, uint16_t to) { socket->sendTo(bytes, *ipv4SocketAddress("127.0.0.1", to)); }
  void sendMessage(const Ref<NSDictionary>& message, uint16_t to) {
    const Ref<NSData> data = NSKeyedArchiver::archivedDataWithRootObject(message);
    send(std::string_view(static_cast<const char*>(data->bytes()), data->length()), to);
  }
  Ref<UdpSocket> socket;
  std::vector<std::string> heard;
  uint16_t lastSenderPort = 0;
};

std::string textValue(const id& value) {
  const auto text = castRef<NSString>(value);
  return text ? text->utf8() : "(not text)";
}

// The probe's socket goes away on return, which frees the port for the controller that is to bind
// it.
uint16_t unusedPort() {
  const Ref<UdpSocket> probe = UdpSocket::create(nullptr);
  probe->bindTo(*ipv4SocketAddress("127.0.0.1", 0));
  return probe->localPort();
}

// Both controllers send to both ports, so each also hears itself, and ownEntryOfA relies on that.
// The listener's selectors are set on a alone, so b shows up through its effect on a or on the
// relay.
class PartyTest : public ::testing::Test {
 protected:
  PartyTest() {
    // The score throttle is shared by the controllers and outlives them, so a packet sent in one
    // test could silence the first one of the next.
    BopBopPartyController::resetScoreThrottle();
    const uint16_t ports[] = {unusedPort(), unusedPort()};
    for (uint16_t port : ports) {
      PartySettings settings;
      settings.port = port;
      settings.bindAddress = "127.0.0.1";
      for (uint16_t to : ports) settings.broadcastDestinations.push_back(*ipv4SocketAddress("127.0.0.1", to));
      settingsOf.push_back(settings);
    }
    a = BopBopPartyController::create(settingsOf[0]);
    b = BopBopPartyController::create(settingsOf[1]);
    a->setGoTargetSelector(listener, "go");
    a->setScoreUpdateTargetSelector(listener, "scoresUpdated:");
  }
  ~PartyTest() override { BopBopPartyController::resetScoreThrottle(); }

  uint16_t portOf(size_t index) const { return settingsOf[index].port; }
  // Gives a two players, itself and pal, and returns pal's live dictionary from playerHashes, so
  // later score changes show in it. It also sets friendId, which is null until then.
  Ref<NSMutableDictionary> friendOfA() {
    a->setPlayerArray(NSArray::arrayWithObjects(
        {NSDictionary::dictionaryWithEntries({{"user_id", 1}, {"username", "me"}, {"is_you", true}}),
         NSDictionary::dictionaryWithEntries({{"user_id", "2"}, {"username", "pal"}, {"is_you", false}})}));
    friendId = BopBopPartyController::playerIdFor(
        *NSDictionary::dictionaryWithEntries({{"user_id", "2"}, {"username", "pal"}}), settingsOf[0].playerIdSuffix);
    return castRef<NSMutableDictionary>(a->playerHashes()->objectForKey(friendId));
  }
  Ref<NSDictionary> ownEntryOfA() {
    return castRef<NSDictionary>(a->seenClients()->objectForKey("127.0.0.1:" + std::to_string(portOf(0))));
  }

  // Declared first so that it is destroyed last: the controllers and the relay go while virtual
  // time is still in force.
  VirtualTimeScope time;
  NSLogCapture logs;
  std::vector<PartySettings> settingsOf;
  Ref<PartyListener> listener = makeRef<PartyListener>();
  Ref<BopBopPartyController> a, b;
  Ref<NSString> friendId;
  TestPeer relay;
};

const Ref<NSString> kSong = "song-7"_ns;

TEST_F(PartyTest, PlayerIdIsTheDigestOfIdNameAndSuffix) {
  EXPECT_EQ(PartySettings().playerIdSuffix.size(), PartySettings::kPlayerIdSuffixLength);
  friendOfA();
  // The digest input is id, name and suffix run together, here "2pal" followed by the suffix.
  EXPECT_EQ(friendId->utf8(), md5Hex("2pal" + settingsOf[0].playerIdSuffix));
  EXPECT_EQ(a->myUserName()->utf8(), "me");
  const Ref<NSString> first = a->myPlayerHash();
  a->setPlayerArray(NSArray::arrayWithObjects(
      {NSDictionary::dictionaryWithEntries({{"user_id", 9}, {"username", "me"}, {"is_you", true}})}));
  // The id changed from 1 to 9, yet the same string object comes back: the hash is kept through a
  // new player array.
  EXPECT_EQ(a->myPlayerHash().get(), first.get());
}

TEST_F(PartyTest, StartSignalComesWhenTheRoomIsReady) {
  struct Case {
    const char* name;
    bool bothAnnounce;
    double playingNowAt;  // from another device; 0 for none
    double expectedGo;
    bool playingNowSent;
  };
  // The first two times count from justSayWhenForSong, the last from the start of the case. Alone,
  // go comes after 1.5 seconds; with another device that announced the song but is not ready,
  // after 5; a "playingnow" from elsewhere brings it at once.
  const Case cases[] = {
      {"alone on the network", false, 0, 1.5, true},
      {"the other device never ready", true, 0, 5.0, false},
      {"another device already playing", true, 0.5, 0.5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    listener->goTimes.clear();
    a = b = nullptr;  // their ports are free again
    a = BopBopPartyController::create(settingsOf[0]);
    b = BopBopPartyController::create(settingsOf[1]);
    a->setGoTargetSelector(listener, "go");
    const double start = time.elapsed();
    if (c.bothAnnounce) {
      a->announceNextSong(kSong);
      b->announceNextSong(kSong);
    }
    time.runFor(0.1);
    a->justSayWhenForSong(kSong);
    if (c.playingNowAt > 0) {
      time.runFor(c.playingNowAt - 0.1);
      relay.sendMessage(NSDictionary::dictionaryWithObjectForKey(kSong, "playingnow"_ns), portOf(0));
    }
    time.runFor(6);
    ASSERT_EQ(listener->goTimes.size(), 1u);
    // The comparison yields 1 or 0: without a message the 0.1 seconds before the call are added,
    // giving 1.6 and 5.1; with one the expected time stays 0.5.
    EXPECT_NEAR(listener->goTimes[0] - start, c.expectedGo + 0.1 * (c.playingNowAt == 0), 1e-6);
    EXPECT_FALSE(a->waitingForFriends());
    // As a hears its own broadcasts, its own entry shows whether it sent "playingnow"; after the 5
    // second wait it did not.
    EXPECT_EQ(ownEntryOfA()->objectForKey("playingnow") != nullptr, c.playingNowSent);
  }
}

TEST_F(PartyTest, RelayScoreUpdatesTheFriendAndCallsBack) {
  const Ref<NSMutableDictionary> pal = friendOfA();
  a->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay.port()), "tok"_ns);
  // The second field ends up as the score and the third as the perfection, both kept as text; the
  // fourth picks the player by hash.
  relay.send("<?,1200,87," + friendId->utf8() + ",x", portOf(0));
  time.runFor(0.1);
  EXPECT_EQ(textValue(pal->objectForKey("score")), "1200");
  EXPECT_EQ(textValue(pal->objectForKey("perfection")), "87");
  ASSERT_EQ(listener->updates.size(), 1u);
  EXPECT_EQ(listener->updates[0]->count(), 1u);
}

TEST_F(PartyTest, UntrustedOrMalformedScoresChangeNothing) {
  const Ref<NSMutableDictionary> pal = friendOfA();
  a->setUdpServerPortToken("127.0.0.1"_ns, NSString::stringWithFormat("%d", relay.port()), "tok"_ns);
  TestPeer stranger;
  const std::string packet = "<?,1200,87," + friendId->utf8() + ",x";
  const Ref<NSDictionary> foreign = NSDictionary::dictionaryWithObjectForKey(
      NSArray::arrayWithObjects({"1200"}), "score"_ns);
  const Ref<NSData> foreignArchive = NSKeyedArchiver::archivedDataWithRootObject(foreign);
  struct Case {
    const char* name;
    TestPeer* from;
    std::string bytes;
    bool logged;
  };
  // The first and last are dropped without a log, the middle two with "Packet data failure". The
  // padding of the last holds no comma, so it still has five fields and is refused for its length.
  const Case cases[] = {
      {"from another port", &stranger, packet, false},
      {"six fields", &relay, packet + ",y", true},
      {"a foreign class", &stranger,
       std::string(static_cast<const char*>(foreignArchive->bytes()), foreignArchive->length()), true},
      {"3 KiB", &relay, packet + std::string(3072, ' '), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logs.clear();
    c.from->send(c.bytes, portOf(0));
    time.runFor(0.1);
    EXPECT_EQ(pal->objectForKey("score"), nullptr);
    EXPECT_TRUE(listener->updates.empty());
    EXPECT_EQ(logs.contains("Packet data failure"), c.logged);
  }
}

TEST_F(PartyTest, ScorePacketsAreThrottledAcrossControllers) {
  friendOfA();
  // b needs a player marked as itself, since that name ends its packets, as in "tok,4200,0,pal".
  b->setPlayerArray(NSArray::arrayWithObjects(
      {NSDictionary::dictionaryWithEntries({{"user_id", 2}, {"username", "pal"}, {"is_you", true}})}));
  a->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay.port()), "tok"_ns);
  b->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay.port()), "tok"_ns);
  std::vector<std::string> calls;
  TestGame game(nullptr, nullptr, &calls);
  const Ref<BBHGamePlayer> player = makeRef<BBHGamePlayer>(nullptr);
  player->setScore(4200);
  game.playerList = NSArray::arrayWithObjects({player});
  a->sendScoreInGame(&game);
  // The packet of a went out 3 seconds ago, and neither controller may send yet: the interval is
  // longer than that and counts for both together.
  time.runFor(3);
  b->sendScoreInGame(&game);
  a->sendScoreInGame(&game);
  time.runFor(0.1);
  EXPECT_EQ(relay.heard, std::vector<std::string>{"tok,4200,0,me"});
  // At 3 + 0.1 + 2 = 5.1 seconds after the packet that went out, sending works again. The refused
  // attempts did not restart the wait, or b would be just 2.1 seconds into it.
  time.runFor(2);
  b->sendScoreInGame(&game);
  time.runFor(0.1);
  EXPECT_EQ(relay.heard.back(), "tok,4200,0,pal");
}

TEST_F(PartyTest, ScorePacketsFollowTheIntervalTheLiveLoginSet) {
  friendOfA();
  a->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay.port()), "tok"_ns);
  BBHLiveConnection::destroySharedConnection();  // one made afresh observes this test's centre
  BBHLiveConnection::sharedConnection();
  NSNotificationCenter::defaultCenter()->postNotificationNameObject(
      kVorLiveNotificationDidLogin,
      NSDictionary::dictionaryWithEntries({{"settings", NSDictionary::dictionaryWithEntries({{"udp_ping_interval", 2}})}}));
  std::vector<std::string> calls;
  TestGame game(nullptr, nullptr, &calls);
  const Ref<BBHGamePlayer> player = makeRef<BBHGamePlayer>(nullptr);
  game.playerList = NSArray::arrayWithObjects({player});
  // The attempts fall at 0, 1.1 and 2.2 seconds. With an interval of 2, the score 200 comes too
  // early and is dropped, and 300 goes out.
  for (int32_t score : {100, 200, 300}) {
    player->setScore(score);
    a->sendScoreInGame(&game);
    time.runFor(1.1);
  }
  EXPECT_EQ(relay.heard, (std::vector<std::string>{"tok,100,0,me", "tok,300,0,me"}));
  BBHLiveConnection::destroySharedConnection();
}

TEST_F(PartyTest, ServerThatIsNotOnePeerIsNoServer) {
  friendOfA();
  std::vector<std::string> calls;
  TestGame game(nullptr, nullptr, &calls);
  game.playerList = NSArray::arrayWithObjects({makeRef<BBHGamePlayer>(nullptr)});
  const std::string port = std::to_string(relay.port());
  for (const char* address : {"garbage", "255.255.255.255", "224.0.0.1", "0.0.0.0", "127.0.0.1 "}) {
    SCOPED_TRACE(address);
    // Without the reset, a packet let through for one address would throttle the following ones,
    // and their silence would prove nothing.
    BopBopPartyController::resetScoreThrottle();
    a->setUdpServerPortToken(NSString::stringWithUTF8String(address), NSString::stringWithUTF8String(port), "tok"_ns);
    a->sendScoreInGame(&game);
  }
  BopBopPartyController::resetScoreThrottle();
  a->setUdpServerPortToken("127.0.0.1"_ns, "0"_ns, "tok"_ns);
  a->sendScoreInGame(&game);
  time.runFor(0.1);
  EXPECT_TRUE(relay.heard.empty());
}

TEST_F(PartyTest, TakenPortLogsAndStillHearsTheRelay) {
  logs.clear();
  const Ref<BopBopPartyController> late = BopBopPartyController::create(settingsOf[0]);
  ASSERT_TRUE(late);
  EXPECT_TRUE(logs.contains("BopParty: Failed to bind socket to port.  Server communication only"));
  late->setPlayerArray(NSArray::arrayWithObjects(
      {NSDictionary::dictionaryWithEntries({{"user_id", 1}, {"username", "me"}, {"is_you", true}}),
       NSDictionary::dictionaryWithEntries({{"user_id", 3}, {"username", "x"}, {"is_you", false}})}));
  late->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay.port()), "tok"_ns);
  late->setScoreUpdateTargetSelector(listener, "scoresUpdated:");
  std::vector<std::string> calls;
  TestGame game(nullptr, nullptr, &calls);
  game.playerList = NSArray::arrayWithObjects({makeRef<BBHGamePlayer>(nullptr)});
  // This first packet tells the relay which port late's socket got. The reply must go there,
  // because settingsOf[0].port belongs to a.
  late->sendScoreInGame(&game);
  time.runFor(0.1);
  ASSERT_EQ(relay.heard.size(), 1u);
  const Ref<NSString> other = BopBopPartyController::playerIdFor(
      *NSDictionary::dictionaryWithEntries({{"user_id", 3}, {"username", "x"}}), settingsOf[0].playerIdSuffix);
  relay.send("<?,5,6," + other->utf8() + ",x", relay.lastSenderPort);
  time.runFor(0.1);
  // The same listener is set on a, but a has no server here, so the one update comes from late.
  EXPECT_EQ(listener->updates.size(), 1u);
}

TEST_F(PartyTest, SendersPastTheLimitAreIgnoredWithOneLog) {
  // Held by pointer because each peer's callback keeps its address, which a growing vector of
  // peers would change. They stay alive together so that 70 different ports are in use.
  std::vector<std::unique_ptr<TestPeer>> peers;
  for (int i = 0; i < 70; ++i) {
    peers.push_back(std::make_unique<TestPeer>());
    peers.back()->sendMessage(NSDictionary::dictionaryWithEntries({{"message", "hello"}, {"junk", "x"}}), portOf(0));
  }
  time.runFor(0.1);
  // Of the 70 senders 64 are kept and 6 refused, with one log line for all 6. From a kept message
  // the key "junk" is dropped, and "lastseen" is added.
  EXPECT_EQ(a->seenClients()->count(), 64u);
  const auto entry = castRef<NSDictionary>(a->seenClients()->allValues()->firstObject());
  EXPECT_EQ(entry->objectForKey("junk"), nullptr);
  EXPECT_TRUE(entry->objectForKey("lastseen"));
  size_t capLogs = 0;
  for (const std::string& line : logs.lines()) capLogs += line.find("new ones are ignored") != std::string::npos;
  EXPECT_EQ(capLogs, 1u);
}

TEST_F(PartyTest, PendingTimersGoWithTheController) {
  a->justSayWhenForSong(kSong);
  a = nullptr;
  // Alone on the network, go would come after 1.5 seconds, and 6 seconds also cover the longest
  // wait of 5. A timer that outlived the controller would reach the listener.
  time.runFor(6);
  EXPECT_TRUE(listener->goTimes.empty());
}

TEST_F(BBHGameTest, LiveGameStartsOnTheRealPartysGo) {
  PartySettings settings;
  settings.port = unusedPort();
  settings.bindAddress = "127.0.0.1";
  settings.broadcastDestinations = {*ipv4SocketAddress("127.0.0.1", settings.port)};
  const Ref<BopBopPartyController> party = BopBopPartyController::create(settings);
  BBHLocalPartyController::setLetsParty([party] { return id(party); });
  BBHGame& game = makeGame({.live = true});
  controllerOf(game).startGame();
  EXPECT_TRUE(game.isPaused());
  // The party sends to itself alone, so the 1.5 second wait applies: the game is still paused at
  // 1.4 seconds and runs at 1.6.
  time.runFor(1.4);
  EXPECT_TRUE(game.isPaused());
  time.runFor(0.2);
  EXPECT_FALSE(game.isPaused());
}

}  // namespace
