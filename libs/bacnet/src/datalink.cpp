/*
 * Parses and formats socket addresses held in a sockaddr_storage, and wraps a UDP IPv4 socket for
 * BACnet/IP. open binds the socket, allows broadcast, and sets a 100 ms receive timeout, so
 * receive returns an empty optional instead of blocking. BipDatalink owns its descriptor and can
 * only be moved. send_npdu wraps the NPDU in an Original-Unicast or Original-Broadcast BVLC before
 * sendto. Errors come back as strerror text.
 */
#include "bacnet/datalink.hpp"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "bacnet/bvlc.hpp"

namespace bacnet {
namespace {

// Builds the error text from errno's strerror message.
std::string io_error(int err) { return "I/O error: " + std::string(std::strerror(err)); }

// Accepts one to five decimal digits. The 32-bit accumulator cannot overflow on five digits, so
// "70000" reaches the range check and fails.
tv::Expected<std::uint16_t, std::string> parse_port(std::string_view s) {
  if (s.empty() || s.size() > 5) return tv::unexpected(std::string("invalid socket address syntax"));
  std::uint32_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return tv::unexpected(std::string("invalid socket address syntax"));
    v = v * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (v > 65535) return tv::unexpected(std::string("invalid socket address syntax"));
  return static_cast<std::uint16_t>(v);
}

}  // namespace

tv::Expected<Endpoint, std::string> Endpoint::parse(std::string_view text) {
  const std::string bad = "invalid socket address syntax";
  Endpoint e;
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    // The ']' must be followed by ':', so "[::1]" fails. "[::1]:" passes here, but parse_port
    // rejects the empty port.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return tv::unexpected(bad);
    const std::string host(text.substr(1, close - 1));
    auto port = parse_port(text.substr(close + 2));
    if (!port) return tv::unexpected(port.error());
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(*port);
    if (inet_pton(AF_INET6, host.c_str(), &a.sin6_addr) != 1) return tv::unexpected(bad);
    // `length` records which sockaddr size sendto must be given for this family.
    std::memcpy(&e.storage, &a, sizeof a);
    e.length = sizeof a;
    return e;
  }
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return tv::unexpected(bad);
  const std::string host(text.substr(0, colon));
  auto port = parse_port(text.substr(colon + 1));
  if (!port) return tv::unexpected(port.error());
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(*port);
  // inet_pton accepts only the dotted-decimal form with four parts, no host names.
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return tv::unexpected(bad);
  std::memcpy(&e.storage, &a, sizeof a);
  e.length = sizeof a;
  return e;
}

// Takes the address in host order: 0xC0A80001 is 192.168.0.1.
Endpoint Endpoint::ipv4(std::uint32_t host_order_address, std::uint16_t port) {
  Endpoint e;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(host_order_address);
  std::memcpy(&e.storage, &a, sizeof a);
  e.length = sizeof a;
  return e;
}

// Brackets IPv6 so its colons are not read as the port separator. Families other than IPv4 and
// IPv6 print "?".
std::string Endpoint::to_string() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    sockaddr_in a{};
    std::memcpy(&a, &storage, sizeof a);
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
    return std::string(buf) + ":" + std::to_string(ntohs(a.sin_port));
  }
  if (storage.ss_family == AF_INET6) {
    sockaddr_in6 a{};
    std::memcpy(&a, &storage, sizeof a);
    inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
    return "[" + std::string(buf) + "]:" + std::to_string(ntohs(a.sin6_port));
  }
  return "?";
}

std::uint16_t Endpoint::port() const {
  if (storage.ss_family == AF_INET) {
    sockaddr_in a{};
    std::memcpy(&a, &storage, sizeof a);
    return ntohs(a.sin_port);
  }
  if (storage.ss_family == AF_INET6) {
    sockaddr_in6 a{};
    std::memcpy(&a, &storage, sizeof a);
    return ntohs(a.sin6_port);
  }
  return 0;
}

