/*
 * Copies the simulated points into a SimSnapshot and writes snapshots as ordered JSON. Keys keep
 * the order they are assigned here. Each point carries its object type as text and its display
 * value beside the raw value.
 */
#include "snapshot.hpp"

#include <cmath>

#include "generator.hpp"
#include "optional_json.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::device {

namespace {

using OJson = nlohmann::ordered_json;
using pq_bacnet::detail::optional_json;

}  // namespace

SimSnapshot make_snapshot(std::uint32_t device_id, std::uint16_t port, std::span<const SimObj> points) {
  // running is always true here, since only the running device thread makes snapshots.
  SimSnapshot s{device_id, port, true, {}};
  s.points.reserve(points.size());
  for (const auto& p : points) {
    s.points.push_back(SimSnapPoint{p.key, p.label, helpers::object_type_to_string(p.object_type), p.object_instance,
                                    p.unit, p.value, display_value(p), p.writable, p.is_bool, p.decimals, p.min,
                                    p.max});
  }
  return s;
}

OJson to_json(const SimSnapPoint& p) {
  OJson j = OJson::object();
  j["key"] = p.key;
  j["label"] = p.label;
  j["object_type"] = p.object_type;
  j["object_instance"] = p.object_instance;
  j["unit"] = optional_json(p.unit);
  // JSON cannot hold NaN or infinity, so such a value is written as null.
  j["value"] = std::isfinite(p.value) ? OJson(p.value) : OJson(nullptr);
  j["display"] = p.display;
  j["writable"] = p.writable;
  // The bool flag becomes a text kind, "bool" or "analog".
  j["kind"] = p.is_bool ? "bool" : "analog";
  j["decimals"] = p.decimals;
  j["min"] = optional_json(p.min);
  j["max"] = optional_json(p.max);
  return j;
}

OJson to_json(const SimSnapshot& s) {
  OJson points = OJson::array();
  for (const auto& p : s.points) points.push_back(to_json(p));
  OJson j = OJson::object();
  j["device_id"] = s.device_id;
  j["port"] = s.port;
  j["running"] = s.running;
  j["points"] = std::move(points);
  return j;
}

}  // namespace pq_bacnet::device
