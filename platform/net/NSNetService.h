#pragma once
// Services advertised on the local network (DNS-SD): a browser reports each service of a type it
// finds; a service, asked to resolve, reports its addresses, port and TXT record. Where the
// answers come from is a discovery backend; without one installed a search finds nothing
// (tests install their own and report services themselves, nothing browses).
//
// Both report on the thread's run loop through delegates held weakly.

#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/NSObject.h"

class NSNetService;
class NSNetServiceBrowser;

class NSNetServiceDelegate {
 public:
  virtual ~NSNetServiceDelegate() = default;
  virtual void netServiceDidResolveAddress(NSNetService* service) = 0;
};

class NSNetServiceBrowserDelegate {
 public:
  virtual ~NSNetServiceBrowserDelegate() = default;
  virtual void netServiceBrowserDidFindServiceMoreComing(NSNetServiceBrowser* browser, NSNetService* service,
                                                         bool moreComing) = 0;
};

// Where browsing and resolving really happen.
class NetworkServiceDiscovery {
 public:
  virtual ~NetworkServiceDiscovery() = default;
  virtual void startSearch(NSNetServiceBrowser* browser, const std::string& type, const std::string& domain) = 0;
  virtual void stopSearch(NSNetServiceBrowser* browser) = 0;
  virtual void resolve(NSNetService* service) = 0;
  virtual void stopResolving(NSNetService* service) = 0;

  // Nil: nothing is ever found.
  static NetworkServiceDiscovery* installed();
  static void install(NetworkServiceDiscovery* discovery);
};

class NSNetService : public NSObject {
 public:
  NSNetService(std::string name, std::string type, std::string domain)
      : name_(std::move(name)), type_(std::move(type)), domain_(std::move(domain)) {}

  const std::string& name() const noexcept { return name_; }
  const std::string& type() const noexcept { return type_; }
  const std::string& domain() const noexcept { return domain_; }

  void setDelegate(const id& delegate) { delegate_ = delegate; }
  void resolve();
  void stop();

  // Filled by resolving: each address a sockaddr of its family (sockaddr_in, sockaddr_in6).
  const std::vector<sockaddr_storage>& addresses() const noexcept { return addresses_; }
  uint16_t port() const noexcept { return port_; }
  // TXT record entries: key → value bytes.
  const std::map<std::string, std::string>& TXTRecord() const noexcept { return txtRecord_; }

  // For the discovery backend: the answer, then the report to the delegate.
  void setResolved(std::vector<sockaddr_storage> addresses, uint16_t port, std::map<std::string, std::string> txt);
  void didResolve();

 private:
  std::string name_;
  std::string type_;
  std::string domain_;
  Weak<NSObject> delegate_;
  std::vector<sockaddr_storage> addresses_;
  uint16_t port_ = 0;
  std::map<std::string, std::string> txtRecord_;
};

class NSNetServiceBrowser : public NSObject {
 public:
  ~NSNetServiceBrowser() override;

  void setDelegate(const id& delegate) { delegate_ = delegate; }
  // An empty domain means the default domains.
  void searchForServicesOfTypeInDomain(const std::string& type, const std::string& domain);
  void stop();

  // For the discovery backend.
  void didFindService(const Ref<NSNetService>& service, bool moreComing);

 private:
  Weak<NSObject> delegate_;
  bool searching_ = false;
};
