/*
 * Encodes and decodes ReadProperty request and acknowledgement parameters as context-tagged
 * fields: [0] object, [1] property and an optional [2] array index, plus the ack's value list
 * enclosed in [3]. The typed ack decoder runs the raw decoder first and then decodes the enclosed
 * octets. Callers that want the value bytes untouched can stop at the raw form.
 */
#include "bacnet/services/read_property.hpp"

#include "bacnet/tags.hpp"
#include "service_util.hpp"

namespace bacnet {

Result<Bytes> encode_read_property_request(const ReadPropertyRequest& q) {
  Bytes out;
  BN_TRY(encode_context_object_id(out, 0, q.object));
  encode_context_enumerated(out, 1, q.property);
  // An absent array index writes nothing, and the decoder reads [2] as optional to match.
  if (q.array_index) encode_context_unsigned(out, 2, *q.array_index);
  return out;
}

Result<ReadPropertyRequest> decode_read_property_request(ByteSpan data) {
  TagReader r(data);
  ReadPropertyRequest q;
  BN_ASSIGN(q.object, r.context_object_id(0));
  BN_ASSIGN(q.property, r.context_enumerated(1));
  BN_ASSIGN(q.array_index, r.optional_context_unsigned32(2));
  // Trailing octets after the last field make the whole request fail rather than being ignored.
  BN_TRY(expect_end(r));
  return q;
}

Result<Bytes> encode_read_property_ack(const ReadPropertyAck& a) {
  Bytes out;
  BN_TRY(encode_context_object_id(out, 0, a.object));
  encode_context_enumerated(out, 1, a.property);
  if (a.array_index) encode_context_unsigned(out, 2, *a.array_index);
  encode_opening_tag(out, 3);
  for (const Value& v : a.values) BN_TRY(encode_value(out, v));
  encode_closing_tag(out, 3);
  return out;
}

Result<ReadPropertyAck> decode_read_property_ack(ByteSpan data) {
  BN_ASSIGN(RawPropertyAck raw, decode_read_property_ack_raw(data));
  ReadPropertyAck a;
  a.object = raw.object;
  a.property = raw.property;
  a.array_index = raw.array_index;
  BN_ASSIGN(a.values, decode_values(raw.value));
  return a;
}

Result<RawPropertyAck> decode_read_property_ack_raw(ByteSpan data) {
  TagReader r(data);
  RawPropertyAck a;
  BN_ASSIGN(a.object, r.context_object_id(0));
  BN_ASSIGN(a.property, r.context_enumerated(1));
  BN_ASSIGN(a.array_index, r.optional_context_unsigned32(2));
  // Only the octets between the [3] opening and closing tags are kept, still undecoded.
  BN_ASSIGN(a.value, r.enclosed(3));
  BN_TRY(expect_end(r));
  return a;
}

}  // namespace bacnet
