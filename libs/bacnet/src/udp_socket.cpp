/*
 * Wraps a POSIX UDP socket for BACnet/IP: creation and binding, socket options, and sending and
 * receiving with EINTR retried. A receive timeout or a datagram too large for the buffer comes
 * back as an empty optional rather than an error, and only other OS failures become error texts
 * via os_error_text. The descriptor is held in fd_, and moves transfer it along with the recorded
 * receive timeout.
 */
#include "bacnet/udp_socket.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <climits>
#include <system_error>
#include <utility>

namespace bacnet {

std::string os_error_text(int error_number) {
  // Combines the OS message for the number with the number itself, so every error text names its
  // errno.
  return std::system_category().message(error_number) + " (os error " + std::to_string(error_number) + ")";
}

namespace {

// Reads errno, so it must be called right after the failing call, before anything else can change
// it.
tv::TextResult<void> last_error() { return tv::unexpected(os_error_text(errno)); }

}  // namespace

tv::TextResult<UdpSocket> UdpSocket::bind(const Endpoint& local) {
  // The address family comes from the endpoint, so one call serves IPv4 and IPv6; SOCK_CLOEXEC
  // keeps the descriptor out of child processes.
  const int fd = ::socket(local.storage.ss_family, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return tv::unexpected(os_error_text(errno));
  UdpSocket s(fd);  // closes the socket on the early return below
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local.storage), local.length) != 0)
    return tv::unexpected(os_error_text(errno));
  return s;
}

tv::TextResult<UdpSocket> UdpSocket::bind_any_ipv4(std::uint16_t port) {
  return bind(Endpoint::ipv4(INADDR_ANY, port));
}

// If the wanted port cannot be bound, falls back to port 0 so the OS picks a free one; a failed
// port 0 is returned at once, and a failed fallback returns the fallback's error.
tv::TextResult<UdpSocket> UdpSocket::bind_any_ipv4_or_ephemeral(std::uint16_t port) {
  auto wanted = bind_any_ipv4(port);
  if (wanted || port == 0) return wanted;
  return bind_any_ipv4(0);
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept
    : fd_(std::move(other.fd_)), receive_timeout_(std::exchange(other.receive_timeout_, std::nullopt)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
  if (this != &other) {
    fd_ = std::move(other.fd_);
    receive_timeout_ = std::exchange(other.receive_timeout_, std::nullopt);
  }
  return *this;
}

UdpSocket::~UdpSocket() = default;

tv::TextResult<void> UdpSocket::set_broadcast(bool enabled) {
  const int on = enabled ? 1 : 0;
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) return last_error();
  return {};
}

tv::TextResult<void> UdpSocket::set_receive_timeout(std::chrono::milliseconds timeout) {
  // Negative timeouts clamp to 0; 1500 ms becomes tv_sec 1 and tv_usec 500000.
  const auto ms = timeout.count() < 0 ? 0 : timeout.count();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ms / 1000);
  tv.tv_usec = static_cast<suseconds_t>((ms % 1000) * 1000);
  if (ms == 0) tv.tv_usec = 1;  // zero would mean "block forever"
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) != 0) return last_error();
  // The stored value is the clamped milliseconds, so 0 is recorded although 1 microsecond was set.
  receive_timeout_ = std::chrono::milliseconds(ms);
  return {};
}

tv::TextResult<void> UdpSocket::set_receive_buffer(std::size_t bytes) {
  // Sizes above INT_MAX clamp to INT_MAX, since the option takes an int.
  const int size = bytes > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes);
  // SO_RCVBUFFORCE passes net.core.rmem_max but needs CAP_NET_ADMIN; without it, SO_RCVBUF
  // grants what the limit allows.
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) == 0) return {};
  // Only a failure of the plain SO_RCVBUF call is reported.
  if (::setsockopt(fd_.get(), SOL_SOCKET, SO_RCVBUF, &size, sizeof size) != 0) return last_error();
  return {};
}

tv::TextResult<void> UdpSocket::send_to(const Endpoint& to, ByteSpan datagram) {
  while (true) {
    const auto n = ::sendto(fd_.get(), datagram.data(), datagram.size(), 0,
                            reinterpret_cast<const sockaddr*>(&to.storage), to.length);
    // Any non-negative count is taken as sent; EINTR retries the call and every other error is
    // returned.
    if (n >= 0) return {};
    if (errno != EINTR) return last_error();
  }
}

tv::TextResult<std::optional<Received>> UdpSocket::receive(std::span<std::uint8_t> buffer) {
  while (true) {
    Received r;
    // len is reset on each attempt because recvfrom overwrites it.
    socklen_t len = sizeof r.from.storage;
    // MSG_TRUNC: the datagram's own length, so that one cut to the buffer is known as such.
    const auto n = ::recvfrom(fd_.get(), buffer.data(), buffer.size(), MSG_TRUNC,
                              reinterpret_cast<sockaddr*>(&r.from.storage), &len);
    if (n >= 0) {
      // A datagram longer than the buffer is dropped and reported as no datagram, the same result
      // a timeout gives.
      if (static_cast<std::size_t>(n) > buffer.size()) return std::optional<Received>();
      r.size = static_cast<std::size_t>(n);
      r.from.length = len;
      return std::optional<Received>(std::move(r));
    }
    // With SO_RCVTIMEO set, an expired wait fails with EAGAIN or EWOULDBLOCK, which maps to an
    // empty result.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return std::optional<Received>();
    if (errno != EINTR) return tv::unexpected(os_error_text(errno));
  }
}

Endpoint UdpSocket::local_endpoint() const {
  Endpoint e;
  socklen_t len = sizeof e.storage;
  // If getsockname fails the endpoint is returned as default-constructed, with its length left
  // unset.
  if (::getsockname(fd_.get(), reinterpret_cast<sockaddr*>(&e.storage), &len) == 0) e.length = len;
  return e;
}

std::uint16_t UdpSocket::local_port() const { return local_endpoint().port(); }

}  // namespace bacnet
