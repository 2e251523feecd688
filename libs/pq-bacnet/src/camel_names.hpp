// The object types that the page names in camel case ("analogInput"), by number: the names
// object_type_to_string gives them and that a COV notification's series key is made of.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace pq_bacnet::helpers {

inline constexpr std::pair<std::uint32_t, std::string_view> kCamelNames[] = {
    {0, "analogInput"},      {1, "analogOutput"},      {2, "analogValue"},        {3, "binaryInput"},
    {4, "binaryOutput"},     {5, "binaryValue"},       {6, "calendar"},           {8, "device"},
    {13, "multiStateInput"}, {14, "multiStateOutput"}, {15, "notificationClass"}, {17, "schedule"},
    {19, "multiStateValue"}, {20, "trendLog"},         {27, "trendLogMultiple"},
};

// None for a type without a camel-case name.
constexpr std::optional<std::string_view> camel_name(std::uint32_t type) {
  for (const auto& [number, name] : kCamelNames) {
    if (number == type) return name;
  }
  return std::nullopt;
}

}  // namespace pq_bacnet::helpers
