// GetAlarmSummary (3), GetEventInformation (29) and AcknowledgeAlarm (0).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "bacnet/services/time_stamp.hpp"

namespace bacnet {

// One entry of a GetAlarmSummary acknowledgement; the defaulted equality compares object, alarm
// state and acknowledged transitions, so decoded entries can be checked directly against expected
// ones.
struct AlarmSummary {
  ObjectId object;
  std::uint32_t alarm_state = 0;
  BitString acknowledged_transitions;
  friend bool operator==(const AlarmSummary&, const AlarmSummary&) = default;
};

// The request has no service data.
Result<Bytes> encode_get_alarm_summary_ack(std::span<const AlarmSummary> entries);
// Decodes the acknowledgement's service data into one entry per summary, in the order they arrive.
Result<std::vector<AlarmSummary>> decode_get_alarm_summary_ack(ByteSpan data);

// The identifier names the last object of an earlier answer, so a request can resume a listing
// whose answer set more_events.
Result<Bytes> encode_get_event_information_request(const std::optional<ObjectId>& last_received);
Result<std::optional<ObjectId>> decode_get_event_information_request(ByteSpan data);

struct EventSummary {
  ObjectId object;
  std::uint32_t event_state = 0;
  BitString acknowledged_transitions;
  // One time stamp per transition, in the order of Event_Time_Stamps: to-offnormal, to-fault,
  // to-normal.
  std::array<TimeStamp, 3> event_time_stamps{};
  std::uint32_t notify_type = 0;
  BitString event_enable;
  // Three priorities, one per transition in the same order as the time stamps.
  std::array<std::uint32_t, 3> event_priorities{};
  friend bool operator==(const EventSummary&, const EventSummary&) = default;
};

struct EventInformation {
  std::vector<EventSummary> summaries;
  // Set when the device holds more summaries than this answer carries; the next request then
  // passes the last object of summaries.
  bool more_events = false;
  friend bool operator==(const EventInformation&, const EventInformation&) = default;
};

Result<Bytes> encode_get_event_information_ack(const EventInformation& info);
Result<EventInformation> decode_get_event_information_ack(ByteSpan data);

// AcknowledgeAlarm service data; the two time stamps use the TimeStamp CHOICE, so each may be a
// time, a sequence number or a date and time.
struct AcknowledgeAlarmRequest {
  std::uint32_t acknowledging_process_id = 0;
  ObjectId event_object;
  std::uint32_t event_state_acknowledged = 0;
  TimeStamp event_time_stamp;
  std::string acknowledgment_source;  // UTF-8
  TimeStamp time_of_acknowledgment;
  friend bool operator==(const AcknowledgeAlarmRequest&, const AcknowledgeAlarmRequest&) = default;
};

// `form` sets the widths of the process identifier and the event state.
Result<Bytes> encode_acknowledge_alarm_request(const AcknowledgeAlarmRequest& request,
                                               IntegerForm form = IntegerForm::Shortest);
Result<AcknowledgeAlarmRequest> decode_acknowledge_alarm_request(ByteSpan data);

}  // namespace bacnet
