/*
 * Turns a BACnet/IP datagram into its NPDU header and APDU bytes. bvlc_length checks the type
 * octet and the length field. With BvlcLength::exact, the length must also equal the datagram
 * size. Only functions that carry an NPDU go on; a Forwarded-NPDU's six-octet source goes into
 * forwarded_from and is stripped. Network-layer messages and empty APDUs fail, so on success apdu
 * is a non-empty span into `data`.
 */
#include "bacnet/datagram.hpp"

#include "bvlc_parts.hpp"

namespace bacnet {

Result<Datagram> unwrap_datagram(ByteSpan data, BvlcLength rule) {
  const auto length = detail::bvlc_length(data);
  if (!length) return tv::unexpected(std::move(length.error()));
  if (rule == BvlcLength::exact && *length != data.size()) return fail("BVLC length does not match the datagram");
  Datagram d;
  d.function = static_cast<BvlcFunction>(data[1]);
  // Bytes past the BVLC length are left out; these exist only when the rule is not exact.
  ByteSpan npdu = data.subspan(kBvlcHeaderSize, *length - kBvlcHeaderSize);
  switch (d.function) {
    case BvlcFunction::OriginalUnicastNpdu:
    case BvlcFunction::OriginalBroadcastNpdu:
    case BvlcFunction::DistributeBroadcastToNetwork:
      break;
    case BvlcFunction::ForwardedNpdu:
      if (npdu.size() < detail::kForwardedSourceSize) return fail("Forwarded-NPDU too short");
      d.forwarded_from = detail::forwarded_source(npdu);
      npdu = npdu.subspan(detail::kForwardedSourceSize);
      break;
    default:
      return fail("BVLC function carries no NPDU");
  }
  auto header = decode_npdu(npdu);
  if (!header) return tv::unexpected(std::move(header.error()));
  d.npdu = std::move(*header);
  if (d.npdu.network_message_type) return fail("Network-layer message carries no APDU");
  d.apdu = npdu.subspan(d.npdu.header_size);
  if (d.apdu.empty()) return fail("NPDU carries no APDU");
  return d;
}

}  // namespace bacnet
