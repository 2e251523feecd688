/*
 * Produces each tick's simulated values. The seed comes from whole milliseconds, so every point in
 * a tick draws noise from the same seed, mixed with its own key. Values are a sine wave plus that
 * noise, clamped to min and max. display_value formats the result.
 */
#include "generator.hpp"

#include <charconv>
#include <cmath>
#include <limits>

namespace pq_bacnet::device {

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ULL;
constexpr std::uint64_t kFnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t kFnvPrime = 0x100000001B3ULL;

std::uint64_t saturating_u64(double v) {
  // NaN and non-positive times give 0; times at or above 2^64 saturate.
  if (!(v > 0.0)) return 0;
  if (v >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(v);
}

double analog_value(const SimObj& p, double t_ms, std::uint64_t seed) {
  const double s = std::sin((t_ms / static_cast<double>(p.period)) * kTwoPi);
  // Example: base 20, variance 5, noise 1 at a quarter period gives s = 1, so 25 plus a noise term
  // between -0.5 and 0.499.
  double v = (p.base + s * p.variance) + noise_fraction(seed, p.key) * p.noise;
  // NaN becomes min when there is one, else max; a value below min is raised first and may then be
  // lowered to max.
  if (p.min && (v < *p.min || std::isnan(v))) v = *p.min;
  if (p.max && (v > *p.max || std::isnan(v))) v = *p.max;
  return v;
}

std::string fixed_text(double v, std::uint32_t decimals) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  // The integer part of a double has at most 309 digits.
  std::string out(312 + std::size_t{decimals}, '\0');
  const auto r =
      std::to_chars(out.data(), out.data() + out.size(), v, std::chars_format::fixed, static_cast<int>(decimals));
  out.resize(static_cast<std::size_t>(r.ptr - out.data()));
  return out;
}

}  // namespace

std::uint64_t tick_seed(double t_ms) { return (saturating_u64(t_ms) * kGoldenRatio) ^ kFnvOffsetBasis; }

double noise_fraction(std::uint64_t seed, std::string_view key) {
  std::uint64_t h = seed;
  for (const char c : key) h = (h * kFnvPrime) ^ static_cast<std::uint8_t>(c);
  // h % 1000 is 0..999, so the fraction runs from -0.5 to 0.499 in steps of 0.001.
  return static_cast<double>(h % 1000) / 1000.0 - 0.5;
}

void generate(std::span<SimObj> points, std::chrono::milliseconds since_start) {
  const double t = static_cast<double>(since_start.count());
  const std::uint64_t seed = tick_seed(t);
  for (auto& p : points) {
    if (p.manual) continue;
    switch (p.kind) {
      case PointKind::Binary:
        // A binary point does not follow the wave; it simply holds its base.
        p.value = p.base;
        break;
      case PointKind::MultiState:
        p.value = state_number(analog_value(p, t, seed));
        break;
      case PointKind::Analog:
        p.value = analog_value(p, t, seed);
        break;
    }
  }
}

std::string display_value(const SimObj& point) {
  // Any value from 0.5 up reads as Active.
  if (point.is_bool) return point.value >= 0.5 ? "Active" : "Inactive";
  std::string text = fixed_text(point.value, point.decimals);
  if (point.unit) {
    text += ' ';
    text += *point.unit;
  }
  return text;
}

}  // namespace pq_bacnet::device
