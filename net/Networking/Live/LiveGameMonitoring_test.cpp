// A live game's monitor on the real services: its score report reaches the live service (a fake
// on 127.0.0.1) as "update_score" and the answered rank comes back to it; a score packet from the
// room's relay reaches it through the real party and ranks the player again.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gameplay/BBHLivePlayMonitor.h"
#include "gameplay/testing/SessionFixture.h"
#include "net/Networking/Backend/NetworkActivity.h"
#include "net/Networking/Live/BBHLiveConnection.h"
#include "net/Networking/Live/BopBopPartyController.h"
#include "net/testing/FakeGameService.h"
#include "net/testing/ServiceSettingsFile.h"
#include "platform/foundation/NSTimer.h"
#include "platform/net/UdpSocket.h"
#include "songs/BBHGameSettingsKeys.h"

namespace {

class LiveGameMonitoringTest : public BBHGameTest {
 protected:
  void SetUp() override {
    BBHGameTest::SetUp();
    writeServiceSettingsFile(NSDictionary::dictionaryWithEntries({{"appEndpoint", service.endpoint()},
                                                                  {"liveEndpoint", service.endpoint()},
                                                                  {"apiKey", FakeGameService::kKey},
                                                                  {"apiSecret", FakeGameService::kSecret},
                                                                  {"transferIdleTimeout", 5}}));
    BopBopPartyController::resetScoreThrottle();
    relay = UdpSocket::create([this](std::string_view bytes, const sockaddr_in&) { heard.emplace_back(bytes); });
    relay->bindTo(*ipv4SocketAddress("127.0.0.1", 0));
    relay->scheduleInCurrentRunLoop();

    PartySettings settings;
    {
      const Ref<UdpSocket> probe = UdpSocket::create(nullptr);  // a free port, free again after the block
      probe->bindTo(*ipv4SocketAddress("127.0.0.1", 0));
      settings.port = probe->localPort();
    }
    settings.bindAddress = "127.0.0.1";
    settings.broadcastDestinations = {*ipv4SocketAddress("127.0.0.1", settings.port)};
    party = BopBopPartyController::create(settings);
    ASSERT_TRUE(party);
    party->setPlayerArray(NSArray::arrayWithObjects(
        {NSDictionary::dictionaryWithEntries({{"user_id", 1}, {"username", "me"}, {"is_you", true}}),
         NSDictionary::dictionaryWithEntries({{"user_id", 2}, {"username", "pal"}, {"is_you", false}})}));
    palId = BopBopPartyController::playerIdFor(*NSDictionary::dictionaryWithEntries({{"user_id", 2}, {"username", "pal"}}),
                                               settings.playerIdSuffix);
    party->setUdpServerPortToken("127.0.0.1"_ns, NSNumber::numberWithInt(relay->localPort()), "tok"_ns);
    partyPort = settings.port;
    BBHLocalPartyController::setLetsParty([this] { return id(party); });
  }
  void TearDown() override {
    BBHGameTest::TearDown();
    BBHLiveConnection::destroySharedConnection();
    BopBopPartyController::resetScoreThrottle();
  }

  // Until the live service's calls have posted their answers: they hold the virtual clock, and a
  // timer past the run keeps the loop waiting for them.
  void settle() {
    const Ref<NSTimer> keepWaiting = NSTimer::scheduledTimerWithTimeIntervalRepeatsBlock(1, false, [](NSTimer*) {});
    for (int turn = 0; turn < 100 && NetworkActivity::callsInFlight() > 0; ++turn) time.runFor(0.01);
    time.runFor(0.1);
    keepWaiting->invalidate();
  }

  FakeGameService service{false};
  Ref<UdpSocket> relay;
  std::vector<std::string> heard;
  Ref<BopBopPartyController> party;
  Ref<NSString> palId;
  uint16_t partyPort = 0;
};

}  // namespace

TEST_F(LiveGameMonitoringTest, ReportsToTheServiceAndRanksFromItsAnswerAndFromTheRelay) {
  service.answer("update_score", FakeGameService::Answer::ok(NSDictionary::dictionaryWithEntries({{"ranking", 3}})));
  BBHGame& game = makeGame({.live = true});
  auto settings = NSMutableDictionary::dictionaryWithDictionary(controllerOf(game).gameSettings());
  settings->setObjectForKey(NSNumber::numberWithInt(1), kBBHGameLiveReportInterval);
  controllerOf(game).setGameSettings(settings);
  player(game, 0).setScore(4200);
  game.attachNewChildren();
  Ref<BBHLivePlayMonitor> monitor;
  for (const auto& child : game.children()) {
    if (!monitor) monitor = castRef<BBHLivePlayMonitor>(child);
  }
  ASSERT_TRUE(monitor);

  // A second and a frame: one report.
  for (int frame = 1; frame <= 31; ++frame) monitor->updateWithTimeDeltaTime(frame / 30.0, 1.0 / 30);
  settle();
  const auto calls = service.callsOf("update_score");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].parts.at("score"), "4200");
  EXPECT_EQ(calls[0].parts.at("is_final"), "0");
  EXPECT_EQ(monitor->rank(), 3);
  // The party sent the room's relay the running score.
  ASSERT_FALSE(heard.empty());
  EXPECT_EQ(heard.front(), "tok,4200,0,me");

  // The friend is ahead: second of two, with the most bonus a player behind can get.
  relay->sendTo("<?,5000,87," + palId->utf8() + ",x", *ipv4SocketAddress("127.0.0.1", partyPort));
  time.runFor(0.1);
  EXPECT_EQ(monitor->rank(), 2);
  EXPECT_EQ(monitor->totalPlayers(), 2);
  EXPECT_FLOAT_EQ(player(game, 0).bonusTapLikelihood(), 0.1f);
}
