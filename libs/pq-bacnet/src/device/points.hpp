// The points of a running simulated device: one SimObj per definition, owned by the device's
// thread; the unit table; and the checks a definition passes before a device starts.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "pq_bacnet/device_types.hpp"

namespace pq_bacnet::device {

// What the object type makes of a point: analog objects hold a Real and have Units; binary ones
// hold inactive/active, multi-state ones a state number from 1, and neither has Units.
enum class PointKind { Analog, Binary, MultiState };
PointKind kind_of_type(std::uint32_t object_type);

// The object types a point may have: Analog, Binary and Multi-state Input, Output and Value.
// Any other (a second Device, a Schedule, an Integer Value) has properties a point does not.
bool is_point_type(std::uint32_t object_type);

struct SimObj {
  std::string key;
  std::string label;
  std::uint32_t object_type = 0;  // a type text that names none gives Analog Value
  std::uint32_t object_instance = 0;
  double base = 0.0;
  double variance = 0.0;
  double noise = 0.0;
  std::uint64_t period = 1;  // milliseconds, never 0
  std::optional<double> min;
  std::optional<double> max;
  std::uint32_t decimals = 0;
  std::optional<std::string> unit;
  PointKind kind = PointKind::Analog;  // from object_type
  std::optional<std::uint32_t> units;  // the Units property: analog points only, from `unit`
  bool is_bool = false;
  bool writable = false;               // for the page only; the device never consults it
  std::uint32_t number_of_states = 0;  // multi-state points only: the largest state it takes
  double value = 0.0;
  bool manual = false;  // set by the first write; the generator leaves the point alone from then on
};

// The state a multi-state point's value stands for: the nearest whole number, at least 1 (also
// for NaN) and at most 4294967295.
double state_number(double value);

// The Device object's name is this and the device id in decimal.
inline constexpr std::string_view kDeviceNamePrefix = "SimDevice-";

// Largest `decimals` a display text is formatted with.
inline constexpr std::uint32_t kMaxDecimals = 65535;

// Engineering-unit number of a unit text (exact, case-sensitive); no-units for any other text or
// none.
std::uint32_t unit_enum(const std::optional<std::string>& unit);

// Why the device cannot serve this definition; none when it can. Its type text names a point
// type or no type at all (Analog Value), and `is_bool` is set exactly for the binary types.
std::optional<std::string> refuse_point(const SimPointDef& def);

// Why these definitions cannot be one device with this id; none when they can: a point it cannot
// serve, an empty label, or two points with the same object, key or label (Object_Name is
// unique in a device, the Device object's own name included). The text names the points.
std::optional<std::string> refuse_points(std::span<const SimPointDef> defs, std::uint32_t device_id);

SimObj make_point(const SimPointDef& def);
std::vector<SimObj> make_points(std::span<const SimPointDef> defs);

// The first point whose key equals `key` byte for byte.
SimObj* find_point(std::span<SimObj> points, std::string_view key);

}  // namespace pq_bacnet::device
