/*
 * Turns point definitions into the SimObj points a device thread runs. refuse_points checks each
 * definition and then the whole set before a device starts. make_point resolves the type, kind,
 * units, state count and start value. The unit table and state rounding are shared with the
 * generator.
 */
#include "points.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <utility>

#include <bacnet/object_id.hpp>

#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::device {

namespace {

struct UnitRow {
  std::string_view text;
  std::uint32_t units;
};

// Unit texts compared exactly; the first equal row wins, and any text not listed gets kNoUnits.
constexpr auto kUnits = std::to_array<UnitRow>({
    {"%", 98},
    {"W", 47},
    {"kW", 48},
    {"Pa", 53},
    {"kPa", 54},
    {"bar", 55},
    {"Hz", 27},
    {"°C", 62},
    {"°F", 64},
    {"RPM", 104},
    {"CFM", 84},
    {"m³/s", 85},
});

constexpr std::uint32_t kNoUnits = 95;

std::uint32_t resolved_type(const SimPointDef& def) {
  // A type text that names no known type falls back to Analog Value, which is why refuse_point
  // cannot reject an unknown text.
  return helpers::object_type_from_str(def.object_type).value_or(bacnet::object_type::analog_value);
}

// The largest state a multi-state point takes: its `max`, or without one the most its generated
// values reach (the generator's sine and noise at their peaks, held at `min`); never below its
// start state.
std::uint32_t largest_state(const SimPointDef& def) {
  // Example without max: base 10, variance 2, noise 1 reaches 10 + 2 + 0.5 = 12.5, which rounds to
  // state 13. With max 5 and base 10, the start state 10 still wins.
  double reach = def.max.value_or(def.base + std::abs(def.variance) + std::abs(def.noise) / 2);
  // Values are clamped up to min, so a min above the peak raises the reach.
  if (!def.max && def.min) reach = std::max(reach, *def.min);
  return static_cast<std::uint32_t>(std::max(state_number(def.base), state_number(reach)));
}

}  // namespace

PointKind kind_of_type(std::uint32_t object_type) {
  namespace ot = bacnet::object_type;
  switch (object_type) {
    case ot::binary_input:
    case ot::binary_output:
    case ot::binary_value:
      return PointKind::Binary;
    case ot::multi_state_input:
    case ot::multi_state_output:
    case ot::multi_state_value:
      return PointKind::MultiState;
    default:
      // Every other type, including non-point types, counts as Analog; is_point_type is what
      // refuses those.
      return PointKind::Analog;
  }
}

bool is_point_type(std::uint32_t object_type) {
  namespace ot = bacnet::object_type;
  switch (object_type) {
    case ot::analog_input:
    case ot::analog_output:
    case ot::analog_value:
    case ot::binary_input:
    case ot::binary_output:
    case ot::binary_value:
    case ot::multi_state_input:
    case ot::multi_state_output:
    case ot::multi_state_value:
      return true;
    default:
      return false;
  }
}

std::uint32_t unit_enum(const std::optional<std::string>& unit) {
  if (!unit) return kNoUnits;
  for (const auto& row : kUnits) {
    if (row.text == *unit) return row.units;
  }
  return kNoUnits;
}

double state_number(double value) {
  constexpr double kLargest = 4294967295.0;
  // The comparison is false for NaN, so NaN and anything below 1 become state 1.
  if (!(value >= 1.0)) return 1.0;  // NaN too
  // std::round takes halves away from zero: 2.5 gives 3.
  return std::min(std::round(value), kLargest);
}

