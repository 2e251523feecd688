/*
 * Decides which requests the simulated device answers, and builds the unicast frame every answer
 * goes out in, in place in one buffer.
 */
#include "frame.hpp"

#include <bacnet/bvlc.hpp>

namespace pq_bacnet::device {

namespace {

constexpr std::uint16_t kGlobalBroadcast = 0xFFFF;

}  // namespace

bool for_this_device(const bacnet::Npdu& request) {
  // A request with no destination, or one addressed to the global broadcast network, is accepted.
  if (request.destination && request.destination->network != kGlobalBroadcast) return false;
  // An answer needs one addressable source node, so a broadcast or empty-MAC source is refused.
  if (request.source && (request.source->network == kGlobalBroadcast || request.source->mac.empty())) return false;
  return true;
}

bacnet::Result<void> begin_unicast_frame(bacnet::Bytes& out, const std::optional<bacnet::NetworkAddress>& through) {
  // The two zero length octets are placeholders that end_unicast_frame overwrites.
  out.assign({bacnet::kBvlcType, static_cast<std::uint8_t>(bacnet::BvlcFunction::OriginalUnicastNpdu), 0, 0});
  bacnet::Npdu header;
  header.destination = through;
  return bacnet::encode_npdu(out, header);
}

bacnet::Result<void> end_unicast_frame(bacnet::Bytes& out) {
  if (out.size() < bacnet::kBvlcHeaderSize) return bacnet::fail("No frame begun");
  if (out.size() > 0xFFFF) return bacnet::fail("BVLC datagram too long");
  // The length, high octet first, counts the whole datagram including these four header octets.
  out[2] = static_cast<std::uint8_t>(out.size() >> 8);
  out[3] = static_cast<std::uint8_t>(out.size());
  return {};
}

}  // namespace pq_bacnet::device
