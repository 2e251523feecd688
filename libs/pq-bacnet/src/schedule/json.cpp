#include "pq_bacnet/inspection_types.hpp"
#include "pq_bacnet/schedule.hpp"

namespace pq_bacnet::schedule {

namespace {

nlohmann::ordered_json optional_text(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

}  // namespace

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
  j["schedule_default"] = optional_text(data.schedule_default);
  j["effective_period_start"] = optional_text(data.effective_period_start);
  j["effective_period_end"] = optional_text(data.effective_period_end);
  j["object_property_references"] = data.object_property_references;
  return j;
}

}  // namespace pq_bacnet::schedule
