// SubscribeCOV (confirmed 5) and COV notifications (confirmed 1, unconfirmed 2).
#pragma once

#include <optional>
#include <vector>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"
#include "bacnet/values.hpp"

namespace bacnet {

// SubscribeCOV service data; the defaulted equality compares every field, including both
// optionals.
struct SubscribeCovRequest {
  std::uint32_t subscriber_process_id = 0;
  ObjectId monitored_object;
  // Both absent: a cancellation.
  std::optional<bool> issue_confirmed_notifications;
  std::optional<std::uint32_t> lifetime;
  // Only both fields empty count: a request with lifetime 300 and no confirmed flag still
  // subscribes.
  bool is_cancellation() const { return !issue_confirmed_notifications && !lifetime; }
  friend bool operator==(const SubscribeCovRequest&, const SubscribeCovRequest&) = default;
};

Result<Bytes> encode_subscribe_cov_request(const SubscribeCovRequest& request);
Result<SubscribeCovRequest> decode_subscribe_cov_request(ByteSpan data);

// One reported property: its application values, an optional array index and an optional priority.
struct PropertyValue {
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  std::vector<Value> values;
  std::optional<std::uint8_t> priority;
  friend bool operator==(const PropertyValue&, const PropertyValue&) = default;
};

// The whole notification; values lists each reported property, in order.
struct CovNotification {
  std::uint32_t subscriber_process_id = 0;
  ObjectId initiating_device;
  ObjectId monitored_object;
  std::uint32_t time_remaining = 0;
  std::vector<PropertyValue> values;
  friend bool operator==(const CovNotification&, const CovNotification&) = default;
};

// Service data of either notification service (they share it).
Result<Bytes> encode_cov_notification(const CovNotification& notification);
// Decodes the service data shared by both notification services; which service carried it comes
// from the APDU header the caller read.
Result<CovNotification> decode_cov_notification(ByteSpan data);

}  // namespace bacnet
