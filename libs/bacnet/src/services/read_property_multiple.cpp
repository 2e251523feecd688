/*
 * Converts ReadPropertyMultiple request and acknowledgement parameters to and from octets.
 * Encoders write each object identifier followed by a [1]-enclosed list. Decoders hand the octets
 * to the walk helpers and build their results from the callbacks, which arrive as one object call
 * followed by the calls for that object's properties. In the ack, each property carries either a
 * value list in [4] or an error class and code in [5].
 */
#include "bacnet/services/read_property_multiple.hpp"

#include "bacnet/tags.hpp"
#include "rpm_walk.hpp"
#include "service_util.hpp"

namespace bacnet {

Result<Bytes> encode_read_property_multiple_request(std::span<const ReadAccessSpecification> specs) {
  // An empty request, or a specification with no property references, is refused before any octets
  // are produced.
  if (specs.empty()) return fail("ReadPropertyMultiple needs at least one specification");
  Bytes out;
  for (const auto& s : specs) {
    if (s.properties.empty()) return fail("ReadPropertyMultiple needs at least one property reference");
    BN_TRY(encode_context_object_id(out, 0, s.object));
    encode_opening_tag(out, 1);
    for (const auto& p : s.properties) {
      // Inside the [1] list the request numbers the property fields 0 and 1, while the ack below
      // uses 2 and 3 for the same fields.
      encode_context_enumerated(out, 0, p.property);
      if (p.array_index) encode_context_unsigned(out, 1, *p.array_index);
    }
    encode_closing_tag(out, 1);
  }
  return out;
}

Result<std::vector<ReadAccessSpecification>> decode_read_property_multiple_request(ByteSpan data) {
  std::vector<ReadAccessSpecification> specs;
  BN_TRY(walk_read_property_multiple_request(
      data,
      [&](ObjectId object) -> Result<void> {
        specs.push_back({object, {}});
        return {};
      },
      [&](const PropertyReference& p) -> Result<void> {
        // back() needs the object callback to have run first, so the walk must report each object
        // before its properties.
        specs.back().properties.push_back(p);
        return {};
      }));
  return specs;
}

// There is no empty check here: an empty result span yields empty octets, which the decoder reads
// back as no results.
Result<Bytes> encode_read_property_multiple_ack(std::span<const ReadAccessResult> results) {
  Bytes out;
  for (const auto& res : results) {
    BN_TRY(encode_context_object_id(out, 0, res.object));
    encode_opening_tag(out, 1);
    for (const auto& p : res.results) {
      encode_context_enumerated(out, 2, p.property);
      if (p.array_index) encode_context_unsigned(out, 3, *p.array_index);
      // The result variant holds either decoded values or ErrorInfo, and anything that is not a
      // value vector is encoded as an error.
      if (const auto* values = std::get_if<std::vector<Value>>(&p.result)) {
        encode_opening_tag(out, 4);
        for (const Value& v : *values) BN_TRY(encode_value(out, v));
        encode_closing_tag(out, 4);
      } else {
        const auto& e = std::get<ErrorInfo>(p.result);
        encode_opening_tag(out, 5);
        encode_enumerated(out, e.error_class);
        encode_enumerated(out, e.error_code);
        encode_closing_tag(out, 5);
      }
    }
    encode_closing_tag(out, 1);
  }
  return out;
}

Result<std::vector<ReadAccessResult>> decode_read_property_multiple_ack(ByteSpan data) {
  std::vector<ReadAccessResult> results;
  auto opened = [&](ObjectId object) -> Result<void> {
    results.push_back({object, {}});
    return {};
  };
  auto taken = [&](const PropertyResultView& view) -> Result<void> {
    PropertyResult p{view.property, view.array_index, {}};
    if (const auto* error = std::get_if<ErrorInfo>(&view.result)) {
      p.result = *error;
    } else {
      // Value octets are decoded here, so one malformed value fails the whole acknowledgement.
      BN_ASSIGN(p.result, decode_values(std::get<ByteSpan>(view.result)));
    }
    results.back().results.push_back(std::move(p));
    return {};
  };
  BN_TRY(walk_read_property_multiple_ack(data, opened, taken));
  return results;
}

}  // namespace bacnet
