/*
 * Reduces the flags of a network target to one of three statuses. A host name or address is looked
 * up among the kept queries, or a target is made and stored for it; its flags are then read afresh
 * for each question. The queries share one table and point back to the object that owns them,
 * which hears their changes and posts the internet status. Notifications must be switched on
 * before a target is first asked for, because only the making of a query tries to schedule it.
 * Queries made earlier, including the default route's from the constructor, need an explicit
 * scheduleOnRunLoop call.
 */
#include "net/Networking/Additions/KNReachability.h"

#include <arpa/inet.h>

#include "net/Settings/ServiceSettings.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/runtime/ClassBuilder.h"

namespace {

// The address must already be in network byte order; callers convert it with htonl.
sockaddr_in ipv4Any(in_addr_t networkOrder) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = networkOrder;
  return address;
}

}  // namespace

// ---- KNReachabilityQuery

KNReachabilityQuery::KNReachabilityQuery(Ref<ReachabilityTarget> target, Ref<NSString> key, KNReachability* owner)
    : reachabilityRef_(std::move(target)), hostNameOrAddress_(std::move(key)), owner_(owner) {}

// The target may be held elsewhere and live on, so its callback is taken off before the query
// goes.
KNReachabilityQuery::~KNReachabilityQuery() { stopListening(); }

void KNReachabilityQuery::scheduleOnRunLoop(NSRunLoop* loop) {
  if (!owner_->networkStatusNotificationsEnabled() || !loop || isScheduledOnRunLoop(loop)) return;
  if (startListeningForReachabilityChangesOnRunLoop(reachabilityRef_, loop)) runLoops_.push_back(loop);
}

bool KNReachabilityQuery::isScheduledOnRunLoop(NSRunLoop* loop) const {
  for (NSRunLoop* each : runLoops_) {
    if (each == loop) return true;
  }
  return false;
}

NSRunLoop* KNReachabilityQuery::startListeningForReachabilityChangesOnRunLoop(const Ref<ReachabilityTarget>& target,
                                                                             NSRunLoop* loop) {
  if (!target || !loop) return nullptr;
  KNReachability* owner = owner_;
  // The callback is in place before scheduling, so no change can arrive without a receiver. It
  // holds a plain pointer to the owner and does not keep it alive.
  target->setCallback([owner] { owner->reachabilityChanged(); });
  return target->scheduleWithRunLoop(loop) ? loop : nullptr;
}

void KNReachabilityQuery::stopListening() {
  if (reachabilityRef_) {
    // Leaves every recorded loop first and then drops the callback. A second call finds the list
    // empty and does nothing, so both an explicit stop and the destructor may run it.
    for (NSRunLoop* loop : runLoops_) reachabilityRef_->unscheduleFromRunLoop(loop);
    if (!runLoops_.empty()) reachabilityRef_->setCallback(nullptr);
  }
  runLoops_.clear();
}

// ---- KNReachability

KNReachability::KNReachability() : queries_(NSMutableDictionary::dictionary()) {
  // The probe is set before the first status is read below, as that read already asks for the
  // default route. inet_pton gives 1 only for a full dotted address; other text leaves the probe
  // as it was.
  if (Ref<NSString> probe = ServiceSettings::stringForKey("reachabilityProbeAddress")) {
    in_addr address{};
    if (inet_pton(AF_INET, probe->UTF8String(), &address) == 1) ReachabilityTarget::setDefaultRouteProbe(address);
  }
  previousNetworkStatus_ = internetConnectionStatus();
}

// A query held by someone else can outlive this object, and its callback would then point at freed
// memory.
KNReachability::~KNReachability() { stopListeningForReachabilityChanges(); }

Ref<KNReachability> KNReachability::sharedReachability() {
  static Ref<KNReachability> shared = makeRef<KNReachability>();
  return shared;
}

bool KNReachability::isReachableWithoutRequiringConnection(ReachabilityFlags flags) {
  if (!(flags & kReachabilityFlagsReachable)) return false;
  // The carrier flag outweighs the need for a connection: reachable + connection required is
  // false, but with the WWAN flag added it is true.
  return (flags & kReachabilityFlagsIsWWAN) || !(flags & kReachabilityFlagsConnectionRequired);
}

