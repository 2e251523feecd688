// The object types that the page names in camel case ("analogInput"), by number: the names
// object_type_to_string gives them and that a COV notification's series key is made of; and the
// properties that COV notifications and the object-properties answer name so ("presentValue").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include <bacnet/property.hpp>

namespace pq_bacnet::helpers {

using CamelName = std::pair<std::uint32_t, std::string_view>;

// The name of `number` in `table`; none when it has none there.
template <std::size_t N>
constexpr std::optional<std::string_view> camel_name_in(const CamelName (&table)[N], std::uint32_t number) {
  for (const auto& [n, name] : table) {
    if (n == number) return name;
  }
  return std::nullopt;
}

inline constexpr CamelName kCamelNames[] = {
    {0, "analogInput"},      {1, "analogOutput"},      {2, "analogValue"},        {3, "binaryInput"},
    {4, "binaryOutput"},     {5, "binaryValue"},       {6, "calendar"},           {8, "device"},
    {13, "multiStateInput"}, {14, "multiStateOutput"}, {15, "notificationClass"}, {17, "schedule"},
    {19, "multiStateValue"}, {20, "trendLog"},         {27, "trendLogMultiple"},
};

// None for a type without a camel-case name.
constexpr std::optional<std::string_view> camel_name(std::uint32_t type) { return camel_name_in(kCamelNames, type); }

inline constexpr CamelName kCamelPropertyNames[] = {
    {bacnet::property::notification_class, "notificationClass"},
    {bacnet::property::cov_increment, "covIncrement"},
    {bacnet::property::description, "description"},
    {bacnet::property::event_state, "eventState"},
    {bacnet::property::high_limit, "highLimit"},
    {bacnet::property::low_limit, "lowLimit"},
    {bacnet::property::max_pres_value, "maxPresValue"},
    {bacnet::property::min_pres_value, "minPresValue"},
    {bacnet::property::object_name, "objectName"},
    {bacnet::property::out_of_service, "outOfService"},
    {bacnet::property::present_value, "presentValue"},
    {bacnet::property::priority_array, "priorityArray"},
    {bacnet::property::reliability, "reliability"},
    {bacnet::property::relinquish_default, "relinquishDefault"},
    {bacnet::property::status_flags, "statusFlags"},
    {bacnet::property::units, "units"},
};

// None for a property without a camel-case name; each caller names the others its own way.
constexpr std::optional<std::string_view> camel_property_name(std::uint32_t property) {
  return camel_name_in(kCamelPropertyNames, property);
}

}  // namespace pq_bacnet::helpers
