// A numeric IPv4 or IPv6 socket address: what a UDP socket sends to and receives from.
//
//   auto device = bacnet::Endpoint::parse("192.0.2.7:47808");   // no host names
//   if (!device) return fail(device.error());                  // "invalid socket address syntax"
//   log(device->to_string());                                  // "192.0.2.7:47808", "[::1]:47808"
//   auto origin = bacnet::origin_of(datagram->forwarded_from, received_from);  // who sent the NPDU
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <optional>
#include <tv/expected.hpp>

#include "bacnet/bvlc.hpp"

namespace bacnet {

struct Endpoint {
  sockaddr_storage storage{};
  socklen_t length = 0;

  // "a.b.c.d:port" or "[v6]:port"; anything else is refused with "invalid socket address syntax".
  static tv::TextResult<Endpoint> parse(std::string_view text);
  static Endpoint ipv4(std::uint32_t host_order_address, std::uint16_t port);
  static Endpoint ipv4(const std::array<std::uint8_t, 4>& address, std::uint16_t port);

  // "1.2.3.4:47808", "[::1]:47808"; "?" for an address of neither family.
  std::string to_string() const;
  // The address alone: "1.2.3.4", "::1"; empty for neither family.
  std::string address_text() const;
  std::uint16_t port() const;

  // Same family, address and port (for IPv6 also flow information and scope id).
  friend bool operator==(const Endpoint& a, const Endpoint& b);
};

// Who sent a received NPDU: the original source that a Forwarded-NPDU names (the datagram itself
// comes from the BBMD that relayed it), else the datagram's own sender. Every receiver that answers
// or checks its peer takes the peer from here.
Endpoint origin_of(const std::optional<BipAddress>& forwarded_from, const Endpoint& received_from);

}  // namespace bacnet
