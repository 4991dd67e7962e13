/*
 * Turns Avahi's browse and resolve callbacks, which run on the poll's own thread, into calls on
 * browsers and services made on the main thread. A request first makes sure the client runs, then
 * replaces any earlier request for the same object and registers a heap record that serves as the
 * callback's context until it is stopped. Once the poll runs, browsers and resolvers are created
 * and freed under its lock; the maps are not covered by that lock and are touched only by the
 * calling methods. Records hold weak references, so a browser or service that has died by delivery
 * is skipped.
 */
#include "platform/net/AvahiServiceDiscovery.h"

#include <netinet/in.h>

#include <cstring>

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSThreadPerformAdditions.h"
#include "platform/net/AvahiLibrary.h"

namespace {

// A found service with where it was seen, so that it can be resolved there.
class AvahiNetService : public NSNetService {
 public:
  AvahiNetService(std::string name, std::string type, std::string domain, AvahiIfIndex interface,
                  AvahiProtocol protocol)
      : NSNetService(std::move(name), std::move(type), std::move(domain)), interface(interface), protocol(protocol) {}
  AvahiIfIndex interface;
  AvahiProtocol protocol;
};

}  // namespace

// Avahi keeps a raw pointer to this record, so its address must not change: the map owns it
// through a unique_ptr, and moving that pointer leaves the record in place.
struct AvahiServiceDiscovery::Search {
  Weak<NSNetServiceBrowser> browser;
  AvahiServiceBrowser* handle = nullptr;
  std::set<std::string> reported;  // touched on the daemon thread only
};

struct AvahiServiceDiscovery::Resolution {
  // Callbacks receive nothing but their context, so the function table travels with it.
  const AvahiLibrary& avahi;
  Weak<NSNetService> service;
  AvahiServiceResolver* handle = nullptr;
};

namespace {

void onBrowse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol, AvahiBrowserEvent event,
              const char* name, const char* type, const char* domain, AvahiLookupResultFlags, void* context) {
  if (event != AVAHI_BROWSER_NEW || !name || !type || !domain) return;
  auto* search = static_cast<AvahiServiceDiscovery::Search*>(context);
  // Interface and protocol are left out on purpose: a service seen on two interfaces over IPv4 and
  // IPv6 causes four events but one report, and the first event decides where it will be resolved.
  std::string identity = std::string(name) + '\n' + type + '\n' + domain;
  if (!search->reported.insert(identity).second) return;
  // Copied out because the block may run after stopSearch has destroyed the record.
  Weak<NSNetServiceBrowser> browser = search->browser;
  auto service = makeRef<AvahiNetService>(name, type, domain, interface, protocol);
  NSThreadPerformAdditions::performBlockOnMainThread(
      [browser, service] {
        if (Ref<NSNetServiceBrowser> alive = browser.lock()) alive->didFindService(service, false);
      },
      false);
}

void onResolve(AvahiServiceResolver*, AvahiIfIndex, AvahiProtocol, AvahiResolverEvent event, const char*, const char*,
               const char*, const char*, const AvahiAddress* address, uint16_t port, AvahiStringList* txt,
               AvahiLookupResultFlags, void* context) {
  if (event != AVAHI_RESOLVER_FOUND || !address) return;
  // The element starts zeroed, so fields not set below, such as the IPv6 scope and flow
  // information, are 0.
  std::vector<sockaddr_storage> addresses(1);
  if (address->proto == AVAHI_PROTO_INET) {
    auto& v4 = reinterpret_cast<sockaddr_in&>(addresses[0]);
    v4.sin_family = AF_INET;
    // Avahi gives the port in host order but the address in network order, so only the port is
    // converted: 80 is stored as the bytes 0x00 0x50.
    v4.sin_port = htons(port);
    v4.sin_addr.s_addr = address->data.ipv4.address;
  } else {
    auto& v6 = reinterpret_cast<sockaddr_in6&>(addresses[0]);
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(port);
    std::memcpy(&v6.sin6_addr, address->data.ipv6.address, sizeof v6.sin6_addr);
  }
  auto* resolution = static_cast<AvahiServiceDiscovery::Resolution*>(context);
  const AvahiLibrary& avahi = resolution->avahi;
  std::map<std::string, std::string> record;
  for (AvahiStringList* entry = txt; entry; entry = avahi.avahi_string_list_get_next(entry)) {
    char* key = nullptr;
    char* value = nullptr;
    size_t size = 0;
    if (avahi.avahi_string_list_get_pair(entry, &key, &value, &size) != 0) continue;
    // The first of duplicate keys wins, as emplace does not overwrite: "a=1" then "a=2" leaves
    // "1". An entry without "=" has a null value and becomes an empty string; the explicit size
    // keeps zero bytes inside a value.
    record.emplace(key, value ? std::string(value, size) : std::string());
    // Avahi allocated both strings, so they go back through its own free, after the copies above
    // were made.
    avahi.avahi_free(key);
    avahi.avahi_free(value);
  }
  Weak<NSNetService> service = resolution->service;
  NSThreadPerformAdditions::performBlockOnMainThread(
      [service, addresses = std::move(addresses), port, record = std::move(record)]() mutable {
        Ref<NSNetService> alive = service.lock();
        if (!alive) return;
        // The data is stored before the announcement, so whoever reacts to didResolve finds it in
        // place.
        alive->setResolved(std::move(addresses), port, std::move(record));
        alive->didResolve();
      },
      false);
}

