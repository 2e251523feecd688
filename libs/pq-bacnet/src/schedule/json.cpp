/*
 * Turns the parsed Schedule data into ordered JSON, with keys kept in the order they are written:
 * entries inside days, and days inside the schedule record. The lists go through
 * types::to_json_array.
 */
#include "optional_json.hpp"

#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/json.hpp"
#include "pq_bacnet/schedule.hpp"

namespace pq_bacnet::schedule {

nlohmann::ordered_json to_json(const ScheduleEntry& entry) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["time"] = entry.time;
  j["value"] = entry.value;
  return j;
}

nlohmann::ordered_json to_json(const DaySchedule& day) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["day_name"] = day.day_name;
  j["entries"] = types::to_json_array(day.entries);
  return j;
}

nlohmann::ordered_json to_json(const ScheduleData& data) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["object_instance"] = data.object_instance;
  j["weekly_schedule"] = types::to_json_array(data.weekly_schedule);
  // Absent optional fields are written as null rather than left out, so every schedule object
  // carries the same six keys.
  j["schedule_default"] = pq_bacnet::detail::optional_json(data.schedule_default);
  j["effective_period_start"] = pq_bacnet::detail::optional_json(data.effective_period_start);
  j["effective_period_end"] = pq_bacnet::detail::optional_json(data.effective_period_end);
  j["object_property_references"] = data.object_property_references;
  return j;
}

}  // namespace pq_bacnet::schedule
