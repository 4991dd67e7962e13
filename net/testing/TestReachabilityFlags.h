#pragma once
// For net tests: reachability flags set by the test instead of read from the route table.

#include <arpa/inet.h>

#include <map>
#include <optional>
#include <string>

#include "platform/net/ReachabilityTarget.h"

// Flags the test sets per target ("0.0.0.0", "169.254.0.0", or a host name); unreadable for others.
class TestReachabilityFlags : public ReachabilityFlagsSource {
 public:
  TestReachabilityFlags() { ReachabilityTarget::setFlagsSource(this); }
  ~TestReachabilityFlags() override { ReachabilityTarget::setFlagsSource(nullptr); }
  std::optional<ReachabilityFlags> flagsForTarget(const ReachabilityTarget& target) override {
    std::string key = target.name() ? *target.name() : addressText(target.address());
    auto found = flags.find(key);
    return found == flags.end() ? std::nullopt : std::optional<ReachabilityFlags>(found->second);
  }
  static std::string addressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
  }
  std::map<std::string, ReachabilityFlags> flags;
};

