#include "points.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include <bacnet/object_id.hpp>

#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::device {

namespace {

struct UnitRow {
  std::string_view text;
  std::uint32_t units;
};

constexpr std::array<UnitRow, 12> kUnits{{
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
}};

constexpr std::uint32_t kNoUnits = 95;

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
      return PointKind::Analog;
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
  if (!(value >= 1.0)) return 1.0;  // NaN too
  return std::min(std::round(value), kLargest);
}

std::optional<std::string> refuse_point(const SimPointDef& def) {
  if (def.object_instance > bacnet::kMaxInstance)
    return "Point " + def.key + ": object instance " + std::to_string(def.object_instance) + " is above " +
           std::to_string(bacnet::kMaxInstance) + ", the largest BACnet object instance";
  if (def.decimals > kMaxDecimals)
    return "Point " + def.key + ": " + std::to_string(def.decimals) + " decimals are more than the " +
           std::to_string(kMaxDecimals) + " a display text can show";
  const bool binary =
      kind_of_type(helpers::object_type_from_str(def.object_type).value_or(bacnet::object_type::analog_value)) ==
      PointKind::Binary;
  if (def.is_bool && !binary)
    return "Point " + def.key + ": " + def.object_type + " is not a binary object type, but is_bool is set";
  if (!def.is_bool && binary)
    return "Point " + def.key + ": " + def.object_type + " is a binary object type, but is_bool is not set";
  return std::nullopt;
}

SimObj make_point(const SimPointDef& def) {
  SimObj p;
  p.key = def.key;
  p.label = def.label;
  p.object_type = helpers::object_type_from_str(def.object_type).value_or(bacnet::object_type::analog_value);
  p.object_instance = def.object_instance;
  p.base = def.base;
  p.variance = def.variance;
  p.noise = def.noise;
  p.period = def.period == 0 ? 1 : def.period;
  p.min = def.min;
  p.max = def.max;
  p.decimals = def.decimals;
  p.unit = def.unit;
  p.kind = kind_of_type(p.object_type);
  if (p.kind == PointKind::Analog) p.units = unit_enum(def.unit);
  p.is_bool = def.is_bool;
  p.writable = def.writable;
  p.value = p.kind == PointKind::MultiState ? state_number(def.base) : def.base;
  return p;
}

std::vector<SimObj> make_points(std::span<const SimPointDef> defs) {
  std::vector<SimObj> points;
  points.reserve(defs.size());
  for (const auto& d : defs) points.push_back(make_point(d));
  return points;
}

SimObj* find_point(std::span<SimObj> points, std::string_view key) {
  for (auto& p : points) {
    if (p.key == key) return &p;
  }
  return nullptr;
}

}  // namespace pq_bacnet::device
