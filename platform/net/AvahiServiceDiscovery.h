#pragma once
// Service discovery on the local network through the Avahi daemon. Its own thread talks to the
// daemon; finds and resolutions reach the browsers and services on the main run loop. A service
// seen on several interfaces or protocols is reported once per search, and resolving asks for its
// IPv4 address. Without a daemon (or the Avahi client library) nothing is ever found. The application installs one at launch;
// tests never do.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/net/NSNetService.h"

struct AvahiClient;
struct AvahiLibrary;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
struct AvahiThreadedPoll;

class AvahiServiceDiscovery : public NetworkServiceDiscovery {
 public:
  AvahiServiceDiscovery();
  // Installs the process's one discovery through the daemon (never destroyed).
  static void installShared();
  ~AvahiServiceDiscovery() override;
  AvahiServiceDiscovery(const AvahiServiceDiscovery&) = delete;
  AvahiServiceDiscovery& operator=(const AvahiServiceDiscovery&) = delete;

  void startSearch(NSNetServiceBrowser* browser, const std::string& type, const std::string& domain) override;
  void stopSearch(NSNetServiceBrowser* browser) override;
  void resolve(NSNetService* service) override;
  void stopResolving(NSNetService* service) override;

  struct Search;
  struct Resolution;

 private:
  bool startClient();

  const AvahiLibrary* avahi_ = nullptr;  // loaded by the first search or resolution
  AvahiThreadedPoll* poll_ = nullptr;
  AvahiClient* client_ = nullptr;
  std::map<NSNetServiceBrowser*, std::unique_ptr<Search>> searches_;
  std::map<NSNetService*, std::unique_ptr<Resolution>> resolutions_;
};