std::optional<std::string> refuse_point(const SimPointDef& def) {
  // The checks run in order and only the first failure is reported.
  if (def.object_instance > bacnet::kMaxInstance)
    return "Point " + def.key + ": object instance " + std::to_string(def.object_instance) + " is above " +
           std::to_string(bacnet::kMaxInstance) + ", the largest BACnet object instance";
  if (def.decimals > kMaxDecimals)
    return "Point " + def.key + ": " + std::to_string(def.decimals) + " decimals are more than the " +
           std::to_string(kMaxDecimals) + " a display text can show";
  const std::uint32_t type = resolved_type(def);
  if (!is_point_type(type))
    return "Point " + def.key + ": " + def.object_type +
           " is not an object type a point can have (Analog, Binary or Multi-state Input, Output or Value)";
  const bool binary = kind_of_type(type) == PointKind::Binary;
  if (def.is_bool && !binary)
    return "Point " + def.key + ": " + def.object_type + " is not a binary object type, but is_bool is set";
  if (!def.is_bool && binary)
    return "Point " + def.key + ": " + def.object_type + " is a binary object type, but is_bool is not set";
  return std::nullopt;
}

std::optional<std::string> refuse_points(std::span<const SimPointDef> defs, std::uint32_t device_id) {
  // Every definition passes its own checks before any uniqueness check runs.
  for (const auto& d : defs) {
    if (auto why = refuse_point(d)) return why;
  }
  // For example, device id 7 gives the reserved name SimDevice-7.
  const std::string device_name = std::string(kDeviceNamePrefix) + std::to_string(device_id);
  std::unordered_map<std::uint64_t, std::size_t> objects;
  // These maps key on views into `defs`, which outlive the maps within this call.
  std::unordered_map<std::string_view, std::size_t> keys, labels;
  objects.reserve(defs.size());
  keys.reserve(defs.size());
  labels.reserve(defs.size());
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto& d = defs[i];
    const std::uint32_t type = resolved_type(d);
    if (d.label.empty()) return "Point " + d.key + " has an empty label, and every object needs a name";
    if (d.label == device_name) return "Point " + d.key + " is labelled " + d.label + ", the Device object's name";
    // Duplicate keys are reported by 1-based position, since the key alone cannot tell the two
    // points apart.
    if (auto [at, added] = keys.try_emplace(d.key, i); !added)
      return "Points " + std::to_string(at->second + 1) + " and " + std::to_string(i + 1) + " both have the key " +
             d.key;
    // Type in the high 32 bits and instance in the low 32 make one key per object; type 2,
    // instance 5 gives (2 << 32) | 5.
    if (auto [at, added] = objects.try_emplace((std::uint64_t{type} << 32) | d.object_instance, i); !added)
      return "Points " + defs[at->second].key + " and " + d.key + " are both " + helpers::object_type_to_string(type) +
             " " + std::to_string(d.object_instance);
    if (auto [at, added] = labels.try_emplace(d.label, i); !added)
      return "Points " + defs[at->second].key + " and " + d.key + " are both labelled " + d.label +
             ", and object names are unique in a device";
  }
  return std::nullopt;
}

SimObj make_point(const SimPointDef& def) {
  SimObj p;
  p.key = def.key;
  p.label = def.label;
  p.object_type = resolved_type(def);
  p.object_instance = def.object_instance;
  p.base = def.base;
  p.variance = def.variance;
  p.noise = def.noise;
  // A zero period would divide by zero in analog_value, so it becomes 1 ms.
  p.period = def.period == 0 ? 1 : def.period;
  p.min = def.min;
  p.max = def.max;
  p.decimals = def.decimals;
  p.unit = def.unit;
  p.kind = kind_of_type(p.object_type);
  // Binary and multi-state points leave units empty, so they get no Units property.
  if (p.kind == PointKind::Analog) p.units = unit_enum(def.unit);
  p.is_bool = def.is_bool;
  p.writable = def.writable;
  if (p.kind == PointKind::MultiState) p.number_of_states = largest_state(def);
  // A multi-state point starts at its rounded state number; the others start at base.
  p.value = p.kind == PointKind::MultiState ? state_number(def.base) : def.base;
  return p;
}

std::vector<SimObj> make_points(std::span<const SimPointDef> defs) {
  std::vector<SimObj> points;
  points.reserve(defs.size());
  for (const auto& d : defs) points.push_back(make_point(d));
  return points;
}

// Linear scan; the pointer stays valid only while the points' storage is not reallocated, and is
// nullptr when no key matches.
SimObj* find_point(std::span<SimObj> points, std::string_view key) {
  for (auto& p : points) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

}  // namespace pq_bacnet::device
