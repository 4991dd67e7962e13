/*
 * Runs the status rules against a table of flags keyed by host name or address, so that no real
 * network decides the result. The table is filled before the object under test is made, because
 * its constructor already reads the default route. Later changes to the table show up in the next
 * status read, which the notification test uses to play a network that comes up and then changes
 * kind. The last test leaves the table aside and asks the system's routes about loopback.
 */
#include "net/Networking/Additions/KNReachability.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <map>

#include "platform/foundation/NSLogCapture.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "net/testing/TestReachabilityFlags.h"

namespace {

// One letter per flag, so that a table row can be read as a sum such as R | C | W.
constexpr ReachabilityFlags R = kReachabilityFlagsReachable;
constexpr ReachabilityFlags C = kReachabilityFlagsConnectionRequired;
constexpr ReachabilityFlags T = kReachabilityFlagsTransientConnection;
constexpr ReachabilityFlags D = kReachabilityFlagsIsDirect;
constexpr ReachabilityFlags W = kReachabilityFlagsIsWWAN;

}  // namespace

TEST(KNReachability, FlagsGiveTheThreeStatuses) {
  struct Case {
    std::optional<ReachabilityFlags> flags;
    int32_t internet;  // default route
    int32_t host;      // the same flags for a host: no direct test
    int32_t localWiFi; // the same flags for the link-local network
  };
  // Columns are flags, internet, host, local Wi-Fi. R | D shows why they differ: the internet
  // status rejects a direct route (0), the host ignores it (2) and local Wi-Fi demands it (2). R |
  // C fails everywhere until W joins it.
  const std::vector<Case> cases = {
      {std::nullopt, 0, 0, 0}, {0, 0, 0, 0},          {R, 2, 2, 0},         {R | T, 1, 1, 0},
      {R | C, 0, 0, 0},        {R | C | W, 2, 2, 0},  {R | C | W | T, 1, 1, 0}, {R | D, 0, 2, 2},
      {R | D | T, 0, 1, 2},    {D, 0, 0, 0},          {R | C | D, 0, 0, 0},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.flags ? std::to_string(*each.flags) : "unreadable");
    TestReachabilityFlags flags;
    // Without flags the table stays empty, which stands for a target whose state cannot be read;
    // that must give 0 just like flags of 0.
    if (each.flags) {
      flags.flags = {{"0.0.0.0", *each.flags}, {"169.254.0.0", *each.flags}, {"game.example", *each.flags}};
    }
    auto reachability = makeRef<KNReachability>();
    EXPECT_EQ(reachability->internetConnectionStatus(), each.internet);
    EXPECT_EQ(reachability->internetConnectionStatusForURL(NSURL::URLWithString("https://game.example/v2/")), each.host);
    EXPECT_EQ(reachability->localWiFiConnectionStatus(), each.localWiFi);
    // Both answers rest on the same flag rule, so the host is reachable exactly when its status is
    // not 0.
    EXPECT_EQ(reachability->isHostReachable("game.example"_ns), each.host != 0);
  }
}

TEST(KNReachability, AnAdHocNetworkOnlyIsNoInternetButLocalWiFi) {
  TestReachabilityFlags flags;
  flags.flags = {{"0.0.0.0", R | D}, {"169.254.0.0", R | D}};
  auto reachability = makeRef<KNReachability>();
  // The status recorded by the constructor goes through the same direct-route test, so it is 0 as
  // well.
  EXPECT_EQ(reachability->previousNetworkStatus(), 0);
  EXPECT_EQ(reachability->internetConnectionStatus(), 0);
  EXPECT_EQ(reachability->localWiFiConnectionStatus(), 2);
}

TEST(KNReachability, OneQueryPerTargetAndAURLWithoutHostKeepsTheHostName) {
  TestReachabilityFlags flags;
  flags.flags = {{"one.example", R}, {"two.example", R}};
  auto reachability = makeRef<KNReachability>();
  // The count is taken as a base, so the checks below measure only what the URLs add.
  const size_t fixed = reachability->reachabilityQueries()->count();  // the default route, from init
  reachability->internetConnectionStatusForURL(NSURL::URLWithString("https://one.example/a"));
  // Another path on the same host has the same key, so no second query is made.
  reachability->internetConnectionStatusForURL(NSURL::URLWithString("https://one.example/b"));
  EXPECT_EQ(reachability->reachabilityQueries()->count(), fixed + 1);
  reachability->internetConnectionStatusForURL(NSURL::URLWithString("https://two.example/"));
  EXPECT_EQ(reachability->reachabilityQueries()->count(), fixed + 2);
  // Equal pointers show that the kept target is handed out, not a new one that looks the same.
  EXPECT_EQ(reachability->reachabilityRefForHostName("one.example"_ns).get(),
            reachability->reachabilityRefForHostName("one.example"_ns).get());

  // Neither URL has a host, so the status is 0 and the name from the last good URL remains.
  for (const char* hostless : {"file:///tmp/x", "/just/a/path"}) {
    EXPECT_EQ(reachability->internetConnectionStatusForURL(NSURL::URLWithString(hostless)), 0) << hostless;
    EXPECT_EQ(textOf(reachability->hostName()), "two.example");
  }
  EXPECT_FALSE(reachability->reachabilityRefForHostName(""_ns));
  EXPECT_FALSE(reachability->reachabilityRefForAddress(""_ns));
}

