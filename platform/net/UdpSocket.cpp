/*
 * Owns one nonblocking IPv4 datagram descriptor and moves bytes between it and a handler. Once
 * scheduled, a readable descriptor wakes the run loop source, which drains the queue and hands
 * each accepted datagram to the handler on that loop. Binding, sending and the port query go
 * straight to the descriptor and need no run loop. The free functions convert and classify
 * addresses, which sockaddr_in holds in network byte order.
 */
#include "platform/net/UdpSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/foundation/NSRunLoop.h"

Ref<UdpSocket> UdpSocket::create(Handler handler) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  return Ref<UdpSocket>(new UdpSocket(fd, std::move(handler)));
}

// The source is invalidated before the descriptor is closed, because the system may give the same
// number to the next file opened.
UdpSocket::~UdpSocket() {
  if (source_) source_->invalidate();
  ::close(fd_);
}

bool UdpSocket::bindTo(const sockaddr_in& address) {
  return ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

bool UdpSocket::enableBroadcast() {
  const int on = 1;
  return ::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

void UdpSocket::scheduleInCurrentRunLoop() {
  // A second call changes nothing, even from another thread: the socket stays with the run loop
  // that scheduled it first.
  if (source_) return;
  // The source holds the socket only weakly: the socket's owner decides when it goes.
  Weak<UdpSocket> weak(this);
  source_ = makeRef<FileDescriptorSource>(fd_, FileDescriptorSource::kReadable, [weak](FileDescriptorSource*, unsigned) {
    if (Ref<UdpSocket> socket = weak.lock()) socket->readPending();
  });
  NSRunLoop::currentRunLoop()->addSourceForMode(source_, NSRunLoopCommonModes);
}

// True when the system took the whole datagram. The socket is nonblocking, so a full send buffer
// gives false instead of a wait.
bool UdpSocket::sendTo(std::string_view bytes, const sockaddr_in& destination) {
  return ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&destination),
                  sizeof destination) == static_cast<ssize_t>(bytes.size());
}

// After a bind to port 0 this is how to learn which port the system chose.
uint16_t UdpSocket::localPort() const {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

void UdpSocket::readPending() {
  char buffer[kMaximumDatagram + 1];
  // A handler may drop the last reference to this socket: keep it until the reading is done.
  Ref<UdpSocket> keep(this);
  for (;;) {
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    // MSG_TRUNC makes the count the datagram's real length, not the bytes copied: 3000 bytes sent
    // give 3000, with 2049 in the buffer.
    const ssize_t count = ::recvfrom(fd_, buffer, sizeof buffer, MSG_TRUNC, reinterpret_cast<sockaddr*>(&sender), &length);
    // An empty queue ends the pass here, and so does any other error. A count of 0 is an empty
    // datagram and goes on to the handler.
    if (count < 0) return;
    // This check must precede the string_view below, which would otherwise reach past the buffer
    // for a truncated datagram.
    if (sender.sin_family != AF_INET || static_cast<size_t>(count) > kMaximumDatagram) continue;
    if (handler_) handler_(std::string_view(buffer, static_cast<size_t>(count)), sender);
    if (!source_ || !source_->isValid()) return;
  }
}

std::optional<sockaddr_in> ipv4SocketAddress(std::string_view dotted, uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  // inet_pton needs terminated text, which a string_view does not promise, hence the copy.
  if (::inet_pton(AF_INET, std::string(dotted).c_str(), &address.sin_addr) != 1) return std::nullopt;
  return address;
}

std::string socketAddressText(const sockaddr_in& address) {
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
  return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

bool sameSocketAddress(const sockaddr_in& first, const sockaddr_in& second) {
  return first.sin_addr.s_addr == second.sin_addr.s_addr && first.sin_port == second.sin_port;
}

bool isUnicastAddress(const in_addr& address) {
  // INADDR_BROADCAST and IN_MULTICAST work on host order, so the address is swapped first.
  const uint32_t host = ntohl(address.s_addr);
  return host != INADDR_ANY && host != INADDR_BROADCAST && !IN_MULTICAST(host);
}

bool isLocalSubnetAddress(const in_addr& address) {
  const uint32_t host = ntohl(address.s_addr);
  if ((host >> 24) == 127) return true;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return false;
  bool local = false;
  for (ifaddrs* entry = interfaces; entry && !local; entry = entry->ifa_next) {
    // Interfaces may come without an address or netmask, and the casts below hold for AF_INET
    // entries only.
    if (!entry->ifa_addr || !entry->ifa_netmask || entry->ifa_addr->sa_family != AF_INET) continue;
    const uint32_t own = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
    const uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
    local = (own & mask) == (host & mask);
  }
  ::freeifaddrs(interfaces);
  return local;
}
