// Strict readers for JSON values handed over by the page, with the error texts the page sees.
//
// Wording follows one convention throughout: "invalid type: {found}, expected {wanted}" when the
// JSON kind is wrong, "invalid value: {found}, expected {wanted}" when the kind fits but the value
// does not (an integer out of range). Integers are never rounded or clamped.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>
#include <tv/expected.hpp>

namespace jsonread {

using Json = nlohmann::json;

// How a value is named in a message: `string "abc"`, "integer `5`", "floating point `5.0`",
// "boolean `true`", "null", "map", "sequence".
std::string describe(const Json& value);

std::string invalid_type(const Json& found, std::string_view expected);
std::string invalid_value(const Json& found, std::string_view expected);

tv::TextResult<std::uint16_t> read_u16(const Json& v);
tv::TextResult<std::uint32_t> read_u32(const Json& v);
tv::TextResult<std::uint64_t> read_u64(const Json& v);
tv::TextResult<std::int32_t> read_i32(const Json& v);
tv::TextResult<double> read_f64(const Json& v);
tv::TextResult<bool> read_bool(const Json& v);
tv::TextResult<std::string> read_string(const Json& v);

// One field of a record read from either its object form (fields by name, unknown keys ignored)
// or its array form (fields by position in declaration order, optional ones may be left off the
// end). `read` stores the value and returns an error text on a misfit.
struct Field {
  std::string_view name;
  bool required;
  std::function<tv::TextResult<void>(const Json&)> read;
};

// Reads `value` into the fields; absent optional fields keep what the caller initialised.
// `record` names the record in messages ("BacnetConfig").
tv::TextResult<void> read_record(const Json& value, std::string_view record, std::span<const Field> fields);

// Reads a sequence with `reader` item by item; the first item that does not fit ends it with
// that item's error.
template <class Reader>
auto read_list(const Json& value, Reader reader)
    -> tv::TextResult<std::vector<std::decay_t<decltype(*reader(value))>>> {
  if (!value.is_array()) return tv::unexpected(invalid_type(value, "a sequence"));
  std::vector<std::decay_t<decltype(*reader(value))>> out;
  out.reserve(value.size());
  for (const auto& item : value) {
    auto r = reader(item);
    if (!r) return tv::unexpected(std::move(r.error()));
    out.push_back(std::move(*r));
  }
  return out;
}

// Helper to build a Field that stores into `out` with `reader`.
template <class T, class Reader>
Field field(std::string_view name, bool required, T& out, Reader reader) {
  return Field{name, required, [&out, reader](const Json& v) -> tv::TextResult<void> {
                 auto r = reader(v);
                 if (!r) return tv::unexpected(std::move(r.error()));
                 out = std::move(*r);
                 return {};
               }};
}

}  // namespace jsonread
