#pragma once
// Whether a host or an IPv4 address can be reached, as a set of flags at the bit positions the
// reachability callers read. The flags come from a source: by default the route table (a route
// is looked up for the address, nothing is sent, no name is resolved); tests install their own.
//
// A target can carry a change callback and be scheduled on run loops; the source reports
// changes with `notifyChanged` (the route source reports none).

#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/NSObject.h"

class NSRunLoop;

using ReachabilityFlags = uint32_t;
inline constexpr ReachabilityFlags kReachabilityFlagsTransientConnection = 1u << 0;
inline constexpr ReachabilityFlags kReachabilityFlagsReachable = 1u << 1;
inline constexpr ReachabilityFlags kReachabilityFlagsConnectionRequired = 1u << 2;
inline constexpr ReachabilityFlags kReachabilityFlagsIsDirect = 1u << 17;
inline constexpr ReachabilityFlags kReachabilityFlagsIsWWAN = 1u << 18;

class ReachabilityTarget;

class ReachabilityFlagsSource {
 public:
  virtual ~ReachabilityFlagsSource() = default;
  // Nothing when the flags cannot be read.
  virtual std::optional<ReachabilityFlags> flagsForTarget(const ReachabilityTarget& target) = 0;
};

// Flags from the route the kernel would pick. An address is reachable when a route leads to it;
// it is direct when that route leaves from a link-local (169.254/16) address or the address is
// link-local itself. The all-zero address stands for the default route and is answered by the
// route to `defaultRouteProbe`. A name is judged by its address when it is one, "localhost" by
// 127.0.0.1, any other by the default route (resolving it would send).
class RouteReachabilityFlags : public ReachabilityFlagsSource {
 public:
  explicit RouteReachabilityFlags(in_addr defaultRouteProbe) : probe_(defaultRouteProbe) {}
  std::optional<ReachabilityFlags> flagsForTarget(const ReachabilityTarget& target) override;
  std::optional<ReachabilityFlags> flagsForAddress(in_addr address) const;

 private:
  in_addr probe_;
};

class ReachabilityTarget : public NSObject {
 public:
  // Nil for an empty name, one holding a NUL or longer than a host name can be.
  static Ref<ReachabilityTarget> withName(std::string_view name);
  static Ref<ReachabilityTarget> withAddress(const sockaddr_in& address);

  const std::optional<std::string>& name() const noexcept { return name_; }
  const sockaddr_in& address() const noexcept { return address_; }

  // From the installed source.
  std::optional<ReachabilityFlags> flags() const;

  void setCallback(std::function<void()> callback) { callback_ = std::move(callback); }
  bool scheduleWithRunLoop(NSRunLoop* loop);
  bool unscheduleFromRunLoop(NSRunLoop* loop);
  bool isScheduled() const noexcept { return !loops_.empty(); }
  // Runs the callback when the target is scheduled somewhere.
  void notifyChanged();

  // Nil restores the route source.
  static void setFlagsSource(ReachabilityFlagsSource* source);
  // The route source's probe for the default route (its address when no source is installed).
  static void setDefaultRouteProbe(in_addr probe);

 private:
  std::optional<std::string> name_;
  sockaddr_in address_{};
  std::function<void()> callback_;
  std::vector<NSRunLoop*> loops_;
};