bool KNReachability::addressFromString(const Ref<NSString>& text, sockaddr_in* address) {
  if (!text || text->length() == 0 || !address) return false;
  *address = sockaddr_in{};
  address->sin_family = AF_INET;
  // inet_aton also takes short forms: "10.1" is read as 10.0.0.1. It gives nonzero on success,
  // unlike calls that return 0.
  return inet_aton(text->UTF8String(), &address->sin_addr) != 0;
}

Ref<ReachabilityTarget> KNReachability::queryTarget(const Ref<NSString>& key, Kind kind) {
  if (!key || key->length() == 0) return nullptr;
  // Names and addresses share one table, and the kind is not looked at here: a key already stored
  // returns its target whichever way it was first made.
  if (auto existing = castRef<KNReachabilityQuery>(queries_->objectForKey(key->utf8()));
      existing && existing->reachabilityRef()) {
    return existing->reachabilityRef();
  }
  Ref<ReachabilityTarget> target;
  if (kind == Kind::Name) {
    target = ReachabilityTarget::withName(key->utf8());
    if (!target) NSLog("Failed to create SCNetworkReachabilityRef for host: %@", key);
  } else if (key->utf8() == kDefaultRouteKey) {
    target = ReachabilityTarget::withAddress(ipv4Any(htonl(INADDR_ANY)));
  } else if (key->utf8() == kLinkLocalAddressKey) {
    target = ReachabilityTarget::withAddress(ipv4Any(htonl(0xA9FE0000)));
  } else {
    sockaddr_in parsed{};
    if (!addressFromString(key, &parsed)) {
      NSLog("Failed to convert an IP address string to a sockaddr_in: %@", key);
      return nullptr;
    }
    target = ReachabilityTarget::withAddress(parsed);
    if (!target) NSLog("Failed to create SCNetworkReachabilityRef for address: %@", key);
  }
  // Failures are not stored, so the next request for the same key tries again.
  if (!target) return nullptr;
  auto query = makeRef<KNReachabilityQuery>(target, key, this);
  queries_->setObjectForKey(query, key->utf8());
  // Uses the run loop of the calling thread, so the thread that first asks for a target decides
  // where its changes are heard.
  query->scheduleOnRunLoop(NSRunLoop::currentRunLoop().get());
  return target;
}

Ref<ReachabilityTarget> KNReachability::reachabilityRefForHostName(const Ref<NSString>& host) {
  return queryTarget(host, Kind::Name);
}

Ref<ReachabilityTarget> KNReachability::reachabilityRefForAddress(const Ref<NSString>& address) {
  return queryTarget(address, Kind::Address);
}

std::optional<ReachabilityFlags> KNReachability::flagsOf(const Ref<ReachabilityTarget>& target) const {
  return target ? target->flags() : std::nullopt;
}

bool KNReachability::isNetworkAvailableFlags(ReachabilityFlags* flags) {
  std::optional<ReachabilityFlags> found = flagsOf(reachabilityRefForAddress(NSString::stringWithUTF8String(kDefaultRouteKey)));
  // The flags are handed out whenever they could be read, even if the answer is false; otherwise
  // the caller's value stays untouched.
  if (found && flags) *flags = *found;
  return found && isReachableWithoutRequiringConnection(*found);
}

bool KNReachability::isAdHocWiFiNetworkAvailableFlags(ReachabilityFlags* flags) {
  std::optional<ReachabilityFlags> found =
      flagsOf(reachabilityRefForAddress(NSString::stringWithUTF8String(kLinkLocalAddressKey)));
  if (found && flags) *flags = *found;
  return found && isReachableWithoutRequiringConnection(*found);
}

// Of the flags that pass, transient means carrier data and the rest count as Wi-Fi. Reachable
// gives 2, reachable + transient 1, reachable + direct 0. The WWAN flag does not choose the
// status: reachable + WWAN without transient still gives 2.
int32_t KNReachability::internetConnectionStatus() {
  ReachabilityFlags flags = 0;
  if (!isNetworkAvailableFlags(&flags)) return KNNotReachable;
  if (flags & kReachabilityFlagsIsDirect) return KNNotReachable;  // an ad hoc network only
  if (flags & kReachabilityFlagsTransientConnection) return KNReachableViaCarrierDataNetwork;
  return KNReachableViaWiFiNetwork;
}

