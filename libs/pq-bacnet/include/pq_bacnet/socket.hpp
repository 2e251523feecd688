// A UDP socket owned by one object (closed on destruction), with the few operations the
// BACnet exchanges need. Error texts are the system's, "{text} (os error {n})".
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include <bacnet/datalink.hpp>
#include <bacnet/error.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet::net {

template <class T>
using SysResult = tv::Expected<T, std::string>;

std::string os_error_text(int error_number);

class UdpSocket {
 public:
  // Binds a socket of the endpoint's family to it (port 0: the system chooses).
  static SysResult<UdpSocket> bind(const bacnet::Endpoint& local);
  // 0.0.0.0:port.
  static SysResult<UdpSocket> bind_any_ipv4(std::uint16_t port = 0);

  UdpSocket(UdpSocket&& other) noexcept;
  UdpSocket& operator=(UdpSocket&& other) noexcept;
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  ~UdpSocket();

  SysResult<void> set_receive_timeout(std::chrono::milliseconds timeout);
  SysResult<void> send_to(const bacnet::Endpoint& to, bacnet::ByteSpan datagram);
  // One datagram (cut to the buffer); nullopt when the receive time-out passed first.
  SysResult<std::optional<bacnet::Received>> receive(std::span<std::uint8_t> buffer);

  std::uint16_t local_port() const;
  bacnet::Endpoint local_endpoint() const;
  int native_handle() const { return fd_; }

 private:
  explicit UdpSocket(int fd) : fd_(fd) {}
  int fd_ = -1;
};

// A socket shared by the holders of one client; every exchange holds `mutex` throughout.
class SharedSocket {
 public:
  explicit SharedSocket(UdpSocket s) : socket(std::move(s)) {}
  std::mutex mutex;
  UdpSocket socket;
};

}  // namespace pq_bacnet::net
