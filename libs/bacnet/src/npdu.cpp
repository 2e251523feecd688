/*
 * Decodes and encodes the NPDU header. It holds version 1, a control octet, optional destination
 * and source addresses, a hop count when a destination is present, and an optional network message
 * type with a vendor id for proprietary types. decode_npdu stops at the header and reports
 * header_size, so callers slice the APDU or message body from there. encode_npdu validates the
 * fields, then writes them in the same order.
 */
#include "bacnet/npdu.hpp"

namespace bacnet {
namespace {

// Control octet bits; the low two bits hold the priority.
constexpr std::uint8_t kNetworkMessage = 0x80;
constexpr std::uint8_t kDestination = 0x20;
constexpr std::uint8_t kSource = 0x08;
constexpr std::uint8_t kExpectingReply = 0x04;

// Reads a 2-byte network number, a length octet and that many MAC bytes, then moves p past them.
// The bounds checks subtract from d.size(), so they assume p <= d.size(). A zero length gives an
// empty MAC.
Result<NetworkAddress> read_address(ByteSpan d, std::size_t& p) {
  if (d.size() - p < 3) return fail("NPDU address cut short");
  NetworkAddress a;
  a.network = static_cast<std::uint16_t>((d[p] << 8) | d[p + 1]);
  const std::size_t len = d[p + 2];
  p += 3;
  if (d.size() - p < len) return fail("NPDU address cut short");
  a.mac.assign(d.begin() + static_cast<std::ptrdiff_t>(p), d.begin() + static_cast<std::ptrdiff_t>(p + len));
  p += len;
  return a;
}

// The length octet is a narrowing cast, so MACs over 255 bytes must be rejected before this is
// called, as encode_npdu does.
void write_address(Bytes& out, const NetworkAddress& a) {
  out.push_back(static_cast<std::uint8_t>(a.network >> 8));
  out.push_back(static_cast<std::uint8_t>(a.network));
  out.push_back(static_cast<std::uint8_t>(a.mac.size()));
  out.insert(out.end(), a.mac.begin(), a.mac.end());
}

}  // namespace

Result<Npdu> decode_npdu(ByteSpan d) {
  if (d.size() < 2) return fail("NPDU too short");
  if (d[0] != 1) return fail("Unsupported NPDU version");
  Npdu n;
  const std::uint8_t control = d[1];
  n.expecting_reply = (control & kExpectingReply) != 0;
  n.priority = control & 0x03;
  std::size_t p = 2;
  if (control & kDestination) {
    auto a = read_address(d, p);
    if (!a) return tv::unexpected(a.error());
    n.destination = std::move(*a);
  }
  if (control & kSource) {
    auto a = read_address(d, p);
    if (!a) return tv::unexpected(a.error());
    n.source = std::move(*a);
  }
  // The hop count follows both addresses and is present only when there is a destination.
  if (control & kDestination) {
    if (p >= d.size()) return fail("NPDU hop count missing");
    n.hop_count = d[p++];
  }
  if (control & kNetworkMessage) {
    if (p >= d.size()) return fail("Network message type missing");
    n.network_message_type = d[p++];
    // Message types 0x80 and above are proprietary and carry a 2-byte vendor id.
    if (*n.network_message_type >= 0x80) {
      if (d.size() - p < 2) return fail("Network message vendor id missing");
      n.vendor_id = static_cast<std::uint16_t>((d[p] << 8) | d[p + 1]);
      p += 2;
    }
  }
  // Offset where the APDU or network message body starts.
  n.header_size = p;
  return n;
}

Result<void> encode_npdu(Bytes& out, const Npdu& n) {
  if ((n.destination && n.destination->mac.size() > 255) || (n.source && n.source->mac.size() > 255))
    return fail("NPDU address too long");
  // A source must have a MAC and cannot use network 0xFFFF.
  if (n.source && (n.source->mac.empty() || n.source->network == 0xFFFF)) return fail("Invalid NPDU source");
  if (n.vendor_id && (!n.network_message_type || *n.network_message_type < 0x80))
    return fail("Vendor id only goes with proprietary network messages");
  std::uint8_t control = n.priority & 0x03;
  if (n.expecting_reply) control |= kExpectingReply;
  if (n.destination) control |= kDestination;
  if (n.source) control |= kSource;
  if (n.network_message_type) control |= kNetworkMessage;
  out.push_back(1);
  out.push_back(control);
  if (n.destination) write_address(out, *n.destination);
  if (n.source) write_address(out, *n.source);
  if (n.destination) out.push_back(n.hop_count);
  if (n.network_message_type) {
    out.push_back(*n.network_message_type);
    if (*n.network_message_type >= 0x80) {
      // A proprietary message type with no vendor id set writes 0.
      const std::uint16_t v = n.vendor_id.value_or(0);
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    }
  }
  return {};
}

Npdu npdu_expecting_reply() {
  Npdu n;
  n.expecting_reply = true;
  return n;
}

// Destination network 0xFFFF with an empty MAC and the maximum hop count of 255.
Npdu npdu_global_broadcast() {
  Npdu n;
  n.destination = NetworkAddress{0xFFFF, {}};
  n.hop_count = 255;
  return n;
}

}  // namespace bacnet
