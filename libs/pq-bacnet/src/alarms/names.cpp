/*
 * Turns event-state numbers and event-transition bits into the texts that the alarm entries carry.
 */
#include "pq_bacnet/alarm.hpp"

#include <array>

namespace pq_bacnet::alarm {

std::string event_state_name(std::uint32_t state) {
  static constexpr auto kNames =
      std::to_array<const char*>({"normal", "fault", "offnormal", "highLimit", "lowLimit", "lifeSafetyAlarm"});
  // States 0 to 5 have names; any other, such as 7, gives "unknown(7)".
  if (state < kNames.size()) return kNames[state];
  return "unknown(" + std::to_string(state) + ")";
}

std::string transition_bits_to_string(std::uint8_t bits) {
  static constexpr auto kTransitions =
      std::to_array<std::pair<std::uint8_t, const char*>>({{1, "ToOffNormal"}, {2, "ToFault"}, {4, "ToNormal"}});
  std::string out;
  // Names follow in a fixed order, joined by ", ": bits 5 give "ToOffNormal, ToNormal", 0 gives an
  // empty string, and bits above 4 are ignored.
  for (const auto& [bit, name] : kTransitions) {
    if ((bits & bit) == 0) continue;
    if (!out.empty()) out += ", ";
    out += name;
  }
  return out;
}

}  // namespace pq_bacnet::alarm
