// BACnet/IP data link over one POSIX UDP socket (IPv4): open, send BVLC-framed NPDUs,
// register as a foreign device with a BBMD, receive. Failures are texts "I/O error: {os text}".
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <tv/expected.hpp>

#include "bacnet/error.hpp"

namespace bacnet {

// A numeric IPv4 or IPv6 socket address.
struct Endpoint {
  sockaddr_storage storage{};
  socklen_t length = 0;
  // "a.b.c.d:port" or "[v6]:port"; host names are refused with "invalid socket address syntax".
  static tv::Expected<Endpoint, std::string> parse(std::string_view text);
  static Endpoint ipv4(std::uint32_t host_order_address, std::uint16_t port);
  std::string to_string() const;  // "1.2.3.4:47808", "[::1]:47808"
  std::uint16_t port() const;
  friend bool operator==(const Endpoint& a, const Endpoint& b);
};

struct Received {
  std::size_t size = 0;
  Endpoint from;
};

class BipDatalink {
 public:
  // Binds a UDP socket to address:port (0.0.0.0:0 by default), enables broadcast and sets a
  // receive time-out of 100 ms.
  static tv::Expected<BipDatalink, std::string> open(std::string_view address = "0.0.0.0", std::uint16_t port = 0);

  BipDatalink(BipDatalink&& other) noexcept;
  BipDatalink& operator=(BipDatalink&& other) noexcept;
  BipDatalink(const BipDatalink&) = delete;
  BipDatalink& operator=(const BipDatalink&) = delete;
  ~BipDatalink();

  // Frames the NPDU as Original-Unicast (or -Broadcast) and sends it.
  tv::Expected<void, std::string> send_npdu(const Endpoint& to, ByteSpan npdu, bool broadcast = false);
  // 0x81 0x05 0x00 0x06 TTL-hi TTL-lo; no answer is awaited.
  tv::Expected<void, std::string> register_foreign_device(const Endpoint& bbmd, std::uint16_t ttl_seconds);
  // Sends a complete datagram as it is.
  tv::Expected<void, std::string> send_raw(const Endpoint& to, ByteSpan datagram);
  // One datagram into `buffer`; nullopt when the receive time-out passed.
  tv::Expected<std::optional<Received>, std::string> receive(std::span<std::uint8_t> buffer);

  std::uint16_t local_port() const;
  int native_handle() const { return fd_; }

 private:
  explicit BipDatalink(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace bacnet
