#include "frame.hpp"

#include <bacnet/npdu.hpp>

namespace pq_bacnet::device {

std::optional<Unwrapped> unwrap_datagram(bacnet::ByteSpan datagram) {
  auto bvlc = bacnet::decode_bvlc(datagram);
  if (!bvlc) return std::nullopt;
  switch (bvlc->function) {
    case bacnet::BvlcFunction::OriginalUnicastNpdu:
    case bacnet::BvlcFunction::OriginalBroadcastNpdu:
    case bacnet::BvlcFunction::ForwardedNpdu: break;
    default: return std::nullopt;
  }
  auto npdu = bacnet::decode_npdu(bvlc->npdu);
  if (!npdu || npdu->network_message_type) return std::nullopt;
  const auto apdu = bvlc->npdu.subspan(npdu->header_size);
  if (apdu.empty()) return std::nullopt;
  return Unwrapped{apdu, bvlc->original_source};
}

bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(bacnet::ByteSpan apdu) {
  bacnet::Bytes npdu;
  npdu.reserve(2 + apdu.size());
  if (auto r = bacnet::encode_npdu(npdu, bacnet::Npdu{}); !r) return tv::unexpected(r.error());
  npdu.insert(npdu.end(), apdu.begin(), apdu.end());
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

}  // namespace pq_bacnet::device
