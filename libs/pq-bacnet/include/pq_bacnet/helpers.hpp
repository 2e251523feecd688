// Object-type and property names as the page writes them, to and from BACnet numbers
// (ANSI/ASHRAE 135 numbering).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pq_bacnet::helpers {

// "analogInput", "AI", "trend_log", ... case-insensitive; none for anything else.
std::optional<std::uint32_t> object_type_from_str(std::string_view text);
// Camel-case name for the fifteen types above, the protocol library's name otherwise
// ("Loop", "Custom(300)", "Reserved(38)").
std::string object_type_to_string(std::uint32_t object_type);

// The property names we know ("presentValue", "status_flags"), case-insensitive.
std::optional<std::uint32_t> property_id_lookup(std::string_view text);
// As property_id_lookup, falling back to Present_Value (85).
std::uint32_t property_id_from_str(std::string_view text);

}  // namespace pq_bacnet::helpers