TEST(KNReachability, MissingTargetsAreReportedAndAnswerZero) {
  TestReachabilityFlags flags;
  NSLogCapture log;
  auto reachability = makeRef<KNReachability>();
  EXPECT_EQ(reachability->remoteHostStatus(), 0);
  EXPECT_TRUE(log.contains("No hostName or address specified. Cannot determine reachability."));
  // Five parts make no IPv4 address. No host name is set yet, so the address is the one tried.
  reachability->setAddress("300.1.2.3.4"_ns);
  EXPECT_EQ(reachability->remoteHostStatus(), 0);
  EXPECT_TRUE(log.contains("Failed to convert an IP address string to a sockaddr_in: 300.1.2.3.4"));
  // 300 letters are more than a host name may have, so no target can be made. The address is still
  // set, but the name goes first and its failure is not followed by a try of the address.
  reachability->setHostName(NSString::stringWithUTF8String(std::string(300, 'a')));
  EXPECT_EQ(reachability->remoteHostStatus(), 0);
  EXPECT_TRUE(log.contains("Failed to create SCNetworkReachabilityRef for host: aaa"));
  EXPECT_FALSE(reachability->isHostReachable(""_ns));

  sockaddr_in address{};
  EXPECT_TRUE(KNReachability::addressFromString("10.0.0.1"_ns, &address));
  EXPECT_EQ(address.sin_family, AF_INET);
  // After ntohl the first part is the highest byte: 10 is 0A and the last 1 is 01, which gives
  // 0x0A000001.
  EXPECT_EQ(ntohl(address.sin_addr.s_addr), 0x0A000001u);
  EXPECT_FALSE(KNReachability::addressFromString(""_ns, &address));
  EXPECT_FALSE(KNReachability::addressFromString("ten"_ns, &address));
}

TEST(KNReachability, ChangesAreHeardOnlyWithNotificationsEnabled) {
  TestReachabilityFlags flags;
  // The default route starts with no flags, so the constructor records 0 as the status that the
  // first notification will report as previous.
  flags.flags = {{"0.0.0.0", 0}, {"a.example", R}, {"b.example", R}};
  NSNotificationCenter::resetDefaultCenter();
  std::vector<std::pair<int, int>> heard;
  auto observer = makeRef<NSObject>();
  NSNotificationCenter::defaultCenter()->addObserver(
      observer,
      [&](NSNotification* note) {
        heard.emplace_back(castRef<NSNumber>(note->userInfo()->objectForKey("previousStatus"))->intValue(),
                           castRef<NSNumber>(note->userInfo()->objectForKey("currentStatus"))->intValue());
      },
      KNReachabilityChangedNotification, nullptr);
  auto reachability = makeRef<KNReachability>();
  // Asked for while notifications are off, so it gets neither a run loop nor a callback, and the
  // change signalled below adds nothing to the list.
  Ref<ReachabilityTarget> quiet = reachability->reachabilityRefForHostName("a.example"_ns);
  EXPECT_FALSE(quiet->isScheduled());
  quiet->notifyChanged();

  // Has to come before "b.example" is first asked for, since its query is scheduled when it is
  // made.
  reachability->setNetworkStatusNotificationsEnabled(true);
  Ref<ReachabilityTarget> heardTarget = reachability->reachabilityRefForHostName("b.example"_ns);
  auto query = castRef<KNReachabilityQuery>(reachability->reachabilityQueries()->objectForKey("b.example"));
  ASSERT_TRUE(query);
  query->scheduleOnRunLoop(NSRunLoop::currentRunLoop().get());  // already there: once
  EXPECT_EQ(query->runLoops().size(), 1u);
  // The change is signalled by "b.example", but what is posted is the internet status, so it is
  // the default route whose flags are altered. R turns 0 into 2, then R | T turns 2 into 1, which
  // gives the pairs {0, 2} and {2, 1}.
  flags.flags["0.0.0.0"] = R;
  heardTarget->notifyChanged();
  flags.flags["0.0.0.0"] = R | T;
  heardTarget->notifyChanged();
  EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 2}, {2, 1}}));

  reachability->stopListeningForReachabilityChanges();
  EXPECT_TRUE(query->runLoops().empty());
  // The target still exists but has lost its callback, so the count stays at 2.
  heardTarget->notifyChanged();
  EXPECT_EQ(heard.size(), 2u);
}

TEST(KNReachability, FlagsRule) {
  EXPECT_TRUE(KNReachability::isReachableWithoutRequiringConnection(R | C | W));
  EXPECT_FALSE(KNReachability::isReachableWithoutRequiringConnection(R | C));
  EXPECT_TRUE(KNReachability::isReachableWithoutRequiringConnection(R));
  // The carrier flag helps only a target that is reachable to begin with.
  EXPECT_FALSE(KNReachability::isReachableWithoutRequiringConnection(W));
}

// The route source looks a route up and sends nothing; its default-route probe is loopback here.
TEST(RouteReachabilityFlags, LoopbackIsReachableAndNotDirect) {
  in_addr loopback{};
  inet_pton(AF_INET, "127.0.0.1", &loopback);
  RouteReachabilityFlags routes(loopback);
  // The any-address is looked up through the probe given above, so it gets the same answer as
  // loopback itself.
  EXPECT_EQ(routes.flagsForAddress(in_addr{INADDR_ANY}), R);
  EXPECT_EQ(routes.flagsForAddress(loopback), R);
  EXPECT_EQ(routes.flagsForTarget(*ReachabilityTarget::withName("localhost")), R);
  EXPECT_EQ(routes.flagsForTarget(*ReachabilityTarget::withName("127.0.0.5")), R);
  // The length of 3 keeps the zero byte in the string; without it the name would end after "a". A
  // name with such a byte gets no target.
  EXPECT_FALSE(ReachabilityTarget::withName(std::string("a\0b", 3)));
}