// Compares only port and address, plus flowinfo and scope id for IPv6, so padding bytes never
// matter. Endpoints of different families are never equal.
bool operator==(const Endpoint& x, const Endpoint& y) {
  if (x.storage.ss_family != y.storage.ss_family) return false;
  if (x.storage.ss_family == AF_INET) {
    sockaddr_in a{}, b{};
    std::memcpy(&a, &x.storage, sizeof a);
    std::memcpy(&b, &y.storage, sizeof b);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  if (x.storage.ss_family == AF_INET6) {
    sockaddr_in6 a{}, b{};
    std::memcpy(&a, &x.storage, sizeof a);
    std::memcpy(&b, &y.storage, sizeof b);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0 &&
           a.sin6_flowinfo == b.sin6_flowinfo && a.sin6_scope_id == b.sin6_scope_id;
  }
  return false;
}

// The address must be IPv4 dotted text; anything else gives the EINVAL message before a socket is
// made.
tv::Expected<BipDatalink, std::string> BipDatalink::open(std::string_view address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  const std::string host(address);
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return tv::unexpected(io_error(EINVAL));
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return tv::unexpected(io_error(errno));
  // Building the owner before bind and setsockopt means every failure below closes fd through the
  // destructor.
  BipDatalink link(fd);  // closes the socket on every early return below
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return tv::unexpected(io_error(errno));
  const int on = 1;
  if (::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return tv::unexpected(io_error(errno));
  timeval tv{};
  // 100 ms timeout; when it expires recvfrom fails with EAGAIN or EWOULDBLOCK, which receive maps
  // to "nothing yet".
  tv.tv_usec = 100'000;
  if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return tv::unexpected(io_error(errno));
  return link;
}

// The moved-from object holds -1, so its destructor closes nothing.
BipDatalink::BipDatalink(BipDatalink&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

BipDatalink& BipDatalink::operator=(BipDatalink&& other) noexcept {
  if (this != &other) {
    // Releases this object's own socket before taking the other's, so no descriptor leaks.
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

BipDatalink::~BipDatalink() {
  if (fd_ >= 0) ::close(fd_);
}

// Any negative sendto result becomes the errno text; the byte count returned is not checked.
tv::Expected<void, std::string> BipDatalink::send_raw(const Endpoint& to, ByteSpan datagram) {
  const ssize_t n = ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to.storage),
                             to.length);
  if (n < 0) return tv::unexpected(io_error(errno));
  return {};
}

tv::Expected<void, std::string> BipDatalink::send_npdu(const Endpoint& to, ByteSpan npdu, bool broadcast) {
  auto frame = encode_bvlc(broadcast ? BvlcFunction::OriginalBroadcastNpdu : BvlcFunction::OriginalUnicastNpdu, npdu);
  if (!frame) return tv::unexpected(frame.error().message);
  return send_raw(to, *frame);
}

tv::Expected<void, std::string> BipDatalink::register_foreign_device(const Endpoint& bbmd, std::uint16_t ttl) {
  return send_raw(bbmd, encode_register_foreign_device(ttl));
}

// Timeout, would-block and interrupted calls give an empty optional rather than an error, so a
// caller can poll in a loop. On success r.size is the number of bytes written into `buffer`.
tv::Expected<std::optional<Received>, std::string> BipDatalink::receive(std::span<std::uint8_t> buffer) {
  Received r;
  // In/out argument: recvfrom stores the peer address size back into len, which becomes
  // from.length.
  socklen_t len = sizeof r.from.storage;
  const ssize_t n =
      ::recvfrom(fd_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&r.from.storage), &len);
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return std::optional<Received>{};
    return tv::unexpected(io_error(errno));
  }
  r.from.length = len;
  r.size = static_cast<std::size_t>(n);
  return std::optional<Received>{r};
}

// Reads the bound port from the socket, so binding port 0 reveals the port the system chose.
// Returns 0 if getsockname fails.
std::uint16_t BipDatalink::local_port() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

}  // namespace bacnet
