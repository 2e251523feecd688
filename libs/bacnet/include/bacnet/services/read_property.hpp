// ReadProperty (confirmed service 12): request and acknowledgement, both directions.
#pragma once

#include <optional>
#include <vector>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/values.hpp"

namespace bacnet {

struct ReadPropertyRequest {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  friend bool operator==(const ReadPropertyRequest&, const ReadPropertyRequest&) = default;
};

// Service request only (no APDU header): [0] object, [1] property, [2] index.
Result<Bytes> encode_read_property_request(const ReadPropertyRequest& request);
Result<ReadPropertyRequest> decode_read_property_request(ByteSpan data);

struct ReadPropertyAck {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  std::vector<Value> values;  // between opening and closing tag [3]
  friend bool operator==(const ReadPropertyAck&, const ReadPropertyAck&) = default;
};

// Complex-ACK service data (no APDU header).
Result<Bytes> encode_read_property_ack(const ReadPropertyAck& ack);
Result<ReadPropertyAck> decode_read_property_ack(ByteSpan data);

// The acknowledgement with its property value left as encoded octets (the part inside [3]), for
// values that are not application-tagged data (time stamps, references). `value` points into
// the decoded buffer.
struct RawPropertyAck {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  ByteSpan value;
};
Result<RawPropertyAck> decode_read_property_ack_raw(ByteSpan data);

}  // namespace bacnet
