// Enumeration tables with their BACnet numbers (ANSI/ASHRAE 135) and the vendor registry.
// Identifiers are the standard's ASN.1 spellings ("analog-input", "present-value",
// "degrees-celsius"). Lookups of numbers the tables do not hold give nullopt.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace bacnet {

std::optional<std::string_view> object_type_identifier(std::uint32_t type);
// Upper-camel library names: "AnalogInput", "MultiStateValue", "Command", "ColorTemperature".
std::optional<std::string_view> object_type_name(std::uint32_t type);
// The inverse, ignoring ASCII case ("networkport" gives 56).
std::optional<std::uint32_t> object_type_from_name(std::string_view name);
std::optional<std::uint32_t> object_type_from_identifier(std::string_view identifier);

std::optional<std::string_view> property_identifier(std::uint32_t property);
std::optional<std::uint32_t> property_from_identifier(std::string_view identifier);

std::optional<std::string_view> unit_identifier(std::uint32_t unit);
// Display symbol ("°C", "m³/h"); nullopt for units without one.
std::optional<std::string_view> unit_symbol(std::uint32_t unit);

std::optional<std::string_view> vendor_name(std::uint32_t vendor_id);
std::size_t vendor_count();

std::optional<std::string_view> error_class_identifier(std::uint32_t error_class);
std::optional<std::string_view> error_code_identifier(std::uint32_t error_code);
std::optional<std::string_view> reject_reason_identifier(std::uint32_t reason);
std::optional<std::string_view> abort_reason_identifier(std::uint32_t reason);
// The service at a bit of BACnetServicesSupported ("readProperty", "who-Is").
std::optional<std::string_view> service_supported_name(std::uint32_t bit);
// BACnetSegmentation 0..3: segmented-both, segmented-transmit, segmented-receive, no-segmentation.
std::optional<std::string_view> segmentation_identifier(std::uint32_t segmentation);

namespace error_class {
inline constexpr std::uint32_t device = 0, object = 1, property = 2, resources = 3, security = 4, services = 5, vt = 6,
                               communication = 7;
}
namespace error_code {
inline constexpr std::uint32_t other = 0, invalid_data_type = 9, no_space_to_add_list_element = 19, unknown_object = 31,
                               unknown_property = 32, value_out_of_range = 37, write_access_denied = 40,
                               invalid_array_index = 42, property_is_not_an_array = 50;
}
namespace reject_reason {
inline constexpr std::uint8_t other = 0, buffer_overflow = 1, inconsistent_parameters = 2,
                              invalid_parameter_data_type = 3, invalid_tag = 4, missing_required_parameter = 5,
                              parameter_out_of_range = 6, too_many_arguments = 7, undefined_enumeration = 8,
                              unrecognized_service = 9;
}
// Bits of BACnetServicesSupported.
namespace service_supported_bit {
inline constexpr std::uint32_t subscribe_cov = 5, read_property = 12, read_property_multiple = 14, write_property = 15,
                               who_is = 34;
}
namespace abort_reason {
inline constexpr std::uint8_t other = 0, buffer_overflow = 1, invalid_apdu_in_this_state = 2,
                              preempted_by_higher_priority_task = 3, segmentation_not_supported = 4;
}

}  // namespace bacnet
