#include "bacnet/datagram.hpp"

#include "bvlc_parts.hpp"
#include "npdu_into.hpp"

namespace bacnet {

namespace {

// Fills `d`, a default Datagram, from the datagram's header.
Result<void> unwrap_into(ByteSpan data, BvlcLength rule, Datagram& d) {
  const auto length = detail::bvlc_length(data);
  if (!length) return tv::unexpected(std::move(length.error()));
  if (rule == BvlcLength::exact && *length != data.size()) return fail("BVLC length does not match the datagram");
  d.function = static_cast<BvlcFunction>(data[1]);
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
  if (auto n = detail::decode_npdu_into(npdu, d.npdu); !n) return tv::unexpected(std::move(n.error()));
  if (d.npdu.network_message_type) return fail("Network-layer message carries no APDU");
  d.apdu = npdu.subspan(d.npdu.header_size);
  if (d.apdu.empty()) return fail("NPDU carries no APDU");
  return {};
}

}  // namespace

// Every receiver runs every datagram through here: the header is read in place and the result
// filled where the caller receives it, with no intermediate Bvlc, Npdu or Datagram moved.
Result<Datagram> unwrap_datagram(ByteSpan data, BvlcLength rule) {
  Result<Datagram> out;
  if (auto filled = unwrap_into(data, rule, *out); !filled) out = tv::unexpected(std::move(filled.error()));
  return out;
}

}  // namespace bacnet
