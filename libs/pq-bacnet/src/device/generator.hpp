// The values a point takes once a second until it is first written: a sine wave around `base`
// plus a noise term reproducible from the key and the time since start; and the display text
// of a value.
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "points.hpp"

namespace pq_bacnet::device {

// One seed per tick, from the whole milliseconds since start.
std::uint64_t tick_seed(double t_ms);
// The noise fraction of one key in the tick of `seed`, from -0.5 to 0.499.
double noise_fraction(std::uint64_t seed, std::string_view key);

// New values for every point that is not manual, `since_start` after the device started.
void generate(std::span<SimObj> points, std::chrono::milliseconds since_start);

// "Active"/"Inactive" for a binary point; else the value with exactly `decimals` digits after
// the point (nearest, ties to even, from the exact binary value), then " " and the unit.
std::string display_value(const SimObj& point);

}  // namespace pq_bacnet::device
