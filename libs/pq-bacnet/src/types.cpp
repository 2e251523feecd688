/*
 * Reads BACnet values, connection configs and object lists from JSON, and writes values back to
 * JSON. A value is a variant whose cases are named by kCaseNames in variant index order. The
 * reader takes a one-key map from a case name to its payload, or the bare string "Null".
 * write_value produces the same shapes, so its output is what the reader expects. Numbers are
 * written as short as they read back. Config and object records are read field by field through
 * jsonread tables that mark which fields are required.
 */
#include "pq_bacnet/types.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <variant>

#include <jsonread/jsonread.hpp>

#include "numeric.hpp"

namespace pq_bacnet::types {

namespace {

using Json = nlohmann::json;

// The order must match the variant's alternatives, because case_name indexes this array with
// value.index().
constexpr auto kCaseNames =
    std::to_array<std::string_view>({"Real", "Double", "Unsigned", "Boolean", "Enum", "Float64", "String", "Null"});
static_assert(kCaseNames.size() == std::variant_size_v<BacnetValue>, "one name for each case, by index");

// Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about `"`" + a + "`"`.
std::string unknown_variant(std::string_view name) {
  // Builds, for example, "unknown variant `Foo`, expected one of `Real`, `Double`, ..." with all
  // eight names in index order, each in backticks.
  std::string text = "unknown variant `";
  text.append(name).append("`, expected one of ");
  for (std::size_t i = 0; i < kCaseNames.size(); ++i) {
    if (i) text += ", ";
    text.append("`").append(kCaseNames[i]).append("`");
  }
  return text;
}

// A finite double as the JSON number written shortest: the writer prints the shortest digits
// that read back, but below 1e15 it adds ".0" to whole numbers, so those go out as integers
// (260, not 260.0); from 1e15 on it writes an exponent (1e+15). -0.0 stays a double: the
// integer would lose its sign.
Json double_number(double d) {
  // NaN and the infinities have no JSON number, so they are written as null.
  if (!std::isfinite(d)) return nullptr;
  constexpr double kFixedLimit = 1e15;
  // The trunc test keeps out any fraction, and the 1e15 bound keeps the value well inside int64,
  // so the cast is exact. For example, 260.0 goes out as 260, while 2.5 and 1e15 stay doubles.
  if (std::trunc(d) == d && std::fabs(d) < kFixedLimit && !(d == 0.0 && std::signbit(d)))
    return static_cast<std::int64_t>(d);
  return d;
}

// The shortest decimal that reads back as the same float, carried as the double that decimal
// denotes, so the JSON writer prints 0.1 rather than 0.10000000149011612.
Json float_number(float f) {
  if (!std::isfinite(f)) return nullptr;
  char buf[32];
  // std::to_chars with a float and no precision writes the shortest digits that read back as that
  // float, for example "0.1" for 0.1f. 32 characters leave room for any float.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
  // If the conversion fails, the float is widened as it is.
  if (ec != std::errc()) return double_number(static_cast<double>(f));
  double d = 0.0;
  std::from_chars(buf, end, d);
  return double_number(d);
}

// Chooses the payload's reader by case name. Real, Double and Float64 need a JSON number; Real is
// narrowed through f64_to_f32. Unsigned and Enum go through read_u32, so negative or too-large
// numbers are refused. Boolean and String need their JSON types, and Null needs JSON null.
tv::TextResult<BacnetValue> read_payload(std::string_view name, const Json& payload) {
  if (name == "Real" || name == "Double" || name == "Float64") {
    // The error names the expected type as f32 for Real and as f64 for Double and Float64.
    if (!payload.is_number()) return tv::unexpected(jsonread::invalid_type(payload, name == "Real" ? "f32" : "f64"));
    const double d = payload.get<double>();
    if (name == "Real") return BacnetValue{Real{numeric::f64_to_f32(d)}};
    if (name == "Double") return BacnetValue{Double{d}};
    return BacnetValue{Float64{d}};
  }
  if (name == "Unsigned" || name == "Enum") {
    auto n = jsonread::read_u32(payload);
    if (!n) return tv::unexpected(std::move(n.error()));
    if (name == "Unsigned") return BacnetValue{Unsigned{*n}};
    return BacnetValue{Enum{*n}};
  }
  if (name == "Boolean") {
    auto b = jsonread::read_bool(payload);
    if (!b) return tv::unexpected(std::move(b.error()));
    return BacnetValue{Boolean{*b}};
  }
  if (name == "String") {
    auto s = jsonread::read_string(payload);
    if (!s) return tv::unexpected(std::move(s.error()));
    return BacnetValue{String{std::move(*s)}};
  }
  if (name == "Null") {
    if (!payload.is_null()) return tv::unexpected(jsonread::invalid_type(payload, "unit"));
    return BacnetValue{Null{}};
  }
  // A name outside the eight is refused with the full list of known names.
  return tv::unexpected(unknown_variant(name));
}

}  // namespace

// The static_assert ties the array's size to the variant, so every index has a name.
std::string_view case_name(const BacnetValue& value) { return kCaseNames[value.index()]; }

std::string default_property() { return "presentValue"; }

// Only two shapes are accepted: the string "Null", or an object with exactly one key. Any other
// JSON type is refused as "string or map".
tv::TextResult<BacnetValue> read_bacnet_value(const Json& value) {
  if (value.is_string()) {
    const auto& name = value.get_ref<const std::string&>();
    if (name == "Null") return BacnetValue{Null{}};
    for (auto known : kCaseNames) {
      // A bare name of a case that needs a payload, such as "Real", gets its own message. A bare
      // unknown name falls through to the list of known names.
      if (name == known) return tv::unexpected(std::string("invalid type: unit variant, expected newtype variant"));
    }
    return tv::unexpected(unknown_variant(name));
  }
  if (value.is_object()) {
    // Both an empty object and {"Real":1,"Unsigned":2} are refused here, before any key is looked
    // at.
    if (value.size() != 1) return tv::unexpected(jsonread::invalid_value(value, "map with a single key"));
    auto it = value.begin();
    // The single key is the case name and its value is the payload.
    return read_payload(it.key(), it.value());
  }
  return tv::unexpected(jsonread::invalid_type(value, "string or map"));
}

// id and ip are required. port, device_id and poll_interval_ms are marked optional in the field
// table. The config is returned only if the whole record reads.
tv::TextResult<BacnetConfig> read_bacnet_config(const Json& value) {
  BacnetConfig config;
  const jsonread::Field fields[] = {
      jsonread::field("id", true, config.id, jsonread::read_string),
      jsonread::field("ip", true, config.ip, jsonread::read_string),
      jsonread::field("port", false, config.port, jsonread::read_u16),
      jsonread::field("device_id", false, config.device_id, jsonread::read_u32),
      jsonread::field("poll_interval_ms", false, config.poll_interval_ms, jsonread::read_u64),
  };
  if (auto r = jsonread::read_record(value, "BacnetConfig", fields); !r) return tv::unexpected(std::move(r.error()));
  return config;
}

// name, object_type and object_instance are required, and property is optional. object_type is
// kept as text here and is not checked against known types.
tv::TextResult<BacnetObject> read_bacnet_object(const Json& value) {
  BacnetObject object;
  const jsonread::Field fields[] = {
      jsonread::field("name", true, object.name, jsonread::read_string),
      jsonread::field("object_type", true, object.object_type, jsonread::read_string),
      jsonread::field("object_instance", true, object.object_instance, jsonread::read_u32),
      jsonread::field("property", false, object.property, jsonread::read_string),
  };
  if (auto r = jsonread::read_record(value, "BacnetObject", fields); !r) return tv::unexpected(std::move(r.error()));
  return object;
}

tv::TextResult<std::vector<BacnetObject>> read_bacnet_objects(const Json& value) {
  // Reads a JSON list, each element through read_bacnet_object.
  return jsonread::read_list(value, read_bacnet_object);
}

namespace {

// Templated on the JSON type so that the events' ordered JSON is written directly, not converted.
template <class J>
J write_value(const BacnetValue& value) {
  // Has one overload per case. Each wraps its payload in an object whose single key is the case
  // name. Null alone is written as the bare string "Null", the shape read_bacnet_value accepts for
  // it.
  struct Writer {
    static J single(const char* name, J v) {
      J j = J::object();
      j.emplace(name, std::move(v));
      return j;
    }
    // Real goes through float_number, so 0.1f is written as 0.1. Double and Float64 go through
    // double_number, so a whole 260.0 is written as 260.
    J operator()(const Real& v) const { return single("Real", float_number(v.value)); }
    J operator()(const Double& v) const { return single("Double", double_number(v.value)); }
    // Unsigned and Enum payloads are written as plain JSON integers.
    J operator()(const Unsigned& v) const { return single("Unsigned", v.value); }
    J operator()(const Boolean& v) const { return single("Boolean", v.value); }
    J operator()(const Enum& v) const { return single("Enum", v.value); }
    J operator()(const Float64& v) const { return single("Float64", double_number(v.value)); }
    J operator()(const String& v) const { return single("String", v.value); }
    J operator()(const Null&) const { return "Null"; }
  };
  return std::visit(Writer{}, value);
}

}  // namespace

// Uses the same writer as to_ordered_json, producing an unordered json object.
Json to_json(const BacnetValue& value) { return write_value<Json>(value); }

nlohmann::ordered_json to_ordered_json(const BacnetValue& value) { return write_value<nlohmann::ordered_json>(value); }

}  // namespace pq_bacnet::types
