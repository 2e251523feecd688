// Schedules: the weekly schedule, default value, effective period and referenced properties of
// a Schedule object, read with four ReadProperty requests one after another on the schedule row
// of the confirmed-request exchange (invoke ids from SCHED_INVOKE_ID, 6 s each). Each answer is
// walked leniently; a part that cannot be read stays empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <bacnet/udp_socket.hpp>
#include <nlohmann/json_fwd.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::schedule {

struct ScheduleEntry {
  std::string time;   // "08:00:00"
  std::string value;  // "21.5000", "Null", "true", "Heat!", ...
  friend bool operator==(const ScheduleEntry&, const ScheduleEntry&) = default;
};

struct DaySchedule {
  std::string day_name;  // "Monday" .. "Sunday" by position
  std::vector<ScheduleEntry> entries;
  friend bool operator==(const DaySchedule&, const DaySchedule&) = default;
};

struct ScheduleData {
  std::uint32_t object_instance = 0;
  std::vector<DaySchedule> weekly_schedule;  // Monday first, at most seven
  std::optional<std::string> schedule_default;
  std::optional<std::string> effective_period_start;  // "2024-01-01"
  std::optional<std::string> effective_period_end;
  std::vector<std::string> object_property_references;  // "object_2:3.85"
  friend bool operator==(const ScheduleData&, const ScheduleData&) = default;
};

nlohmann::ordered_json to_json(const ScheduleEntry& entry);
nlohmann::ordered_json to_json(const DaySchedule& day);
nlohmann::ordered_json to_json(const ScheduleData& data);

// ReadProperty of one property of the Schedule `instance` on the schedule row: the Complex-ACK's
// service data.
Outcome<bacnet::Bytes> send_read_property(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                          std::uint32_t instance, std::uint32_t property);

// Weekly_Schedule, Schedule_Default, Effective_Period and List_Of_Object_Property_References in
// this order. A failed Weekly_Schedule read writes "Warning: WeeklySchedule read failed: {}" to
// standard error; the other failures leave their part empty. Fails only when no read was
// answered, with the first read's error, and with InvalidConfig for an instance above 4194303.
Outcome<ScheduleData> read_schedule_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                             std::uint32_t instance);

// ---- the answer walks (a ReadProperty-ACK's service data) --------------------------------

// The bytes from the property value on: after the object identifier and, when there is one, the
// property identifier.
bacnet::ByteSpan strip_read_property_response(bacnet::ByteSpan ack);
// Over the value area that strip_read_property_response gives.
std::vector<DaySchedule> parse_weekly_schedule(bacnet::ByteSpan value);
std::optional<std::string> parse_schedule_default(bacnet::ByteSpan value);
std::pair<std::optional<std::string>, std::optional<std::string>> parse_effective_period(bacnet::ByteSpan value);
std::vector<std::string> parse_object_property_references(bacnet::ByteSpan value);

}  // namespace pq_bacnet::schedule
