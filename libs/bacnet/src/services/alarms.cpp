/*
 * Encodes and decodes the GetAlarmSummary ack, GetEventInformation request and ack, and
 * AcknowledgeAlarm request. BN_TRY and BN_ASSIGN return the first failure. Every decoder except
 * decode_get_alarm_summary_ack ends with expect_end, so trailing bytes are an error. The
 * GetEventInformation ack puts its summaries inside context tag 0, with fixed-size time stamp and
 * priority groups in tags 3 and 6.
 */
#include "bacnet/services/alarms.hpp"

#include "service_util.hpp"

namespace bacnet {

// Application-tagged triples with no enclosing tags; no entries gives empty bytes. An object id
// out of range fails the whole encoding.
Result<Bytes> encode_get_alarm_summary_ack(std::span<const AlarmSummary> entries) {
  Bytes out;
  for (const auto& e : entries) {
    BN_TRY(encode_object_id(out, e.object));
    encode_enumerated(out, e.alarm_state);
    encode_bit_string(out, e.acknowledged_transitions);
  }
  return out;
}

// Reads triples until the data ends; a cut-short triple fails.
Result<std::vector<AlarmSummary>> decode_get_alarm_summary_ack(ByteSpan data) {
  TagReader r(data);
  std::vector<AlarmSummary> out;
  while (!r.at_end()) {
    AlarmSummary e;
    BN_ASSIGN(e.object, r.app_object_id());
    BN_ASSIGN(e.alarm_state, r.app_enumerated());
    BN_ASSIGN(e.acknowledged_transitions, r.app_bit_string());
    out.push_back(std::move(e));
  }
  return out;
}

// No `last` encodes as empty bytes, which the decoder reads back as nullopt.
Result<Bytes> encode_get_event_information_request(const std::optional<ObjectId>& last) {
  Bytes out;
  if (last) BN_TRY(encode_context_object_id(out, 0, *last));
  return out;
}

Result<std::optional<ObjectId>> decode_get_event_information_request(ByteSpan data) {
  if (data.empty()) return std::optional<ObjectId>{};
  TagReader r(data);
  BN_ASSIGN(ObjectId id, r.context_object_id(0));
  BN_TRY(expect_end(r));
  return std::optional<ObjectId>{id};
}

// The decoder fills every element of event_time_stamps and event_priorities, so the number written
// here is always the member's full size.
Result<Bytes> encode_get_event_information_ack(const EventInformation& info) {
  Bytes out;
  encode_opening_tag(out, 0);
  for (const auto& s : info.summaries) {
    BN_TRY(encode_context_object_id(out, 0, s.object));
    encode_context_enumerated(out, 1, s.event_state);
    encode_context_bit_string(out, 2, s.acknowledged_transitions);
    encode_opening_tag(out, 3);
    for (const auto& ts : s.event_time_stamps) encode_time_stamp_choice(out, ts);
    encode_closing_tag(out, 3);
    encode_context_enumerated(out, 4, s.notify_type);
    encode_context_bit_string(out, 5, s.event_enable);
    encode_opening_tag(out, 6);
    for (std::uint32_t p : s.event_priorities) encode_unsigned(out, p);
    encode_closing_tag(out, 6);
  }
  encode_closing_tag(out, 0);
  encode_context_boolean(out, 1, info.more_events);
  return out;
}

Result<EventInformation> decode_get_event_information_ack(ByteSpan data) {
  TagReader r(data);
  EventInformation info;
  // The summary list is taken whole first, then more_events and the end check, and only then
  // parsed.
  BN_ASSIGN(ByteSpan list, r.enclosed(0));
  BN_ASSIGN(info.more_events, r.context_boolean(1));
  BN_TRY(expect_end(r));
  TagReader l(list);
  while (!l.at_end()) {
    EventSummary s;
    BN_ASSIGN(s.object, l.context_object_id(0));
    BN_ASSIGN(s.event_state, l.context_enumerated(1));
    BN_ASSIGN(s.acknowledged_transitions, l.context_bit_string(2));
    BN_ASSIGN(ByteSpan stamps, l.enclosed(3));
    TagReader t(stamps);
    // Needs exactly as many stamps as the member holds: fewer fails the read, more fails
    // expect_end on t.
    for (auto& ts : s.event_time_stamps) {
      BN_ASSIGN(ts, read_time_stamp_choice(t));
    }
    BN_TRY(expect_end(t));
    BN_ASSIGN(s.notify_type, l.context_enumerated(4));
    BN_ASSIGN(s.event_enable, l.context_bit_string(5));
    BN_ASSIGN(ByteSpan prio, l.enclosed(6));
    TagReader p(prio);
    for (auto& v : s.event_priorities) {
      BN_ASSIGN(std::uint64_t u, p.app_unsigned());
      // app_unsigned yields 64 bits; values over 32 bits are rejected rather than truncated.
      if (u > 0xFFFFFFFFu) return fail(kOutOfRange);
      v = static_cast<std::uint32_t>(u);
    }
    BN_TRY(expect_end(p));
    info.summaries.push_back(std::move(s));
  }
  return info;
}

// `form` is passed through to encode_unsigned for the process id and the acknowledged state. An
// object id out of range fails the encoding.
Result<Bytes> encode_acknowledge_alarm_request(const AcknowledgeAlarmRequest& q, IntegerForm form) {
  Bytes out;
  encode_unsigned(out, 0, true, q.acknowledging_process_id, form);
  BN_TRY(encode_context_object_id(out, 1, q.event_object));
  encode_unsigned(out, 2, true, q.event_state_acknowledged, form);
  encode_time_stamp(out, 3, q.event_time_stamp);
  encode_context_character_string(out, 4, q.acknowledgment_source);
  encode_time_stamp(out, 5, q.time_of_acknowledgment);
  return out;
}

Result<AcknowledgeAlarmRequest> decode_acknowledge_alarm_request(ByteSpan data) {
  TagReader r(data);
  AcknowledgeAlarmRequest q;
  BN_ASSIGN(q.acknowledging_process_id, r.context_unsigned32(0));
  BN_ASSIGN(q.event_object, r.context_object_id(1));
  BN_ASSIGN(q.event_state_acknowledged, r.context_enumerated(2));
  BN_ASSIGN(q.event_time_stamp, read_time_stamp(r, 3));
  BN_ASSIGN(q.acknowledgment_source, r.context_character_string(4));
  BN_ASSIGN(q.time_of_acknowledgment, read_time_stamp(r, 5));
  BN_TRY(expect_end(r));
  return q;
}

}  // namespace bacnet