// The daemon coming and going needs nothing here: browsers and resolvers report what they find.
void onClientState(AvahiClient*, AvahiClientState, void*) {}

}  // namespace

void AvahiServiceDiscovery::installShared() {
  static AvahiServiceDiscovery* const shared = new AvahiServiceDiscovery;
  NetworkServiceDiscovery::install(shared);
}

AvahiServiceDiscovery::AvahiServiceDiscovery() = default;

// The thread is stopped first, so no callback can run and the frees need no lock. Browsers and
// resolvers go before the client they belong to, and the client before the poll that drives it.
// Without a poll nothing was ever created.
AvahiServiceDiscovery::~AvahiServiceDiscovery() {
  if (!poll_) return;
  avahi_->avahi_threaded_poll_stop(poll_);
  for (auto& [browser, search] : searches_) avahi_->avahi_service_browser_free(search->handle);
  for (auto& [service, resolution] : resolutions_) avahi_->avahi_service_resolver_free(resolution->handle);
  if (client_) avahi_->avahi_client_free(client_);
  avahi_->avahi_threaded_poll_free(poll_);
}

// Each step's result stays in a member, so a call after a failed client creation reuses the
// library and the poll.
bool AvahiServiceDiscovery::startClient() {
  if (client_) return true;
  if (!avahi_) avahi_ = AvahiLibrary::shared();
  if (!avahi_) return false;
  if (!poll_) poll_ = avahi_->avahi_threaded_poll_new();
  if (!poll_) return false;
  int error = 0;
  // With NO_FAIL the client is created even while no daemon runs, and connects when one appears.
  // The poll's thread has not started yet, so no lock is needed.
  client_ = avahi_->avahi_client_new(avahi_->avahi_threaded_poll_get(poll_), AVAHI_CLIENT_NO_FAIL, onClientState, nullptr, &error);
  if (!client_) {
    NSLog("Local network services cannot be browsed: %s", avahi_->avahi_strerror(error));
    return false;
  }
  return avahi_->avahi_threaded_poll_start(poll_) == 0;
}

void AvahiServiceDiscovery::startSearch(NSNetServiceBrowser* browser, const std::string& type,
                                        const std::string& domain) {
  if (!browser || !startClient()) return;
  // Replacing the map entry while an old search is still registered would destroy a record Avahi
  // points to. This takes the poll lock itself, so it must come before the lock below.
  stopSearch(browser);
  auto search = std::make_unique<Search>();
  search->browser = Ref<NSNetServiceBrowser>(browser);
  avahi_->avahi_threaded_poll_lock(poll_);
  search->handle = avahi_->avahi_service_browser_new(client_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, type.c_str(),
                                             domain.empty() ? nullptr : domain.c_str(), AvahiLookupFlags(0), onBrowse,
                                             search.get());
  avahi_->avahi_threaded_poll_unlock(poll_);
  // On failure the handle is null and the record is simply dropped.
  if (search->handle) searches_[browser] = std::move(search);
}

void AvahiServiceDiscovery::stopSearch(NSNetServiceBrowser* browser) {
  auto found = searches_.find(browser);
  // Returns before touching avahi_, so stopping is harmless before any search has loaded the
  // library.
  if (found == searches_.end()) return;
  avahi_->avahi_threaded_poll_lock(poll_);
  // Freed under the lock before the record is erased: afterwards no callback can arrive with a
  // pointer to it.
  avahi_->avahi_service_browser_free(found->second->handle);
  avahi_->avahi_threaded_poll_unlock(poll_);
  searches_.erase(found);
}

void AvahiServiceDiscovery::resolve(NSNetService* service) {
  // Only services found by this discovery carry an interface and protocol to resolve on; others
  // are ignored.
  auto* seen = dynamic_cast<AvahiNetService*>(service);
  if (!seen || !startClient()) return;
  stopResolving(service);
  auto resolution = std::make_unique<Resolution>(Resolution{*avahi_, Ref<NSNetService>(service)});
  avahi_->avahi_threaded_poll_lock(poll_);
  resolution->handle = avahi_->avahi_service_resolver_new(client_, seen->interface, seen->protocol, seen->name().c_str(),
                                                  seen->type().c_str(), seen->domain().c_str(), AVAHI_PROTO_INET,
                                                  AvahiLookupFlags(0), onResolve, resolution.get());
  avahi_->avahi_threaded_poll_unlock(poll_);
  if (resolution->handle) resolutions_[service] = std::move(resolution);
}

void AvahiServiceDiscovery::stopResolving(NSNetService* service) {
  auto found = resolutions_.find(service);
  if (found == resolutions_.end()) return;
  avahi_->avahi_threaded_poll_lock(poll_);
  // As in stopSearch, the resolver must be gone before its record is.
  avahi_->avahi_service_resolver_free(found->second->handle);
  avahi_->avahi_threaded_poll_unlock(poll_);
  resolutions_.erase(found);
}
