// Number conversions with every out-of-range case spelt out (plain casts would be undefined).
#pragma once

#include <chrono>
#include <cstdint>

namespace pq_bacnet::numeric {

// Nearest float; magnitudes beyond the float range become the infinity of their sign, NaN
// stays NaN.
float f64_to_f32(double value);

// Truncates toward zero and saturates: NaN and negatives give 0, values above 2^32-1 give 2^32-1.
std::uint32_t saturating_f64_to_u32(double value);

// now + seconds, saturating at the clock's largest time point.
std::chrono::steady_clock::time_point deadline_after_secs(std::chrono::steady_clock::time_point now,
                                                          std::uint64_t seconds);

}  // namespace pq_bacnet::numeric
