// Network layer protocol data unit header (ANSI/ASHRAE 135 clause 6.2).
#pragma once

#include <cstdint>
#include <optional>

#include "bacnet/error.hpp"

namespace bacnet {

struct NetworkAddress {
  std::uint16_t network = 0;  // 65535: global broadcast
  Bytes mac;                  // empty: broadcast on that network (destination only)
  friend bool operator==(const NetworkAddress&, const NetworkAddress&) = default;
};

struct Npdu {
  std::uint8_t version = 1;
  bool expecting_reply = false;
  std::uint8_t priority = 0;  // 0 normal .. 3 life safety
  std::optional<NetworkAddress> destination;
  std::optional<NetworkAddress> source;
  std::uint8_t hop_count = 255;  // present on the wire only with a destination
  // Set for network-layer messages; the APDU callers skip such NPDUs.
  std::optional<std::uint8_t> network_message_type;
  std::optional<std::uint16_t> vendor_id;  // message types 0x80..0xFF
  std::size_t header_size = 0;             // octets consumed by decode_npdu
  friend bool operator==(const Npdu&, const Npdu&) = default;
};

// Decodes the header at the start of `data`. Fails on fewer than 2 octets, a version other
// than 1, or a specifier, hop count or message type cut short. Routing fields are taken as
// they come (a source with length 0 is not refused: answers are matched by socket address).
Result<Npdu> decode_npdu(ByteSpan data);
// Appends the header (`header_size` is ignored). Fails on a MAC longer than 255 octets, an
// empty source MAC, or source network 65535.
Result<void> encode_npdu(Bytes& out, const Npdu& npdu);

// 0x01 0x04: a confirmed request from this host, no routing.
Npdu npdu_expecting_reply();
// 0x01 0x20 0xFF 0xFF 0x00 0xFF: global broadcast, hop count 255.
Npdu npdu_global_broadcast();

}  // namespace bacnet
