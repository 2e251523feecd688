/*
 * Implements the strict readers: each one checks the JSON kind, then for integers the range of the
 * target type, and builds its error text with describe(), which names the offending value.
 * read_record takes a record either as an object, read by field name, or as an array, read by
 * position, and stops at the first field that does not fit.
 */
#include "jsonread/jsonread.hpp"

#include <charconv>
#include <limits>
#include <system_error>

namespace jsonread {

namespace {

// to_chars gives the shortest text that reads back as the same double; ".0" is added when there is
// no point, exponent or 'n' (as in nan or inf), so 1e3 prints as `1000.0`. A to_chars failure
// yields "NaN".
std::string format_double(double d) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  if (ec != std::errc()) return "NaN";
  std::string s(buf, end);
  if (s.find_first_of(".eEn") == std::string::npos) s += ".0";  // 5 -> 5.0, as a float reads
  return s;
}

// Unsigned JSON numbers are compared with T's max directly; signed ones are checked against T's
// min, and against T's max through uint64 only when positive, so no comparison mixes signs. For
// u32, -1 fails the min check (0) and 4294967296 fails the max check; floats, strings and all
// other kinds are type errors.
template <class T>
tv::TextResult<T> read_integer(const Json& v, std::string_view name) {
  if (v.is_number_unsigned()) {
    auto n = v.get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) return tv::unexpected(invalid_value(v, name));
    return static_cast<T>(n);
  }
  if (v.is_number_integer()) {
    auto n = v.get<std::int64_t>();
    if (n < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
        (n > 0 && static_cast<std::uint64_t>(n) > static_cast<std::uint64_t>(std::numeric_limits<T>::max())))
      return tv::unexpected(invalid_value(v, name));
    return static_cast<T>(n);
  }
  return tv::unexpected(invalid_type(v, name));
}

}  // namespace

std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + format_double(v.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + Json(v.get<std::string>()).dump();
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    default:
      return "unknown";
  }
}

std::string invalid_type(const Json& found, std::string_view expected) {
  return "invalid type: " + describe(found) + ", expected " + std::string(expected);
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return "invalid value: " + describe(found) + ", expected " + std::string(expected);
}

tv::TextResult<std::uint16_t> read_u16(const Json& v) { return read_integer<std::uint16_t>(v, "u16"); }
tv::TextResult<std::uint32_t> read_u32(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
tv::TextResult<std::uint64_t> read_u64(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }
tv::TextResult<std::int32_t> read_i32(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }

tv::TextResult<double> read_f64(const Json& v) {
  if (!v.is_number()) return tv::unexpected(invalid_type(v, "f64"));
  return v.get<double>();
}

tv::TextResult<bool> read_bool(const Json& v) {
  if (!v.is_boolean()) return tv::unexpected(invalid_type(v, "a boolean"));
  return v.get<bool>();
}

tv::TextResult<std::string> read_string(const Json& v) {
  if (!v.is_string()) return tv::unexpected(invalid_type(v, "a string"));
  return v.get<std::string>();
}

tv::TextResult<void> read_record(const Json& value, std::string_view record, std::span<const Field> fields) {
  const std::string name = "struct " + std::string(record);
  // Fields are read in the order of `fields`, not of the keys. Presence is checked only after all
  // reads, so a misfit in a present field is reported before a missing required one.
  if (value.is_object()) {
    for (const auto& f : fields) {
      auto it = value.find(std::string(f.name));
      if (it == value.end()) continue;
      if (auto r = f.read(*it); !r) return r;
    }
    for (const auto& f : fields) {
      if (f.required && !value.contains(std::string(f.name)))
        return tv::unexpected("missing field `" + std::string(f.name) + "`");
    }
    return {};
  }
  if (value.is_array()) {
    // Length must lie between the count of required fields and the count of all fields. With Rec's
    // 2 required of 3 fields, a length of 1 fails, 2 or 3 read by position, and 4 fails.
    std::size_t required = 0;
    for (const auto& f : fields) required += f.required ? 1 : 0;
    const std::size_t n = value.size();
    if (n < required)
      return tv::unexpected("invalid length " + std::to_string(n) + ", expected " + name + " with " +
                            std::to_string(fields.size()) + " elements");
    if (n > fields.size())
      return tv::unexpected("invalid length " + std::to_string(n) + ", expected fewer elements in array");
    for (std::size_t i = 0; i < n; ++i) {
      if (auto r = fields[i].read(value[i]); !r) return r;
    }
    return {};
  }
  return tv::unexpected(invalid_type(value, name));
}

}  // namespace jsonread
