#include "bacnet/datagram.hpp"

namespace bacnet {

Result<Datagram> unwrap_datagram(ByteSpan data, BvlcLength rule) {
  auto bvlc = decode_bvlc(data);  // checks 0x81 and 4 <= length <= size
  if (!bvlc) return tv::unexpected(std::move(bvlc.error()));
  if (rule == BvlcLength::exact && bvlc->length != data.size()) return fail("BVLC length does not match the datagram");
  switch (bvlc->function) {
    case BvlcFunction::OriginalUnicastNpdu:
    case BvlcFunction::OriginalBroadcastNpdu:
    case BvlcFunction::DistributeBroadcastToNetwork:
    case BvlcFunction::ForwardedNpdu:
      break;
    default:
      return fail("BVLC function carries no NPDU");
  }
  auto npdu = decode_npdu(bvlc->npdu);
  if (!npdu) return tv::unexpected(std::move(npdu.error()));
  if (npdu->network_message_type) return fail("Network-layer message carries no APDU");
  const ByteSpan apdu = bvlc->npdu.subspan(npdu->header_size);
  if (apdu.empty()) return fail("NPDU carries no APDU");
  return Datagram{bvlc->function, bvlc->original_source, std::move(*npdu), apdu};
}

}  // namespace bacnet
