// The local song server: found by browsing, resolved to its first IPv4 address, offered to the
// player in an alert; accepted, it takes every later call of the connection.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>

#include "net/Networking/BBHConnection.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSString.h"
#include "platform/foundation/NSURL.h"
#include "platform/net/UdpSocket.h"

namespace {

// The cancel button has index 0 and the other buttons follow from 1, so "Connect", the sole other
// button, is 1.
constexpr NSInteger kConnectButtonIndex = 1;

// The first IPv4 address of the service, if it is on this machine or a network it is attached to:
// a "local" server elsewhere is not one.
std::optional<in_addr> firstLocalIPv4Address(const NSNetService& service) {
  // The first IPv4 entry decides. IPv6 entries are passed over, but a non-local IPv4 entry ends
  // the search even when a local one follows it. An empty or all-IPv6 list also gives nullopt.
  for (const sockaddr_storage& each : service.addresses()) {
    if (each.ss_family != AF_INET) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in&>(each).sin_addr;
    if (!isLocalSubnetAddress(address)) return std::nullopt;
    return address;
  }
  return std::nullopt;
}

void showAlert(const id& delegate, const char* title, const char* message, const char* cancel,
               std::vector<std::string> others) {
  auto alert = makeRef<UIAlertView>(title, message, delegate, std::optional<std::string>(cancel), std::move(others));
  // alertViewClickedButtonAtIndex ignores alerts with another tag, so this value and its check
  // must stay the same.
  alert->setTag(0);
  alert->show();
}

}  // namespace

void BBHConnection::startBrowsing() {
  gafferBrowser_ = makeRef<NSNetServiceBrowser>();
  gafferBrowser_->setDelegate(id(this));
  gafferBrowser_->searchForServicesOfTypeInDomain("_gaffer._tcp", "");
}

void BBHConnection::netServiceBrowserDidFindServiceMoreComing(NSNetServiceBrowser*, NSNetService* service, bool) {
  // The service has to be listed in resolving_ and have its delegate before resolve(), which can
  // answer before it returns: an answer from an unlisted service is dropped.
  Ref<NSNetService> found(service);
  resolving_.push_back(found);
  found->setDelegate(id(this));
  found->resolve();
}

void BBHConnection::netServiceDidResolveAddress(NSNetService* service) {
  // Holds the service to the end of the method, because the erase gives up the reference in
  // resolving_.
  Ref<NSNetService> resolved(service);
  auto held = std::find(resolving_.begin(), resolving_.end(), resolved);
  if (held == resolving_.end()) return;
  std::optional<in_addr> address = firstLocalIPv4Address(*service);
  if (!address) {
    resolving_.erase(held);
    return;
  }
  char text[INET_ADDRSTRLEN] = {};
  inet_ntop(AF_INET, &*address, text, sizeof text);
  gafferIPAddress_ = NSString::stringWithUTF8String(text);
  gafferPortString_ = NSString::stringWithUTF8String(std::to_string(service->port()));

  // The key is matched exactly as spelled here and the value must be "YES". A missing key or a
  // "NO" leads to the incompatible alert.
  auto support = service->TXTRecord().find("isotopeSuppport");
  Ref<NSString> value = support == service->TXTRecord().end() ? nullptr : NSString::stringWithUTF8String(support->second);
  if (value && value->utf8() == "YES") {
    showAlert(id(this), "Connect To Gaffer?",
              "Bop Bop Gaffer is running on your local network. Would you like to connect to it? All songs will be "
              "downloaded from Gaffer rather than the Vornell servers.",
              "Ignore", {"Connect"});
  } else {
    showAlert(id(this), "Incompatible Gaffer",
              "The version of Bop Bop Gaffer running on your local network does not support Bop Bop Isotope.",
              "Bummer", {});
  }
  service->stop();
  resolving_.erase(held);
}

void BBHConnection::alertViewClickedButtonAtIndex(UIAlertView* alertView, NSInteger buttonIndex) {
  if (!alertView || alertView->tag() != 0) return;
  // The incompatible alert has only button 0, so pressing it never passes this test.
  if (buttonIndex == kConnectButtonIndex && gafferIPAddress_ && gafferPortString_) {
    Ref<NSURL> url = NSURL::URLWithString(
        NSString::stringWithFormat("http://%@:%@/v2.0/index.php", gafferIPAddress_, gafferPortString_)->utf8());
    if (url) {
      // The endpoint and the flag change before the notification goes out, so its observers
      // already see the new state.
      acceptLocalSongServer(url);
      connectedToGaffer_ = true;
      NSNotificationCenter::defaultCenter()->postNotificationNameObject(kDidConnectToGafferNotification, nullptr);
    }
  }
  // Cleared whichever button was pressed, so a repeated click finds nothing to connect to.
  gafferIPAddress_ = nullptr;
  gafferPortString_ = nullptr;
}
