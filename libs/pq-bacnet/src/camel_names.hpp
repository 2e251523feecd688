// The object types that the page names in camel case ("analogInput"), by number: the names
// object_type_to_string gives them and that a COV notification's series key is made of.
#pragma once

#include <cstdint>

#include "short_text.hpp"

namespace pq_bacnet::helpers {

struct CamelName {
  std::uint32_t type;
  text::PaddedText<24> name;
};

inline constexpr CamelName kCamelNames[] = {
    {0, "analogInput"},      {1, "analogOutput"},      {2, "analogValue"},        {3, "binaryInput"},
    {4, "binaryOutput"},     {5, "binaryValue"},       {6, "calendar"},           {8, "device"},
    {13, "multiStateInput"}, {14, "multiStateOutput"}, {15, "notificationClass"}, {17, "schedule"},
    {19, "multiStateValue"}, {20, "trendLog"},         {27, "trendLogMultiple"},
};

// None for a type without a camel-case name.
constexpr const text::PaddedText<24>* camel_name(std::uint32_t type) {
  for (const auto& [number, name] : kCamelNames) {
    if (number == type) return &name;
  }
  return nullptr;
}

}  // namespace pq_bacnet::helpers
