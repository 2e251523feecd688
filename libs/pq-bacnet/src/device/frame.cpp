#include "frame.hpp"

#include <bacnet/bvlc.hpp>

namespace pq_bacnet::device {

namespace {

constexpr std::uint16_t kGlobalBroadcast = 0xFFFF;

}  // namespace

bool for_this_device(const bacnet::Npdu& request) {
  if (request.destination && request.destination->network != kGlobalBroadcast) return false;
  if (request.source && (request.source->network == kGlobalBroadcast || request.source->mac.empty())) return false;
  return true;
}

bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(bacnet::ByteSpan apdu,
                                                const std::optional<bacnet::NetworkAddress>& through) {
  bacnet::Npdu header;
  header.destination = through;
  bacnet::Bytes npdu;
  npdu.reserve(2 + (through ? 4 + through->mac.size() : 0) + apdu.size());
  if (auto r = bacnet::encode_npdu(npdu, header); !r) return tv::unexpected(r.error());
  npdu.insert(npdu.end(), apdu.begin(), apdu.end());
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

}  // namespace pq_bacnet::device
