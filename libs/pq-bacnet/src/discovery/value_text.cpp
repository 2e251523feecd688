// The texts and page values of property values, and unit names.
#include <bacnet/tables.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "number_text.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::discovery {

namespace {

// Uppercase hex with no padding or prefix: 10 gives "A", 255 gives "FF". Eight characters hold any
// 32-bit unsigned value.
std::string upper_hex(unsigned v) {
  char buf[8];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, 16);
  std::string s(buf, end);
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A device may send megabytes of elements; the text keeps the first kTextElements of them and
// counts the rest, so one property cannot swell the page's JSON without bound.
constexpr std::size_t kTextElements = 1000;

// The texts of the first kTextElements of `count` elements joined with `separator`, then how many
// were left out.
template <class TextOf>
std::string capped_join(std::size_t count, std::string_view separator, TextOf text_of) {
  std::string s;
  // With 1003 elements and ", " the text holds 1000 element texts, then ", ... and 3 more"; with
  // the empty bit separator, the tail follows the last bit directly.
  const std::size_t shown = std::min(count, kTextElements);
  for (std::size_t i = 0; i < shown; ++i) {
    if (i) s += separator;
    s += text_of(i);
  }
  if (count > shown) s += std::string(separator) + "... and " + std::to_string(count - shown) + " more";
  return s;
}

std::string object_id_text(const bacnet::ObjectId& id) {
  auto name = bacnet::object_type_name(id.type);
  // Falls back to the helpers' type text when the table has no name for the type.
  const std::string type = name ? std::string(*name) : helpers::object_type_to_string(id.type);
  return "Object(" + type + ", " + std::to_string(id.instance) + ")";
}

}  // namespace

std::string value_text(const bacnet::Value& value) {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, bacnet::Null>) {
          return "Null";
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_same_v<T, std::uint64_t> || std::is_same_v<T, std::int64_t>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, float>) {
          // Both float widths go through the same two-decimal formatter, so a float and a double
          // with the same value print alike.
          return text::fixed(static_cast<double>(v), 2);
        } else if constexpr (std::is_same_v<T, double>) {
          return text::fixed(v, 2);
        } else if constexpr (std::is_same_v<T, bacnet::OctetString>) {
          return "OctetString([" +
                 capped_join(v.bytes.size(), ", ", [&](std::size_t i) { return upper_hex(v.bytes[i]); }) + "])";
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, bacnet::BitString>) {
          // One character per bit, in the list's order: bits {1, 0, 1} give "Bits(101)".
          return "Bits(" + capped_join(v.bits.size(), "", [&](std::size_t i) { return v.bits[i] ? "1" : "0"; }) + ")";
        } else if constexpr (std::is_same_v<T, bacnet::Enumerated>) {
          return "Enum(" + std::to_string(v.value) + ")";
        } else if constexpr (std::is_same_v<T, bacnet::Date>) {
          // A stored year of 255 is passed through as is; any other stored year is offset by 1900.
          const unsigned year = v.year == 255 ? 255u : v.year + 1900u;
          return text::padded(year, 4) + "-" + text::padded(v.month, 2) + "-" + text::padded(v.day, 2) +
                 " (DoW:" + std::to_string(v.weekday) + ")";
        } else if constexpr (std::is_same_v<T, bacnet::Time>) {
          return text::padded(v.hour, 2) + ":" + text::padded(v.minute, 2) + ":" + text::padded(v.second, 2) + "." +
                 text::padded(v.hundredths, 2);
        } else if constexpr (std::is_same_v<T, bacnet::ObjectId>) {
          return object_id_text(v);
        } else {
          return "Unknown";
        }
      },
      value);
}

std::string property_text(const bacnet::PropertyResult& result) {
  if (const auto* error = std::get_if<bacnet::ErrorInfo>(&result.result))
    return "Error(" + std::to_string(error->error_class) + ", " + std::to_string(error->error_code) + ")";
  const auto& values = std::get<std::vector<bacnet::Value>>(result.result);
  // An empty value list gives an empty string; several values are joined with ", " up to the
  // element cap.
  return capped_join(values.size(), ", ", [&](std::size_t i) { return value_text(values[i]); });
}

// Only the first value counts, and an empty list gives Null.
types::BacnetValue extract_bacnet_value(std::span<const bacnet::Value> values) {
  if (values.empty()) return types::Null{};
  return std::visit(
      [](const auto& v) -> types::BacnetValue {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, float>) {
          return types::Real{v};
        } else if constexpr (std::is_same_v<T, double>) {
          return types::Double{v};
        } else if constexpr (std::is_same_v<T, bool>) {
          return types::Boolean{v};
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          // Only the low 32 bits are kept: 2^32 + 5 becomes 5.
          return types::Unsigned{static_cast<std::uint32_t>(v)};  // low 32 bits
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          // A signed value is reinterpreted through uint64 and then cut to 32 bits, so -1 becomes
          // 4294967295.
          return types::Unsigned{static_cast<std::uint32_t>(static_cast<std::uint64_t>(v))};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return types::String{v};
        } else if constexpr (std::is_same_v<T, bacnet::Enumerated>) {
          return types::Enum{v.value};
        } else {
          // Octet strings, bit strings, dates, times, object identifiers and Null all map to Null.
          return types::Null{};
        }
      },
      values.front());
}

std::string unit_name(std::uint32_t unit) {
  if (auto id = bacnet::unit_identifier(unit)) return title_case_units(*id);
  // A code with no table entry is labelled Custom when it lies in 256–47807 or 50000–65535, and
  // Reserved otherwise: 300 gives "Custom(300)", 48000 gives "Reserved(48000)".
  const bool custom = (unit >= 256 && unit <= 47807) || (unit >= 50000 && unit <= 65535);
  return std::string(custom ? "Custom(" : "Reserved(") + std::to_string(unit) + ")";
}

}  // namespace pq_bacnet::discovery
