// Alarms and events: GetAlarmSummary, GetEventInformation and AcknowledgeAlarm on the alarm row
// of the confirmed-request exchange (invoke ids from ALARM_INVOKE_ID, 6 s), the walks of their
// answers and the names of event states and transitions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <bacnet/object_id.hpp>
#include <bacnet/services/time_stamp.hpp>
#include <bacnet/udp_socket.hpp>
#include <nlohmann/json_fwd.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::alarm {

struct AlarmSummaryEntry {
  std::string object_identifier;  // "analogInput:3"
  std::string object_type;        // "analogInput"
  std::uint32_t object_instance = 0;
  std::string alarm_state;        // "highLimit"
  std::string acked_transitions;  // "ToOffNormal, ToNormal"
  friend bool operator==(const AlarmSummaryEntry&, const AlarmSummaryEntry&) = default;
};

struct EventInfoEntry {
  std::string object_identifier;
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::string event_state;
  std::string acknowledged_transitions;
  std::string event_enable;
  std::vector<std::string> event_time_stamps;  // always empty
  friend bool operator==(const EventInfoEntry&, const EventInfoEntry&) = default;
};

struct EventInformationResponse {
  std::vector<EventInfoEntry> entries;  // in the order of the answer
  bool more_events = false;
  friend bool operator==(const EventInformationResponse&, const EventInformationResponse&) = default;
};

nlohmann::ordered_json to_json(const AlarmSummaryEntry& entry);
nlohmann::ordered_json to_json(const EventInfoEntry& entry);
nlohmann::ordered_json to_json(const EventInformationResponse& response);

// "normal", "fault", "offnormal", "highLimit", "lowLimit", "lifeSafetyAlarm"; "unknown(7)".
std::string event_state_name(std::uint32_t state);
// Bits 1, 2 and 4 as "ToOffNormal", "ToFault", "ToNormal", joined by ", "; higher bits ignored.
std::string transition_bits_to_string(std::uint8_t bits);

struct Extracted {
  std::uint32_t value = 0;
  std::size_t next = 0;  // the position after the content
};
// A context-tagged unsigned number of 1 to 4 octets with tag `tag_number` at `position`.
[[nodiscard]] std::optional<Extracted> extract_context_unsigned(bacnet::ByteSpan data, std::size_t position,
                                                                std::uint8_t tag_number);

// ---- the answer walks -------------------------------------------------------------------------

// ReadFailed "GetAlarmSummary: missing event state tag" / "... missing acked transitions tag"
// when an entry is cut short; an answer that does not start with an object identifier ends the
// list.
Outcome<std::vector<AlarmSummaryEntry>> parse_alarm_summary(bacnet::ByteSpan answer);
// Never fails: what does not fit is passed over, missing fields take their defaults.
EventInformationResponse parse_event_information(bacnet::ByteSpan answer);

// ---- requests -------------------------------------------------------------------------------

// The transition an acknowledged state belongs to, as an index of Event_Time_Stamps: to-normal
// (2) for normal, to-fault (1) for fault, to-offnormal (0) for every other state.
std::size_t transition_index(std::uint32_t event_state);
// UTC date and time of `now` in whole seconds (1 = Monday); a time before 1970 counts as 1970.
bacnet::DateTime utc_date_time(std::chrono::system_clock::time_point now);
// At most 252 bytes of `text`, cut before a UTF-8 character that would not fit whole.
std::string_view ack_source(std::string_view text);

inline constexpr std::uint32_t kAcknowledgingProcessId = 1;

struct Acknowledgment {
  bacnet::ObjectId object;
  std::uint32_t event_state = 0;
  bacnet::TimeStamp event_time_stamp;  // of the acknowledged transition
  std::string_view text;
  bacnet::DateTime time_of_acknowledgment;
};
// The AcknowledgeAlarm service data: the source cut by ack_source, integers in 1, 2 or 4 octets.
bacnet::Result<bacnet::Bytes> acknowledge_alarm_request(const Acknowledgment& ack);

// The alarm row of the exchange: service data of the Complex-ACK, empty for a Simple-ACK.
Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t service_choice, bacnet::ByteSpan service_data);

Outcome<std::vector<AlarmSummaryEntry>> get_alarm_summary_blocking(bacnet::UdpSocket& socket,
                                                                   const bacnet::Endpoint& target);
// One request; `last_received` asks the device to continue after that object.
Outcome<EventInformationResponse> get_event_information_blocking(bacnet::UdpSocket& socket,
                                                                 const bacnet::Endpoint& target,
                                                                 std::optional<bacnet::ObjectId> last_received);
// The time stamp of the transition that `event_state` belongs to, from the object's
// Event_Time_Stamps or, when the device does not give those, from its GetEventInformation
// entry; none when the device gives neither or the lookups fail (all of them within 3 s).
[[nodiscard]] std::optional<bacnet::TimeStamp> event_time_stamp_blocking(bacnet::UdpSocket& socket,
                                                                         const bacnet::Endpoint& target,
                                                                         bacnet::ObjectId object,
                                                                         std::uint32_t event_state);
// Acknowledges the alarm of the object named by `object_type` ("analogInput") and `instance`,
// with the device's own time stamp of the acknowledged transition (the current time when the
// device gives none or does not answer the lookups). InvalidConfig "Unknown object type: {}" and instances above
// 4194303 end the call before anything is sent.
Outcome<void> acknowledge_alarm_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                         std::string_view object_type, std::uint32_t instance,
                                         std::uint32_t event_state, std::string_view ack_text);

}  // namespace pq_bacnet::alarm
