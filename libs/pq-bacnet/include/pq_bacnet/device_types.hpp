// Point definitions of the simulated device, as the page sends them to sim_start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet::device {

// One point of the simulated device; declaration order is the array form's order.
struct SimPointDef {
  std::string key;
  std::string label;
  std::string object_type;
  std::uint32_t object_instance = 0;
  double base = 0.0;
  double variance = 0.0;
  double noise = 0.0;
  std::uint64_t period = 0;  // milliseconds; 0 is taken as 1 by the device
  std::optional<double> min;
  std::optional<double> max;
  std::uint32_t decimals = 0;
  std::optional<std::string> unit;
  bool is_bool = false;
  bool writable = false;
};

// Object form (snake-case keys, unknown keys ignored, min/max/unit may be null) or array form
// (4 to 14 elements by position). Errors carry the texts the page sees.
tv::TextResult<SimPointDef> read_sim_point_def(const nlohmann::json& value);
// A JSON array of point definitions.
tv::TextResult<std::vector<SimPointDef>> read_sim_point_defs(const nlohmann::json& value);

}  // namespace pq_bacnet::device
