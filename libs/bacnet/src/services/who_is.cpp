/*
 * Encodes and decodes Who-Is and I-Am parameters. Who-Is carries either no parameters or both
 * instance limits, each at most kMaxInstance. I-Am carries four application-tagged values: device
 * identifier, max APDU length, segmentation and vendor id, each range-checked on decode.
 */
#include "bacnet/services/who_is.hpp"

#include <limits>

#include "bacnet/tags.hpp"
#include "service_util.hpp"

namespace bacnet {

Result<Bytes> encode_who_is(const WhoIs& w) {
  Bytes out;
  if (w.low_limit.has_value() != w.high_limit.has_value()) return fail("Who-Is needs both limits or neither");
  // No limits means an unbounded Who-Is with empty parameters.
  if (!w.low_limit) return out;
  if (*w.low_limit > kMaxInstance || *w.high_limit > kMaxInstance) return fail(kOutOfRange);
  encode_context_unsigned(out, 0, *w.low_limit);
  encode_context_unsigned(out, 1, *w.high_limit);
  return out;
}

Result<WhoIs> decode_who_is(ByteSpan data) {
  WhoIs w;
  // Empty parameters decode to a Who-Is with both limits absent; otherwise both limits must be
  // present.
  if (data.empty()) return w;
  TagReader r(data);
  BN_ASSIGN(w.low_limit, r.context_unsigned32(0));
  BN_ASSIGN(w.high_limit, r.context_unsigned32(1));
  BN_TRY(expect_end(r));
  if (*w.low_limit > kMaxInstance || *w.high_limit > kMaxInstance) return fail(kOutOfRange);
  return w;
}

Result<Bytes> encode_i_am(const IAm& a) {
  Bytes out;
  BN_TRY(encode_object_id(out, a.device));
  encode_unsigned(out, a.max_apdu_length);
  encode_enumerated(out, static_cast<std::uint32_t>(a.segmentation));
  encode_unsigned(out, a.vendor_id);
  return out;
}

Result<IAm> decode_i_am(ByteSpan data) {
  TagReader r(data);
  IAm a;
  BN_ASSIGN(a.device, r.app_object_id());
  std::uint64_t max_apdu = 0;
  BN_ASSIGN(max_apdu, r.app_unsigned());
  if (max_apdu > std::numeric_limits<std::uint32_t>::max()) return fail("I-Am max APDU out of range");
  a.max_apdu_length = static_cast<std::uint32_t>(max_apdu);
  std::uint32_t seg = 0;
  BN_ASSIGN(seg, r.app_enumerated());
  // Only segmentation values 0 to 3 are accepted, matching the four names in
  // segmentation_identifier.
  if (seg > 3) return fail("I-Am segmentation out of range");
  a.segmentation = static_cast<Segmentation>(seg);
  std::uint64_t vendor = 0;
  BN_ASSIGN(vendor, r.app_unsigned());
  // Vendor ids must fit in 16 bits, so 65536 is refused.
  if (vendor > 0xFFFF) return fail("I-Am vendor id out of range");
  a.vendor_id = static_cast<std::uint16_t>(vendor);
  return a;
}

}  // namespace bacnet
