/*
 * Encodes and decodes WriteProperty requests. These carry object, property and optional index
 * fields, a value list enclosed in [3], and an optional priority [4].
 */
#include "bacnet/services/write_property.hpp"

#include "bacnet/tags.hpp"
#include "service_util.hpp"

namespace bacnet {

Result<Bytes> encode_write_property_request(const WritePropertyRequest& q) {
  // A priority that is given must be 1 to 16, and an absent priority writes no [4] field.
  if (q.priority && (*q.priority < 1 || *q.priority > 16)) return fail(kOutOfRange);
  Bytes out;
  BN_TRY(encode_context_object_id(out, 0, q.object));
  encode_context_enumerated(out, 1, q.property);
  if (q.array_index) encode_context_unsigned(out, 2, *q.array_index);
  encode_opening_tag(out, 3);
  for (const Value& v : q.values) BN_TRY(encode_value(out, v));
  encode_closing_tag(out, 3);
  if (q.priority) encode_context_unsigned(out, 4, *q.priority);
  return out;
}

Result<DecodedWriteProperty> decode_write_property_request(ByteSpan data) {
  TagReader r(data);
  DecodedWriteProperty q;
  BN_ASSIGN(q.object, r.context_object_id(0));
  BN_ASSIGN(q.property, r.context_enumerated(1));
  BN_ASSIGN(q.array_index, r.optional_context_unsigned32(2));
  ByteSpan value;
  BN_ASSIGN(value, r.enclosed(3));
  // The value octets are copied out of the input span into value_data and left undecoded.
  q.value_data.assign(value.begin(), value.end());
  BN_ASSIGN(q.priority, r.optional_context_unsigned32(4));
  BN_TRY(expect_end(r));
  return q;
}

}  // namespace bacnet
