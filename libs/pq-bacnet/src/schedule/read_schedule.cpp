// The four Schedule reads, one after another on the schedule row of the exchange.
#include <cstdio>
#include <tuple>

#include <bacnet/property.hpp>

#include "object_instance.hpp"
#include "pq_bacnet/schedule.hpp"

namespace pq_bacnet::schedule {

namespace {

namespace prop = bacnet::property;

// Passes each answer to the parser for its property. The fourth read,
// list_of_object_property_references, is the one that reaches the default branch.
void fill(ScheduleData& data, std::uint32_t property, bacnet::ByteSpan value) {
  switch (property) {
    case prop::weekly_schedule:
      data.weekly_schedule = parse_weekly_schedule(value);
      break;
    case prop::schedule_default:
      data.schedule_default = parse_schedule_default(value);
      break;
    case prop::effective_period:
      std::tie(data.effective_period_start, data.effective_period_end) = parse_effective_period(value);
      break;
    default:
      data.object_property_references = parse_object_property_references(value);
      break;
  }
}

}  // namespace

Outcome<ScheduleData> read_schedule_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                             std::uint32_t instance) {
  // An invalid instance is returned as the error before any request is sent.
  if (auto valid = pq_bacnet::detail::check_instance(instance); !valid) return tv::unexpected(std::move(valid.error()));
  ScheduleData data;
  data.object_instance = instance;
  // Only the first failure is kept; later failures are dropped.
  std::optional<ProtocolError> first_error;
  bool answered = false;
  for (std::uint32_t property : {prop::weekly_schedule, prop::schedule_default, prop::effective_period,
                                 prop::list_of_object_property_references}) {
    auto answer = send_read_property(socket, target, instance, property);
    if (!answer) {
      // Only a failed WeeklySchedule read is written to stderr; failures of the other three reads
      // are kept without a message.
      if (property == prop::weekly_schedule)
        std::fprintf(stderr, "Warning: WeeklySchedule read failed: %s\n", answer.error().display().c_str());
      if (!first_error) first_error = std::move(answer.error());
      continue;
    }
    answered = true;
    // The answer is stripped down to the property value before it is parsed, so the parsers see
    // only the value and its enclosing tags.
    fill(data, property, strip_read_property_response(*answer));
  }
  // A device that answered none of the four has no schedule to show, only its failure.
  if (!answered && first_error) return tv::unexpected(std::move(*first_error));
  // Once any read has answered, the failures are dropped and their fields keep what ScheduleData
  // starts with.
  return data;
}

}  // namespace pq_bacnet::schedule
