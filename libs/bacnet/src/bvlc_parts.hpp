// Pieces of BVLC decoding shared by decode_bvlc and the datagram filter (private to the
// library); the filter reads the header itself rather than through a whole Bvlc.
#pragma once

#include "bacnet/bvlc.hpp"

namespace bacnet::detail {

inline std::uint16_t be16(ByteSpan d, std::size_t at) { return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]); }

// The length field of a BACnet/IP datagram, checked: 0x81 first, 4 <= length <= size.
inline Result<std::size_t> bvlc_length(ByteSpan d) {
  if (d.size() < kBvlcHeaderSize) return fail("BVLC header too short");
  if (d[0] != kBvlcType) return fail("Not a BACnet/IP BVLC");
  const std::size_t length = be16(d, 2);
  if (length < kBvlcHeaderSize || length > d.size()) return fail("BVLC length does not match the datagram");
  return length;
}

inline constexpr std::size_t kForwardedSourceSize = 6;

// The B/IP address that opens a Forwarded-NPDU's body of at least kForwardedSourceSize octets.
inline BipAddress forwarded_source(ByteSpan body) {
  return BipAddress{{body[0], body[1], body[2], body[3]}, be16(body, 4)};
}

}  // namespace bacnet::detail
