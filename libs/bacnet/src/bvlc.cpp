/*
 * Decodes and builds BACnet Virtual Link Control datagrams. decode_bvlc takes the length from the
 * shared header check, then splits the body by function into an NPDU view, a forwarded source
 * address, or a 2-octet result code or time-to-live. The encoders write the type octet, the
 * function octet and a big-endian total length, then the payload.
 */
#include "bacnet/bvlc.hpp"

#include "bvlc_parts.hpp"

namespace bacnet {
namespace {

using detail::be16;

// Writes the high octet first. Only the low 16 bits of `v` are kept, so callers check their total
// against 0xFFFF before calling.
void put16(Bytes& out, std::size_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

}  // namespace

Result<Bvlc> decode_bvlc(ByteSpan d) {
  const auto length = detail::bvlc_length(d);
  if (!length) return tv::unexpected(std::move(length.error()));
  Bvlc b;
  b.function = static_cast<BvlcFunction>(d[1]);
  b.length = static_cast<std::uint16_t>(*length);
  // The body runs from the end of the header to the stated length, so octets past that length are
  // not part of it; the views point into `d`.
  ByteSpan body = d.subspan(kBvlcHeaderSize, b.length - kBvlcHeaderSize);
  switch (b.function) {
    case BvlcFunction::OriginalUnicastNpdu:
    case BvlcFunction::OriginalBroadcastNpdu:
    case BvlcFunction::DistributeBroadcastToNetwork:
      b.npdu = body;
      break;
    case BvlcFunction::ForwardedNpdu: {
      // The first kForwardedSourceSize octets name the original sender, and the NPDU follows them.
      if (body.size() < detail::kForwardedSourceSize) return fail("Forwarded-NPDU too short");
      b.original_source = detail::forwarded_source(body);
      b.npdu = body.subspan(detail::kForwardedSourceSize);
      break;
    }
    case BvlcFunction::Result:
      if (body.size() != 2) return fail("BVLC-Result must carry 2 octets");
      b.result_code = be16(body, 0);
      break;
    case BvlcFunction::RegisterForeignDevice:
      if (body.size() != 2) return fail("Register-Foreign-Device must carry 2 octets");
      b.ttl = be16(body, 0);
      break;
    default:
      // Other functions up to SecureBvll are accepted with only the function and length set.
      if (d[1] > static_cast<std::uint8_t>(BvlcFunction::SecureBvll)) return fail("Unknown BVLC function");
      break;  // table management: recognised, carried without an NPDU
  }
  return b;
}

Result<Bytes> encode_bvlc(BvlcFunction function, ByteSpan npdu) {
  const std::size_t total = kBvlcHeaderSize + npdu.size();
  if (total > 0xFFFF) return fail("BVLC datagram too long");
  Bytes out{kBvlcType, static_cast<std::uint8_t>(function)};
  out.reserve(total);
  put16(out, total);
  out.insert(out.end(), npdu.begin(), npdu.end());
  return out;
}

Result<Bytes> encode_forwarded_npdu(const BipAddress& src, ByteSpan npdu) {
  // The 6 counts the original source's address and port, written before the NPDU.
  const std::size_t total = kBvlcHeaderSize + 6 + npdu.size();
  if (total > 0xFFFF) return fail("BVLC datagram too long");
  Bytes out{kBvlcType, static_cast<std::uint8_t>(BvlcFunction::ForwardedNpdu)};
  put16(out, total);
  out.insert(out.end(), src.ip.begin(), src.ip.end());
  put16(out, src.port);
  out.insert(out.end(), npdu.begin(), npdu.end());
  return out;
}

Bytes encode_register_foreign_device(std::uint16_t ttl) {
  // The fixed length of 6 is the 4-octet header plus the 2-octet time-to-live.
  Bytes out{kBvlcType, static_cast<std::uint8_t>(BvlcFunction::RegisterForeignDevice), 0x00, 0x06};
  put16(out, ttl);
  return out;
}

Bytes encode_bvlc_result(std::uint16_t code) {
  // Same 6-octet layout, carrying the result code instead.
  Bytes out{kBvlcType, static_cast<std::uint8_t>(BvlcFunction::Result), 0x00, 0x06};
  put16(out, code);
  return out;
}

}  // namespace bacnet
