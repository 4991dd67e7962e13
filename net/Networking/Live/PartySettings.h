#pragma once
// The settings of the room's UDP port: "PartySettings.plist" in the application's preferences
// folder, key by key over the one in the bundle, over the defaults below. A value of the wrong
// kind or out of range keeps what lies under it.
//
//   "partyPort" (number), "partyBindAddress" (dotted IPv4 text), "partyBroadcastDestinations"
//   (array of "a.b.c.d:port"), "playerIdSuffix" (43 characters).
// The score packets' interval is the live connection's, which the login sets.

#include <netinet/in.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>


struct PartySettings {
  static constexpr uint16_t kDefaultPort = 48959;
  static constexpr size_t kPlayerIdSuffixLength = 43;

  uint16_t port = kDefaultPort;
  std::string bindAddress = "0.0.0.0";
  std::vector<sockaddr_in> broadcastDestinations;  // 255.255.255.255 on the port when read
  std::string playerIdSuffix = "qV7rT2mZ9pL4xW8nB3kH6sD1fG5jC0yE2uA7iO9tRwZ";

  static PartySettings read();
};

// "a.b.c.d:port" with a port of 1 to 65535.
std::optional<sockaddr_in> socketAddressFromText(std::string_view text);
