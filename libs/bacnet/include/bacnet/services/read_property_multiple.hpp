// ReadPropertyMultiple (confirmed service 14): request and acknowledgement, both directions.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "bacnet/apdu.hpp"
#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/tags.hpp"
#include "bacnet/values.hpp"

namespace bacnet {

struct PropertyReference {
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  friend bool operator==(const PropertyReference&, const PropertyReference&) = default;
};

struct ReadAccessSpecification {
  ObjectId object;
  std::vector<PropertyReference> properties;
  friend bool operator==(const ReadAccessSpecification&, const ReadAccessSpecification&) = default;
};

Result<Bytes> encode_read_property_multiple_request(std::span<const ReadAccessSpecification> specs);
Result<std::vector<ReadAccessSpecification>> decode_read_property_multiple_request(ByteSpan data);

// The request read in place, for a server that answers each reference as it comes:
// `on_object(ObjectId)` opens each specification, `on_property(const PropertyReference&)`
// follows for each of its references; both return Result<void>, and a failure ends the walk.
// Refuses what the decoder refuses, once the callbacks have seen what came before the fault.
template <class OnObject, class OnProperty>
Result<void> walk_read_property_multiple_request(ByteSpan data, OnObject&& on_object, OnProperty&& on_property) {
  TagReader r(data);
  do {
    auto object = r.context_object_id(0);
    if (!object) return tv::unexpected(std::move(object.error()));
    if (auto opened = on_object(*object); !opened) return opened;
    if (auto open = r.expect_opening(1); !open) return open;
    std::size_t references = 0;
    while (!r.peek_closing(1)) {
      PropertyReference p;
      auto property = r.context_enumerated(0);
      if (!property) return tv::unexpected(std::move(property.error()));
      auto index = r.optional_context_unsigned32(1);
      if (!index) return tv::unexpected(std::move(index.error()));
      p.property = *property;
      p.array_index = *index;
      if (auto taken = on_property(p); !taken) return taken;
      ++references;
    }
    if (auto close = r.expect_closing(1); !close) return close;
    if (references == 0) return fail("Empty list of property references");
  } while (!r.at_end());
  return {};
}

struct PropertyResult {
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  // The values of [4] propertyValue, or the [5] propertyAccessError.
  std::variant<std::vector<Value>, ErrorInfo> result;
  friend bool operator==(const PropertyResult&, const PropertyResult&) = default;
};

struct ReadAccessResult {
  ObjectId object;
  std::vector<PropertyResult> results;
  friend bool operator==(const ReadAccessResult&, const ReadAccessResult&) = default;
};

Result<Bytes> encode_read_property_multiple_ack(std::span<const ReadAccessResult> results);
// Refuses anything that is not a complete ReadPropertyMultiple-ACK (empty data gives no results).
Result<std::vector<ReadAccessResult>> decode_read_property_multiple_ack(ByteSpan data);

}  // namespace bacnet
