/*
 * Builds the ordered JSON objects of the alarm answers. Keys keep the order in which they are
 * written, so the page always receives the fields in a fixed order. The event-information response
 * holds its entries as an array made by types::to_json_array, followed by the more_events flag.
 */
#include "pq_bacnet/alarm.hpp"

#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/json.hpp"

namespace pq_bacnet::alarm {

nlohmann::ordered_json to_json(const AlarmSummaryEntry& entry) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["object_identifier"] = entry.object_identifier;
  j["object_type"] = entry.object_type;
  // object_instance goes out as a number, while object_identifier carries the "type:instance"
  // text.
  j["object_instance"] = entry.object_instance;
  j["alarm_state"] = entry.alarm_state;
  j["acked_transitions"] = entry.acked_transitions;
  return j;
}

nlohmann::ordered_json to_json(const EventInfoEntry& entry) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["object_identifier"] = entry.object_identifier;
  j["object_type"] = entry.object_type;
  j["object_instance"] = entry.object_instance;
  j["event_state"] = entry.event_state;
  j["acknowledged_transitions"] = entry.acknowledged_transitions;
  j["event_enable"] = entry.event_enable;
  j["event_time_stamps"] = entry.event_time_stamps;
  return j;
}

nlohmann::ordered_json to_json(const EventInformationResponse& response) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["entries"] = types::to_json_array(response.entries);
  j["more_events"] = response.more_events;
  return j;
}

}  // namespace pq_bacnet::alarm
