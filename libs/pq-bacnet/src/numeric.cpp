/*
 * Converts doubles to float and to uint32, and adds seconds to a steady-clock time, with each
 * out-of-range case handled explicitly.
 */
#include "numeric.hpp"

#include <cmath>
#include <limits>

namespace pq_bacnet::numeric {

float f64_to_f32(double value) {
  constexpr double kMax = static_cast<double>(std::numeric_limits<float>::max());
  // Half a unit in the last place above FLT_MAX: from here on round-to-nearest gives infinity.
  constexpr double kOverflow = kMax + 0x1p103;
  if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
  const double magnitude = std::fabs(value);
  if (magnitude <= kMax) return static_cast<float>(value);
  const float limit =
      magnitude < kOverflow ? std::numeric_limits<float>::max() : std::numeric_limits<float>::infinity();
  return value < 0 ? -limit : limit;
}

std::uint32_t saturating_f64_to_u32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  // 4294967295.0 is exact in a double; values just below it, such as 4294967294.9, truncate to
  // 4294967294.
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

std::chrono::steady_clock::time_point deadline_after_secs(std::chrono::steady_clock::time_point now,
                                                          std::uint64_t seconds) {
  using Clock = std::chrono::steady_clock;
  const auto room = Clock::time_point::max() - now;
  // The room is truncated to whole seconds, so a request equal to it also saturates, and the cast
  // below cannot overflow.
  const auto room_secs = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(room).count());
  if (seconds >= room_secs) return Clock::time_point::max();
  return now + std::chrono::seconds(static_cast<std::int64_t>(seconds));
}

}  // namespace pq_bacnet::numeric
