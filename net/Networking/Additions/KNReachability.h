#pragma once
// Whether the network can be reached, as a status every server feature reads first: 0 not
// reachable, 1 over carrier data, 2 over Wi-Fi. One platform target per host name or address,
// made on first use and kept. Change notifications are off unless switched on; only then are
// targets scheduled for change callbacks.

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/foundation/NSString.h"
#include "platform/net/ReachabilityTarget.h"
#include "platform/runtime/NSObject.h"

class KNReachability;
class NSMutableDictionary;
class NSRunLoop;
class NSURL;

inline constexpr const char* KNReachabilityChangedNotification = "KNReachabilityChangedNotification";
inline constexpr const char* KNReachabilityPreviousStatusKey = "previousStatus";
inline constexpr const char* KNReachabilityCurrentStatusKey = "currentStatus";
inline constexpr const char* kDefaultRouteKey = "0.0.0.0";
inline constexpr const char* kLinkLocalAddressKey = "169.254.0.0";

enum KNNetworkStatus : int32_t { KNNotReachable = 0, KNReachableViaCarrierDataNetwork = 1, KNReachableViaWiFiNetwork = 2 };

class KNReachabilityQuery : public NSObject {
 public:
  KNReachabilityQuery(Ref<ReachabilityTarget> target, Ref<NSString> key, KNReachability* owner);
  ~KNReachabilityQuery() override;

  const Ref<ReachabilityTarget>& reachabilityRef() const noexcept { return reachabilityRef_; }
  const std::vector<NSRunLoop*>& runLoops() const noexcept { return runLoops_; }
  const Ref<NSString>& hostNameOrAddress() const noexcept { return hostNameOrAddress_; }

  // Only while the owner has notifications enabled, once per run loop.
  void scheduleOnRunLoop(NSRunLoop* loop);
  bool isScheduledOnRunLoop(NSRunLoop* loop) const;
  // The run loop, or nil when either is missing.
  NSRunLoop* startListeningForReachabilityChangesOnRunLoop(const Ref<ReachabilityTarget>& target, NSRunLoop* loop);
  void stopListening();

 private:
  Ref<ReachabilityTarget> reachabilityRef_;
  std::vector<NSRunLoop*> runLoops_;  // not owned
  Ref<NSString> hostNameOrAddress_;
  KNReachability* owner_;  // the owner holds its queries
};

class KNReachability : public NSObject {
  BOPBOP_CLASS(KNReachability, NSObject)

  // Takes the default-route probe from the service setting "reachabilityProbeAddress" when it
  // holds a dotted IPv4 address, then records the internet status as the previous one.
  KNReachability();
  ~KNReachability() override;
  static Ref<KNReachability> sharedReachability();

  int32_t internetConnectionStatus();
  // 0 for a URL without a host (hostName kept); else hostName = its host, address nil.
  int32_t internetConnectionStatusForURL(const Ref<NSURL>& url);
  int32_t remoteHostStatus();
  int32_t localWiFiConnectionStatus();
  bool isHostReachable(const Ref<NSString>& host);
  bool isNetworkAvailableFlags(ReachabilityFlags* flags);
  bool isAdHocWiFiNetworkAvailableFlags(ReachabilityFlags* flags);
  static bool isReachableWithoutRequiringConnection(ReachabilityFlags flags);
  Ref<ReachabilityTarget> reachabilityRefForHostName(const Ref<NSString>& host);
  Ref<ReachabilityTarget> reachabilityRefForAddress(const Ref<NSString>& address);
  static bool addressFromString(const Ref<NSString>& text, sockaddr_in* address);
  void stopListeningForReachabilityChanges();

  bool networkStatusNotificationsEnabled() const noexcept { return notificationsEnabled_; }
  void setNetworkStatusNotificationsEnabled(bool enabled) { notificationsEnabled_ = enabled; }
  const Ref<NSString>& hostName() const noexcept { return hostName_; }
  void setHostName(const Ref<NSString>& host) { hostName_ = host; }
  const Ref<NSString>& address() const noexcept { return address_; }
  void setAddress(const Ref<NSString>& address) { address_ = address; }
  const Ref<NSMutableDictionary>& reachabilityQueries() const noexcept { return queries_; }
  int32_t previousNetworkStatus() const noexcept { return previousNetworkStatus_; }
  void setPreviousNetworkStatus(int32_t status) { previousNetworkStatus_ = status; }

  // A scheduled target changed: posts the internet status with the one recorded before.
  void reachabilityChanged();

 private:
  enum class Kind { Name, Address };
  Ref<ReachabilityTarget> queryTarget(const Ref<NSString>& key, Kind kind);
  std::optional<ReachabilityFlags> flagsOf(const Ref<ReachabilityTarget>& target) const;
  int32_t statusOf(const Ref<ReachabilityTarget>& target);

  bool notificationsEnabled_ = false;
  Ref<NSString> hostName_;
  Ref<NSString> address_;
  Ref<NSMutableDictionary> queries_;
  int32_t previousNetworkStatus_ = 0;
};
