#pragma once
// One IPv4 UDP socket whose datagrams are handled on the run loop it is scheduled on. Datagrams
// longer than kMaximumDatagram bytes are read and dropped unseen.

#include <netinet/in.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/FileDescriptorSource.h"
#include "platform/runtime/NSObject.h"

class UdpSocket : public NSObject {
 public:
  static constexpr size_t kMaximumDatagram = 2048;
  using Handler = std::function<void(std::string_view bytes, const sockaddr_in& sender)>;

  // Nil when the system gives no socket.
  static Ref<UdpSocket> create(Handler handler);
  ~UdpSocket() override;

  bool bindTo(const sockaddr_in& address);
  bool enableBroadcast();
  // The datagrams are handled in the common modes of the current run loop.
  void scheduleInCurrentRunLoop();
  // Errors are the caller's to ignore or not.
  bool sendTo(std::string_view bytes, const sockaddr_in& destination);
  int nativeSocket() const noexcept { return fd_; }
  // The bound port, 0 when unbound.
  uint16_t localPort() const;

 private:
  UdpSocket(int fd, Handler handler) : fd_(fd), handler_(std::move(handler)) {}
  void readPending();

  int fd_;
  Handler handler_;
  Ref<FileDescriptorSource> source_;
};

// Dotted IPv4 text and a port as a socket address; none for anything inet_pton refuses.
std::optional<sockaddr_in> ipv4SocketAddress(std::string_view dotted, uint16_t port);
// "a.b.c.d:port".
std::string socketAddressText(const sockaddr_in& address);
bool sameSocketAddress(const sockaddr_in& first, const sockaddr_in& second);
// Broadcast, multicast or the unspecified address: never a single peer.
bool isUnicastAddress(const in_addr& address);
// Loopback, or inside the subnet of one of the machine's IPv4 interfaces.
bool isLocalSubnetAddress(const in_addr& address);
