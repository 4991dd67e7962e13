/*
 * Drives a BBHConnection through discovery, alert and acceptance without touching the real network
 * browser. An injected discovery records the search that create() starts; find() then reports a
 * resolved service to that browser, which runs the connection's delegate methods and may leave an
 * alert visible. Each test presses a button or checks that no alert came up, then looks at the
 * connection's URL and flag. Two fake services tell where calls go: the fixture's service_ is the
 * normal endpoint, gaffer_ the local one.
 */
#include <arpa/inet.h>

#include <gtest/gtest.h>

#include "net/Networking/BBHConnection.h"
#include "net/testing/GameServiceFixture.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/NSNetService.h"

namespace {

// Discovery that never browses: the test reports services, resolving answers what it was given.
class InjectedDiscovery : public NetworkServiceDiscovery {
 public:
  // Installed for the object's lifetime, so it must exist before the connection starts to browse.
  InjectedDiscovery() { install(this); }
  ~InjectedDiscovery() override { install(nullptr); }
  void startSearch(NSNetServiceBrowser* browser, const std::string& type, const std::string& domain) override {
    searches.push_back({browser, type + "|" + domain});
  }
  void stopSearch(NSNetServiceBrowser*) override {}
  // Answers inside resolve() itself, so an alert is already visible when find() returns.
  void resolve(NSNetService* service) override { service->didResolve(); }
  void stopResolving(NSNetService*) override { ++stopped; }

  // Each search as its browser and "type|domain"; an empty domain leaves nothing after the bar.
  std::vector<std::pair<NSNetServiceBrowser*, std::string>> searches;
  int stopped = 0;
};

sockaddr_storage ipv4(const char* text, uint16_t port) {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in&>(storage);
  address.sin_family = AF_INET;
  // Socket addresses hold the port in network byte order, hence htons.
  address.sin_port = htons(port);
  inet_pton(AF_INET, text, &address.sin_addr);
  return storage;
}

sockaddr_storage ipv6Loopback() {
  sockaddr_storage storage{};
  auto& address = reinterpret_cast<sockaddr_in6&>(storage);
  address.sin6_family = AF_INET6;
  address.sin6_addr = in6addr_loopback;
  return storage;
}

}  // namespace

class LocalSongServerTest : public GameServiceFixture {
 protected:
  void SetUp() override {
    GameServiceFixture::SetUp();
    // create() rather than the shared connection(), so each test starts with its own caches,
    // endpoint and search.
    connection_ = BBHConnection::create();
    NSNotificationCenter::defaultCenter()->addObserver(
        receiver_, [this](NSNotification*) { ++connected_; }, kDidConnectToGafferNotification, nullptr);
  }

  // A server found and resolved with these addresses and TXT record.
  void find(std::vector<sockaddr_storage> addresses, std::map<std::string, std::string> txt) {
    ASSERT_EQ(discovery_.searches.size(), 1u);
    auto service = makeRef<NSNetService>("Gaffer", "_gaffer._tcp.", "local.");
    // The port offered to the player is this one, from the service; the port inside each socket
    // address plays no part, which is why the tests pass 1 there.
    service->setResolved(std::move(addresses), uint16_t(gaffer_.port()), std::move(txt));
    discovery_.searches[0].first->didFindService(service, false);
  }
  // Null when no alert or more than one is visible, so a test asserting on it also rules out a
  // duplicate.
  Ref<UIAlertView> onlyAlert() {
    auto alerts = UIAlertView::visibleAlerts();
    return alerts.size() == 1 ? alerts[0] : nullptr;
  }

  // Declared before connection_ and so destroyed after it: the connection's destructor stops its
  // browser while this discovery is still installed.
  InjectedDiscovery discovery_;
  FakeGameService gaffer_{false};
  Ref<BBHConnection> connection_;
  int connected_ = 0;
};

