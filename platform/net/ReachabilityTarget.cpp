/*
 * Answers reachability questions by asking the kernel for a route, or by asking an installed
 * source instead. A target holds either a name or an address; flags() passes it to the source,
 * which reduces a name to an address and looks up the route. Run loops are only remembered here:
 * being on at least one of them is what lets a change notification through.
 */
#include "platform/net/ReachabilityTarget.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

constexpr size_t kLongestHostName = 253;
constexpr uint16_t kDiscardPort = 9;

// Not owned: whoever installs a source must keep it alive until it is replaced or reset to null.
ReachabilityFlagsSource* installedSource = nullptr;

// Returns a reference to the one stored probe, so that setDefaultRouteProbe can write through it
// and the next flags() call sees the change.
in_addr& defaultRouteProbe() {
  static in_addr probe = [] {
    in_addr address{};
    inet_pton(AF_INET, "192.0.2.1", &address);  // documentation range: routed by the default route only
    return address;
  }();
  return probe;
}

bool isLinkLocal(in_addr address) { return (ntohl(address.s_addr) >> 16) == 0xA9FE; }

}  // namespace

// The result has three forms: flags when a route exists, 0 when there is definitely none, and
// nothing when the lookup itself failed.
std::optional<ReachabilityFlags> RouteReachabilityFlags::flagsForAddress(in_addr address) const {
  if (address.s_addr == INADDR_ANY) address = probe_;
  int socketDescriptor = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socketDescriptor < 0) return std::nullopt;
  sockaddr_in destination{};
  destination.sin_family = AF_INET;
  destination.sin_port = htons(kDiscardPort);
  destination.sin_addr = address;
  // Connecting a datagram socket only picks a route and a source address; no packet leaves.
  std::optional<ReachabilityFlags> flags;
  if (::connect(socketDescriptor, reinterpret_cast<const sockaddr*>(&destination), sizeof destination) == 0) {
    sockaddr_in source{};
    socklen_t length = sizeof source;
    ReachabilityFlags found = kReachabilityFlagsReachable;
    if (::getsockname(socketDescriptor, reinterpret_cast<sockaddr*>(&source), &length) == 0 &&
        (isLinkLocal(source.sin_addr) || isLinkLocal(address))) {
      found |= kReachabilityFlagsIsDirect;
    }
    flags = found;
  } else if (errno == ENETUNREACH || errno == EHOSTUNREACH || errno == EACCES || errno == EPERM) {
    flags = 0;
  }
  ::close(socketDescriptor);
  return flags;
}

std::optional<ReachabilityFlags> RouteReachabilityFlags::flagsForTarget(const ReachabilityTarget& target) {
  if (!target.name()) return flagsForAddress(target.address().sin_addr);
  in_addr address{};
  if (*target.name() == "localhost") {
    address.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET, target.name()->c_str(), &address) != 1) {
    // Not a numeric address: the all-zero value makes flagsForAddress use the probe.
    address.s_addr = INADDR_ANY;
  }
  return flagsForAddress(address);
}

Ref<ReachabilityTarget> ReachabilityTarget::withName(std::string_view name) {
  if (name.empty() || name.size() > kLongestHostName || name.find('\0') != std::string_view::npos) return nullptr;
  auto target = makeRef<ReachabilityTarget>();
  target->name_ = std::string(name);
  return target;
}

Ref<ReachabilityTarget> ReachabilityTarget::withAddress(const sockaddr_in& address) {
  auto target = makeRef<ReachabilityTarget>();
  target->address_ = address;
  return target;
}

std::optional<ReachabilityFlags> ReachabilityTarget::flags() const {
  if (installedSource) return installedSource->flagsForTarget(*this);
  return RouteReachabilityFlags(defaultRouteProbe()).flagsForTarget(*this);
}

bool ReachabilityTarget::scheduleWithRunLoop(NSRunLoop* loop) {
  if (!loop) return false;
  // A loop is stored once however often it is scheduled, so a single unschedule removes it.
  if (std::find(loops_.begin(), loops_.end(), loop) == loops_.end()) loops_.push_back(loop);
  return true;
}

bool ReachabilityTarget::unscheduleFromRunLoop(NSRunLoop* loop) {
  auto found = std::find(loops_.begin(), loops_.end(), loop);
  if (found == loops_.end()) return false;
  loops_.erase(found);
  return true;
}

void ReachabilityTarget::notifyChanged() {
  // The callback runs directly on the calling thread, not through the scheduled loops.
  if (isScheduled() && callback_) callback_();
}

void ReachabilityTarget::setFlagsSource(ReachabilityFlagsSource* source) { installedSource = source; }

void ReachabilityTarget::setDefaultRouteProbe(in_addr probe) { defaultRouteProbe() = probe; }
