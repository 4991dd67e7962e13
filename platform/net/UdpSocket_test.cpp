// UDP sockets on 127.0.0.1 handled on the main run loop, and the address checks.

#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/VirtualTimeScope.h"

namespace {

TEST(UdpSocketTest, DatagramsArriveWithTheirSenderAndOversizedOnesAreDropped) {
  VirtualTimeScope time;
  std::vector<std::string> heard;
  uint16_t senderPort = 0;
  const Ref<UdpSocket> receiver = UdpSocket::create([&](std::string_view bytes, const sockaddr_in& sender) {
    heard.emplace_back(bytes);
    senderPort = ntohs(sender.sin_port);
  });
  // Port 0 lets the system pick a free port, so parallel runs do not collide; localPort reads it
  // back below.
  ASSERT_TRUE(receiver->bindTo(*ipv4SocketAddress("127.0.0.1", 0)));
  receiver->scheduleInCurrentRunLoop();
  // This socket only sends, so it has no handler and is not scheduled. It is bound to give it a
  // known port to compare with senderPort.
  const Ref<UdpSocket> sender = UdpSocket::create(nullptr);
  ASSERT_TRUE(sender->bindTo(*ipv4SocketAddress("127.0.0.1", 0)));
  const sockaddr_in to = *ipv4SocketAddress("127.0.0.1", receiver->localPort());
  EXPECT_TRUE(sender->sendTo("one", to));
  // One byte over the limit, placed between two acceptable datagrams to show that a drop does not
  // end the reading; the next one is exactly at the limit.
  EXPECT_TRUE(sender->sendTo(std::string(UdpSocket::kMaximumDatagram + 1, 'x'), to));
  EXPECT_TRUE(sender->sendTo(std::string(UdpSocket::kMaximumDatagram, 'y'), to));
  time.runFor(0.1);
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], "one");
  EXPECT_EQ(heard[1].size(), UdpSocket::kMaximumDatagram);
  EXPECT_EQ(senderPort, sender->localPort());
}

TEST(UdpSocketTest, AddressesAreReadStrictlyAndClassified) {
  struct Case {
    const char* text;
    bool parses;
    bool unicast;
  };
  // The last two rows are near misses: three parts instead of four, and a trailing space.
  const Case cases[] = {
      {"127.0.0.1", true, true},       {"10.1.2.3", true, true},    {"255.255.255.255", true, false},
      {"224.0.0.251", true, false},    {"0.0.0.0", true, false},    {"garbage", false, false},
      {"1.2.3", false, false},         {"1.2.3.4 ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto address = ipv4SocketAddress(c.text, 9);
    ASSERT_EQ(address.has_value(), c.parses);
    if (address) {
      EXPECT_EQ(isUnicastAddress(address->sin_addr), c.unicast);
    }
  }
  // 48959 is 0xBF3F, so a forgotten byte swap would show as 16319.
  EXPECT_EQ(socketAddressText(*ipv4SocketAddress("10.0.0.2", 48959)), "10.0.0.2:48959");
  EXPECT_TRUE(isLocalSubnetAddress(ipv4SocketAddress("127.0.0.1", 0)->sin_addr));
  EXPECT_FALSE(isLocalSubnetAddress(ipv4SocketAddress("203.0.113.9", 0)->sin_addr));
}

}  // namespace
