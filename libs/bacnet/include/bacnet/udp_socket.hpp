// The one UDP socket type: owned by one object (closed on destruction), with the operations that
// BACnet/IP needs. Error texts are the system's, "{text} (os error {n})".
//
//   auto socket = bacnet::UdpSocket::bind_any_ipv4_or_ephemeral(bacnet::kBacnetIpPort);
//   if (!socket) return fail("Socket bind: " + socket.error());
//   (void)socket->set_receive_timeout(250ms);          // receive() then waits at most that long
//   std::array<std::uint8_t, 1500> buffer;
//   auto got = socket->receive(buffer);                // error, nothing (in time or that fits),
//                                                      // or one whole datagram
//   if (got && *got) handle(ByteSpan(buffer.data(), (*got)->size), (*got)->from);
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include <tv/expected.hpp>
#include <tv/unique_fd.hpp>

#include "bacnet/endpoint.hpp"
#include "bacnet/error.hpp"

namespace bacnet {

// "{text} (os error {n})" for an errno value.
std::string os_error_text(int error_number);

// One datagram taken by UdpSocket::receive: its size in the caller's buffer and its sender.
struct Received {
  std::size_t size = 0;
  Endpoint from;
};

// The receive buffer of sockets that take bursts (I-Ams answering one Who-Is, notifications,
// requests to a simulated device): the system's default holds only a few hundred datagrams.
inline constexpr std::size_t kBurstReceiveBufferSize = 4 * 1024 * 1024;

class UdpSocket {
 public:
  // Binds a socket of the endpoint's family to it (port 0: the system chooses).
  static tv::TextResult<UdpSocket> bind(const Endpoint& local);
  // 0.0.0.0:port.
  static tv::TextResult<UdpSocket> bind_any_ipv4(std::uint16_t port = 0);
  // 0.0.0.0:port, or an ephemeral port when that one is taken; the error is the second bind's.
  static tv::TextResult<UdpSocket> bind_any_ipv4_or_ephemeral(std::uint16_t port);

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  tv::TextResult<void> set_broadcast(bool enabled);
  // Bounds every later receive(); a time-out of 0 is taken as the shortest one, never as "forever".
  tv::TextResult<void> set_receive_timeout(std::chrono::milliseconds timeout);
  // The time-out last set (a negative one as 0); none while receive() may block for ever.
  std::optional<std::chrono::milliseconds> receive_timeout() const { return receive_timeout_; }
  // Asks for a receive buffer of `bytes` (the kernel may grant less); beyond the system's limit
  // only where the process may override it.
  tv::TextResult<void> set_receive_buffer(std::size_t bytes);
  tv::TextResult<void> send_to(const Endpoint& to, ByteSpan datagram);
  // One datagram into `buffer`; nullopt when the receive time-out passed first, or when the
  // datagram was longer than `buffer`: it is dropped whole, never taken cut short.
  tv::TextResult<std::optional<Received>> receive(std::span<std::uint8_t> buffer);

  // The bound address (0.0.0.0:47808); an empty Endpoint when the system cannot tell.
  Endpoint local_endpoint() const;
  std::uint16_t local_port() const;
  int native_handle() const { return fd_.get(); }

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  tv::UniqueFd fd_;
  std::optional<std::chrono::milliseconds> receive_timeout_;
};

}  // namespace bacnet
