/*
 * Reads simulated point definitions from JSON. Each record goes through one table of named fields:
 * key, label, object_type and object_instance are required and the rest optional. min, max and
 * unit also accept null as absent. A list reads every element with the same record reader.
 */
#include "pq_bacnet/device_types.hpp"

#include <array>

#include <jsonread/jsonread.hpp>

namespace pq_bacnet::device {

namespace {

using Json = nlohmann::json;

// null reads as absent; anything else with `reader`.
template <class Reader>
auto nullable(Reader reader) {
  using T = std::decay_t<decltype(*reader(Json()))>;
  // T is the reader's success type, deduced without calling the reader, so a nullable field holds
  // std::optional<T>.
  return [reader](const Json& v) -> tv::TextResult<std::optional<T>> {
    if (v.is_null()) return std::optional<T>();
    auto r = reader(v);
    // A reader's error passes through unchanged, so the message stays the one the plain reader
    // gives.
    if (!r) return tv::unexpected(std::move(r.error()));
    return std::optional<T>(std::move(*r));
  };
}

}  // namespace

tv::TextResult<SimPointDef> read_sim_point_def(const Json& value) {
  using jsonread::field;
  SimPointDef d;
  const std::array fields = {
      field("key", true, d.key, jsonread::read_string),
      field("label", true, d.label, jsonread::read_string),
      field("object_type", true, d.object_type, jsonread::read_string),
      field("object_instance", true, d.object_instance, jsonread::read_u32),
      field("base", false, d.base, jsonread::read_f64),
      field("variance", false, d.variance, jsonread::read_f64),
      field("noise", false, d.noise, jsonread::read_f64),
      field("period", false, d.period, jsonread::read_u64),
      field("min", false, d.min, nullable(jsonread::read_f64)),
      field("max", false, d.max, nullable(jsonread::read_f64)),
      field("decimals", false, d.decimals, jsonread::read_u32),
      field("unit", false, d.unit, nullable(jsonread::read_string)),
      field("is_bool", false, d.is_bool, jsonread::read_bool),
      field("writable", false, d.writable, jsonread::read_bool),
  };
  // On any field error the partly filled `d` is dropped and only the error is returned.
  if (auto r = jsonread::read_record(value, "SimPointDef", fields); !r) return tv::unexpected(std::move(r.error()));
  return d;
}

tv::TextResult<std::vector<SimPointDef>> read_sim_point_defs(const Json& value) {
  return jsonread::read_list(value, read_sim_point_def);
}

}  // namespace pq_bacnet::device
