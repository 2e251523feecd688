// ReadPropertyMultiple (confirmed service 14): request and acknowledgement, both directions.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "bacnet/apdu.hpp"
#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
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
