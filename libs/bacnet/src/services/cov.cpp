/*
 * Encodes and decodes the SubscribeCOV request and the COV notification. Optional fields are
 * omitted when empty and read back with optional_ readers. Context tags must appear in order. A
 * notification's values sit inside tag 4. Each one has a property id, an optional array index, a
 * list of values in tag 2, and an optional priority.
 */
#include "bacnet/services/cov.hpp"

#include "bacnet/tags.hpp"
#include "service_util.hpp"

namespace bacnet {

Result<Bytes> encode_subscribe_cov_request(const SubscribeCovRequest& q) {
  Bytes out;
  encode_context_unsigned(out, 0, q.subscriber_process_id);
  BN_TRY(encode_context_object_id(out, 1, q.monitored_object));
  // Unset optional fields write nothing, so the decoder sees them as absent.
  if (q.issue_confirmed_notifications) encode_context_boolean(out, 2, *q.issue_confirmed_notifications);
  if (q.lifetime) encode_context_unsigned(out, 3, *q.lifetime);
  return out;
}

Result<SubscribeCovRequest> decode_subscribe_cov_request(ByteSpan data) {
  TagReader r(data);
  SubscribeCovRequest q;
  BN_ASSIGN(q.subscriber_process_id, r.context_unsigned32(0));
  BN_ASSIGN(q.monitored_object, r.context_object_id(1));
  BN_ASSIGN(q.issue_confirmed_notifications, r.optional_context_boolean(2));
  BN_ASSIGN(q.lifetime, r.optional_context_unsigned32(3));
  BN_TRY(expect_end(r));
  return q;
}

Result<Bytes> encode_cov_notification(const CovNotification& n) {
  Bytes out;
  encode_context_unsigned(out, 0, n.subscriber_process_id);
  BN_TRY(encode_context_object_id(out, 1, n.initiating_device));
  BN_TRY(encode_context_object_id(out, 2, n.monitored_object));
  encode_context_unsigned(out, 3, n.time_remaining);
  encode_opening_tag(out, 4);
  for (const auto& pv : n.values) {
    encode_context_enumerated(out, 0, pv.property);
    if (pv.array_index) encode_context_unsigned(out, 1, *pv.array_index);
    encode_opening_tag(out, 2);
    for (const Value& v : pv.values) BN_TRY(encode_value(out, v));
    encode_closing_tag(out, 2);
    if (pv.priority) encode_context_unsigned(out, 3, *pv.priority);
  }
  encode_closing_tag(out, 4);
  return out;
}

Result<CovNotification> decode_cov_notification(ByteSpan data) {
  TagReader r(data);
  CovNotification n;
  BN_ASSIGN(n.subscriber_process_id, r.context_unsigned32(0));
  BN_ASSIGN(n.initiating_device, r.context_object_id(1));
  BN_ASSIGN(n.monitored_object, r.context_object_id(2));
  BN_ASSIGN(n.time_remaining, r.context_unsigned32(3));
  BN_TRY(r.expect_opening(4));
  // Reads property entries until the closing tag 4. Each entry needs its own opening and closing
  // tag 2.
  while (!r.peek_closing(4)) {
    PropertyValue& pv = n.values.emplace_back();
    BN_ASSIGN(pv.property, r.context_enumerated(0));
    BN_ASSIGN(pv.array_index, r.optional_context_unsigned32(1));
    BN_TRY(r.expect_opening(2));
    while (!r.peek_closing(2)) BN_TRY(r.append_value(pv.values));
    BN_TRY(r.expect_closing(2));
    std::optional<std::uint32_t> priority;
    BN_ASSIGN(priority, r.optional_context_unsigned32(3));
    if (priority) {
      // Only priorities 1 to 16 are accepted, which lets them narrow to uint8_t.
      if (*priority < 1 || *priority > 16) return fail("Priority out of range");
      pv.priority = static_cast<std::uint8_t>(*priority);
    }
  }
  BN_TRY(r.expect_closing(4));
  BN_TRY(expect_end(r));
  // A notification with an empty value list decodes as an error.
  if (n.values.empty()) return fail("COV notification without values");
  return n;
}

}  // namespace bacnet
