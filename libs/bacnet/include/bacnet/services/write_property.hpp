// WriteProperty (confirmed service 15): request, both directions.
#pragma once

#include <optional>
#include <vector>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/values.hpp"

namespace bacnet {

struct WritePropertyRequest {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  std::vector<Value> values;             // written inside [3]
  std::optional<std::uint8_t> priority;  // 1..16
  friend bool operator==(const WritePropertyRequest&, const WritePropertyRequest&) = default;
};

// Refuses an object identifier out of range and a priority outside 1..16.
Result<Bytes> encode_write_property_request(const WritePropertyRequest& request);

struct DecodedWriteProperty {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  Bytes value_data;                       // the octets between opening and closing tag [3], as received
  std::optional<std::uint32_t> priority;  // as received (not range-checked)
};
// The value is kept as raw octets: servers read it by their own rules (decode_values decodes it).
Result<DecodedWriteProperty> decode_write_property_request(ByteSpan data);

}  // namespace bacnet
