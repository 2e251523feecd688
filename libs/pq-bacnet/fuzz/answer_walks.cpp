// libFuzzer targets for the lenient answer walks of the trend-log, schedule and alarm modules,
// one per walker (selected as libs/bacnet/fuzz/fuzz_entry.hpp says). Every walk must stay inside
// its input, and what it gives must be valid for the page: its JSON form is written strictly, a
// trend page's text read back strictly (a text that is not UTF-8 would throw there).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <tuple>

#include "pq_bacnet/alarm.hpp"
#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/json.hpp"
#include "pq_bacnet/schedule.hpp"
#include "pq_bacnet/trend.hpp"

namespace {

using bacnet::ByteSpan;

void read_range_walk(ByteSpan d) {
  const auto data = pq_bacnet::trend::parse_read_range_answer(1, d);
  (void)nlohmann::ordered_json::parse(pq_bacnet::trend::json_text(data));
  (void)pq_bacnet::trend::parse_record_count_answer(d);
}

void schedule_walk(ByteSpan d) {
  namespace s = pq_bacnet::schedule;
  for (ByteSpan value : {d, s::strip_read_property_response(d)}) {
    s::ScheduleData data;
    data.weekly_schedule = s::parse_weekly_schedule(value);
    data.schedule_default = s::parse_schedule_default(value);
    std::tie(data.effective_period_start, data.effective_period_end) = s::parse_effective_period(value);
    data.object_property_references = s::parse_object_property_references(value);
    (void)s::to_json(data).dump();
  }
}

void alarm_walk(ByteSpan d) {
  namespace a = pq_bacnet::alarm;
  if (auto alarms = a::parse_alarm_summary(d)) (void)pq_bacnet::types::to_json_array(*alarms).dump();
  (void)a::to_json(a::parse_event_information(d)).dump();
  for (std::uint8_t tag = 0; tag < 3; ++tag) (void)a::extract_context_unsigned(d, tag, tag);
}

void run(std::string_view target, ByteSpan d) {
  if (target == "read_range_walk") return read_range_walk(d);
  if (target == "schedule_walk") return schedule_walk(d);
  if (target == "alarm_walk") return alarm_walk(d);
  std::abort();  // unknown target name: a build mistake
}

}  // namespace

#include "fuzz_entry.hpp"
