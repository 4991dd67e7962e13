/*
 * Forwards searches and resolves to one process-wide discovery backend and its answers to weakly
 * held delegates. For a service the backend calls setResolved() and then didResolve(); for a
 * browser it calls didFindService(), which counts only while a search runs.
 */
#include "platform/net/NSNetService.h"

namespace {

// Not owned: whoever installs a backend must keep it alive until another, or nil, is installed.
NetworkServiceDiscovery* installedDiscovery = nullptr;

}  // namespace

NetworkServiceDiscovery* NetworkServiceDiscovery::installed() { return installedDiscovery; }

void NetworkServiceDiscovery::install(NetworkServiceDiscovery* discovery) { installedDiscovery = discovery; }

void NSNetService::resolve() {
  if (NetworkServiceDiscovery* discovery = NetworkServiceDiscovery::installed()) discovery->resolve(this);
}

void NSNetService::stop() {
  if (NetworkServiceDiscovery* discovery = NetworkServiceDiscovery::installed()) discovery->stopResolving(this);
}

void NSNetService::setResolved(std::vector<sockaddr_storage> addresses, uint16_t port,
                               std::map<std::string, std::string> txt) {
  addresses_ = std::move(addresses);
  port_ = port;
  txtRecord_ = std::move(txt);
}

void NSNetService::didResolve() {
  // Keeps the service alive if the delegate drops the last other reference during the callback.
  Ref<NSNetService> self(this);
  if (auto* delegate = dynamic_cast<NSNetServiceDelegate*>(delegate_.lock().get())) {
    delegate->netServiceDidResolveAddress(this);
  }
}

NSNetServiceBrowser::~NSNetServiceBrowser() { stop(); }

void NSNetServiceBrowser::searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain) {
  NetworkServiceDiscovery* discovery = NetworkServiceDiscovery::installed();
  if (!discovery) return;
  // Set before the backend starts, because didFindService() drops a report made while this is
  // false, even one made from inside startSearch().
  searching_ = true;
  discovery->startSearch(this, type, domain);
}

void NSNetServiceBrowser::stop() {
  // A repeated stop, such as the destructor's after an explicit one, does not reach the backend
  // again.
  if (!searching_) return;
  searching_ = false;
  if (NetworkServiceDiscovery* discovery = NetworkServiceDiscovery::installed()) discovery->stopSearch(this);
}

void NSNetServiceBrowser::didFindService(const Ref<NSNetService>& service, bool moreComing) {
  if (!searching_ || !service) return;
  Ref<NSNetServiceBrowser> self(this);
  if (auto* delegate = dynamic_cast<NSNetServiceBrowserDelegate*>(delegate_.lock().get())) {
    delegate->netServiceBrowserDidFindServiceMoreComing(this, service.get(), moreComing);
  }
}