int32_t KNReachability::internetConnectionStatusForURL(const Ref<NSURL>& url) {
  Ref<NSString> host = url ? url->host() : nullptr;
  if (!host || host->length() == 0) return KNNotReachable;
  // The host stays set after the call, so a later remoteHostStatus() asks about it too.
  hostName_ = host;
  address_ = nullptr;
  return remoteHostStatus();
}

// Has no test for a direct route, unlike the internet status: a host on the local network is still
// reached, so reachable + direct gives 2 here.
int32_t KNReachability::statusOf(const Ref<ReachabilityTarget>& target) {
  std::optional<ReachabilityFlags> flags = flagsOf(target);
  if (!flags || !isReachableWithoutRequiringConnection(*flags)) return KNNotReachable;
  return (*flags & kReachabilityFlagsTransientConnection) ? KNReachableViaCarrierDataNetwork
                                                          : KNReachableViaWiFiNetwork;
}

int32_t KNReachability::remoteHostStatus() {
  // The host name wins when both are set; the address is used only while the name is nil.
  if (hostName_) return statusOf(reachabilityRefForHostName(hostName_));
  if (address_) return statusOf(reachabilityRefForAddress(address_));
  NSLog("No hostName or address specified. Cannot determine reachability.");
  return KNNotReachable;
}

int32_t KNReachability::localWiFiConnectionStatus() {
  ReachabilityFlags flags = 0;
  // The direct flag is required here, whereas the internet status rejects it. Transient is not
  // looked at, so the answer is 2 or 0.
  if (isAdHocWiFiNetworkAvailableFlags(&flags) && (flags & kReachabilityFlagsIsDirect)) {
    return KNReachableViaWiFiNetwork;
  }
  return KNNotReachable;
}

bool KNReachability::isHostReachable(const Ref<NSString>& host) {
  if (!host || host->length() == 0) return false;
  // Makes a target for this one question: it is not stored, never scheduled, and leaves the host
  // name alone.
  Ref<ReachabilityTarget> target = ReachabilityTarget::withName(host->utf8());
  std::optional<ReachabilityFlags> flags = flagsOf(target);
  return flags && isReachableWithoutRequiringConnection(*flags);
}

void KNReachability::stopListeningForReachabilityChanges() {
  if (!queries_) return;
  // The queries stay in the table and keep serving status questions, but a later lookup does not
  // schedule them again.
  for (const auto& [key, query] : *queries_) {
    if (auto* each = dynamic_cast<KNReachabilityQuery*>(query.get())) each->stopListening();
  }
}

void KNReachability::reachabilityChanged() {
  // An observer may release the last other reference during the post; this one keeps the object
  // alive for the write at the end.
  Ref<KNReachability> self(this);
  const int32_t current = internetConnectionStatus();
  NSNotificationCenter::defaultCenter()->postNotificationNameObjectUserInfo(
      KNReachabilityChangedNotification, self,
      NSDictionary::dictionaryWithEntries({{KNReachabilityPreviousStatusKey, NSNumber::numberWithInt(previousNetworkStatus_)},
                                           {KNReachabilityCurrentStatusKey, NSNumber::numberWithInt(current)}}));
  // Stored only after the post, so an observer that reads previousNetworkStatus() meanwhile still
  // sees the old value. The post is made even when both statuses are equal.
  previousNetworkStatus_ = current;
}

BOPBOP_REGISTER(KNReachability) {
  cls.classMethod<&KNReachability::sharedReachability>("sharedReachability");
  cls.method<&KNReachability::internetConnectionStatus>("internetConnectionStatus");
  cls.method<&KNReachability::internetConnectionStatusForURL>("internetConnectionStatusForURL:");
  cls.method<&KNReachability::remoteHostStatus>("remoteHostStatus");
  cls.method<&KNReachability::localWiFiConnectionStatus>("localWiFiConnectionStatus");
}
