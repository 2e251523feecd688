// Values, tags and connection settings as they travel between the page and the native side,
// with their JSON forms. Readers return the exact texts the page sees inside the dispatcher's
// invalid-args message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet::types {

// The eight cases of a value, in their JSON order.
struct Real {
  float value = 0.0f;
};
struct Double {
  double value = 0.0;
};
struct Unsigned {
  std::uint32_t value = 0;
};
struct Boolean {
  bool value = false;
};
struct Enum {
  std::uint32_t value = 0;
};
struct Float64 {
  double value = 0.0;
};
struct String {
  std::string value;
};
struct Null {};

using BacnetValue = std::variant<Real, Double, Unsigned, Boolean, Enum, Float64, String, Null>;

// "Real", "Double", ... "Null".
std::string_view case_name(const BacnetValue& value);

struct BacnetConfig {
  std::string id;
  std::string ip;
  std::uint16_t port = 47808;
  std::uint32_t device_id = 0;
  std::uint64_t poll_interval_ms = 1000;
};

// "presentValue": the property of a tag read without one.
std::string default_property();

struct BacnetObject {
  std::string name;
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::string property = default_property();
};

// Single-key object ({"Real": 1.5}) or the bare string "Null".
tv::TextResult<BacnetValue> read_bacnet_value(const nlohmann::json& value);
// Object form (fields by name) or array form (fields by position).
tv::TextResult<BacnetConfig> read_bacnet_config(const nlohmann::json& value);
tv::TextResult<BacnetObject> read_bacnet_object(const nlohmann::json& value);
tv::TextResult<std::vector<BacnetObject>> read_bacnet_objects(const nlohmann::json& value);

// {"Real": 21.5}, {"Float64": null} for a non-finite float, "Null" for Null.
nlohmann::json to_json(const BacnetValue& value);
// The same, as the ordered JSON of events.
nlohmann::ordered_json to_ordered_json(const BacnetValue& value);

}  // namespace pq_bacnet::types