TEST_F(LocalSongServerTest, AcceptedServerTakesEveryLaterCall) {
  EXPECT_EQ(discovery_.searches.at(0).second, "_gaffer._tcp|");
  // The IPv6 entry is skipped and the first of the two IPv4 entries wins.
  find({ipv6Loopback(), ipv4("127.0.0.1", 1), ipv4("127.0.0.2", 1)}, {{"isotopeSuppport", "YES"}});
  Ref<UIAlertView> alert = onlyAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Connect To Gaffer?");
  EXPECT_EQ(alert->message(),
            "Bop Bop Gaffer is running on your local network. Would you like to connect to it? All songs will be "
            "downloaded from Gaffer rather than the Vornell servers.");
  EXPECT_EQ(alert->buttonTitleAtIndex(0), "Ignore");
  EXPECT_EQ(alert->buttonTitleAtIndex(1), "Connect");
  EXPECT_EQ(alert->tag(), 0);
  EXPECT_EQ(textOf(connection_->gafferIPAddress()), "127.0.0.1");
  EXPECT_EQ(textOf(connection_->gafferPortString()), std::to_string(gaffer_.port()));
  EXPECT_EQ(discovery_.stopped, 1);

  alert->pressButtonAtIndex(1);
  EXPECT_TRUE(connection_->isConnectedToGaffer());
  EXPECT_EQ(connected_, 1);
  EXPECT_FALSE(connection_->gafferIPAddress());
  EXPECT_EQ(textOf(connection_->URL()->absoluteString()),
            "http://127.0.0.1:" + std::to_string(gaffer_.port()) + "/v2.0/index.php");

  // A real call after acceptance: it has to reach gaffer_, still correctly signed, and leave
  // service_ without any call.
  connection_->sendFriendsListToKey(receiver_, "friendsDict"_ns);
  runUntil([&] { return !receiver_->deliveries.empty(); });
  ASSERT_EQ(gaffer_.callsOf("friends_get").size(), 1u);
  EXPECT_TRUE(gaffer_.callsOf("friends_get")[0].signatureMatches);
  EXPECT_TRUE(service_.calls().empty());
}

TEST_F(LocalSongServerTest, AServerWithoutSupportGetsTheIncompatibleAlert) {
  // No record, a wrong value, and the key in another spelling all count as lacking support.
  for (const auto& txt : std::vector<std::map<std::string, std::string>>{{}, {{"isotopeSuppport", "NO"}},
                                                                          {{"isotopeSupport", "YES"}}}) {
    find({ipv4("127.0.0.1", 1)}, txt);
    Ref<UIAlertView> alert = onlyAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), "Incompatible Gaffer");
    EXPECT_EQ(alert->message(),
              "The version of Bop Bop Gaffer running on your local network does not support Bop Bop Isotope.");
    EXPECT_EQ(alert->numberOfButtons(), 1);
    EXPECT_EQ(alert->buttonTitleAtIndex(0), "Bummer");
    // Dismisses the alert, so that onlyAlert() finds just one in the next round.
    alert->pressButtonAtIndex(0);
  }
  EXPECT_FALSE(connection_->isConnectedToGaffer());
  EXPECT_EQ(textOf(connection_->URL()->absoluteString()), service_.endpoint());
}

TEST_F(LocalSongServerTest, OnlyALocalIPv4AddressIsOffered) {
  find({ipv6Loopback()}, {{"isotopeSuppport", "YES"}});
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  find({ipv4("203.0.113.9", 80), ipv4("127.0.0.1", 1)}, {{"isotopeSuppport", "YES"}});  // first IPv4 not local
  EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
  // A service turned down for its address leaves no offer behind.
  EXPECT_FALSE(connection_->gafferIPAddress());
}

TEST_F(LocalSongServerTest, IgnoreChangesNothing) {
  find({ipv4("127.0.0.1", 1)}, {{"isotopeSuppport", "YES"}});
  ASSERT_TRUE(onlyAlert());
  onlyAlert()->pressButtonAtIndex(0);
  EXPECT_FALSE(connection_->isConnectedToGaffer());
  EXPECT_EQ(connected_, 0);
  // Ignoring also clears the offered address and port, not just the alert.
  EXPECT_FALSE(connection_->gafferIPAddress());
  EXPECT_FALSE(connection_->gafferPortString());
  EXPECT_EQ(textOf(connection_->URL()->absoluteString()), service_.endpoint());
}
