/*
 * Checks the lookup tables that turn BACnet numbers into standard identifiers, library names, unit
 * symbols and vendor names, and the reverse lookups from names back to numbers. Each test calls
 * the free functions of tables.hpp and property.hpp directly with fixed inputs, so the tests share
 * no state and need no call order. A number with no entry is expected to give an empty result that
 * tests false. A present entry must compare equal to the expected string view or number.
 */
#include <gtest/gtest.h>

#include "bacnet/property.hpp"
#include "bacnet/tables.hpp"

namespace bacnet {
namespace {

// Each table is probed at a known entry and at a gap: 38 among object types and 18 among
// properties have no entry. The lookup must report nothing there rather than a neighbour's name.
TEST(Tables, LookupsByNumber) {
  EXPECT_EQ(object_type_identifier(0), "analog-input");
  EXPECT_EQ(object_type_identifier(64), "color-temperature");
  EXPECT_FALSE(object_type_identifier(38));
  EXPECT_EQ(object_type_from_identifier("trend-log-multiple"), 27u);

  EXPECT_EQ(property_identifier(85), "present-value");
  EXPECT_EQ(property_identifier(4194333), "write-every-scheduled-action");
  EXPECT_FALSE(property_identifier(18));
  EXPECT_EQ(property_from_identifier("object-list"), 76u);

  EXPECT_EQ(unit_identifier(62), "degrees-celsius");
  EXPECT_EQ(unit_identifier(234), "pH");
  // Units are sparse: 100 and 47813 are holes while 47981, further up, is present, so the table
  // cannot be one dense range.
  EXPECT_FALSE(unit_identifier(100));
  EXPECT_FALSE(unit_identifier(47813));
  EXPECT_EQ(unit_identifier(47981), "picoseconds");

  EXPECT_EQ(error_class_identifier(2), "property");
  EXPECT_EQ(error_code_identifier(32), "unknown-property");
  EXPECT_EQ(reject_reason_identifier(9), "unrecognized-service");
  EXPECT_EQ(abort_reason_identifier(4), "segmentation-not-supported");
  EXPECT_EQ(segmentation_identifier(3), "no-segmentation");
  // Segmentation stops at 3, so 4 is the first number past the table.
  EXPECT_FALSE(segmentation_identifier(4));
}

// The named constants must equal the numbers the tables file their identifiers under. The streamed
// n names the constant that drifted.
TEST(Tables, NamedErrorsAndReasonsAreTheTablesNumbers) {
  const std::vector<std::pair<std::uint32_t, std::string_view>> classes = {
      {error_class::device, "device"},
      {error_class::object, "object"},
      {error_class::property, "property"},
      {error_class::resources, "resources"},
      {error_class::security, "security"},
      {error_class::services, "services"},
      {error_class::vt, "vt"},
      {error_class::communication, "communication"},
  };
  for (const auto& [n, id] : classes) EXPECT_EQ(error_class_identifier(n), id) << n;
  const std::vector<std::pair<std::uint32_t, std::string_view>> codes = {
      {error_code::other, "other"},
      {error_code::invalid_data_type, "invalid-data-type"},
      {error_code::no_space_to_add_list_element, "no-space-to-add-list-element"},
      {error_code::unknown_object, "unknown-object"},
      {error_code::unknown_property, "unknown-property"},
      {error_code::value_out_of_range, "value-out-of-range"},
      {error_code::write_access_denied, "write-access-denied"},
      {error_code::invalid_array_index, "invalid-array-index"},
      {error_code::property_is_not_an_array, "property-is-not-an-array"},
  };
  for (const auto& [n, id] : codes) EXPECT_EQ(error_code_identifier(n), id) << n;
  EXPECT_EQ(reject_reason_identifier(reject_reason::invalid_tag), "invalid-tag");
  EXPECT_EQ(reject_reason_identifier(reject_reason::missing_required_parameter), "missing-required-parameter");
  EXPECT_EQ(abort_reason_identifier(abort_reason::segmentation_not_supported), "segmentation-not-supported");
}

// Names are keyed by bit position in the services-supported bit string. Position 0 and position 48
// are the lowest and highest named, and 49 is the first past the end.
TEST(Tables, ServicesSupportedBits) {
  const std::vector<std::pair<std::uint32_t, std::string_view>> bits = {
      {service_supported_bit::subscribe_cov, "subscribeCOV"},
      {service_supported_bit::read_property, "readProperty"},
      {service_supported_bit::read_property_multiple, "readPropertyMultiple"},
      {service_supported_bit::write_property, "writeProperty"},
      {service_supported_bit::who_is, "who-Is"},
      {0, "acknowledgeAlarm"},
      {48, "you-Are"},
  };
  for (const auto& [n, name] : bits) EXPECT_EQ(service_supported_name(n), name) << n;
  EXPECT_FALSE(service_supported_name(49));
}

TEST(Tables, NamedPropertyIdentifiersAreTheTablesNumbers) {
  // static_assert pins these two constants at compile time, so a wrong value stops the build
  // instead of failing a run.
  static_assert(property::present_value == 85 && property::object_list == 76);
  EXPECT_EQ(property_identifier(property::object_identifier), "object-identifier");
  EXPECT_EQ(property_identifier(property::write_every_scheduled_action), "write-every-scheduled-action");
  EXPECT_EQ(property_identifier(property::protocol_services_supported), "protocol-services-supported");
}

// Library names are CamelCase and differ from the hyphenated identifiers. The loop below demands a
// name for every type from 0 to 64 except 38.
TEST(Tables, LibraryNamesOfObjectTypes) {
  const std::vector<std::pair<std::uint32_t, std::string_view>> names = {
      {0, "AnalogInput"},       {7, "Command"},          {8, "Device"},
      {9, "EventEnrollment"},   {13, "MultiStateInput"}, {19, "MultiStateValue"},
      {27, "TrendLogMultiple"}, {39, "BitstringValue"},  {41, "DatepatternValue"},
      {64, "ColorTemperature"},
  };
  for (const auto& [n, name] : names) EXPECT_EQ(object_type_name(n), name) << n;
  EXPECT_FALSE(object_type_name(38));
  EXPECT_FALSE(object_type_name(65));
  EXPECT_FALSE(object_type_name(128));
  for (std::uint32_t t = 0; t <= 64; ++t) EXPECT_EQ(object_type_name(t).has_value(), t != 38) << t;
  // The reverse lookup ignores letter case, as colortemperature and COMMAND show, but not extra or
  // missing characters: a trailing space, a cut name and an empty name all find nothing.
  for (const auto& [n, name] : names) EXPECT_EQ(object_type_from_name(name), n) << name;
  EXPECT_EQ(object_type_from_name("colortemperature"), 64u);
  EXPECT_EQ(object_type_from_name("COMMAND"), 7u);
  EXPECT_FALSE(object_type_from_name("Command "));
  EXPECT_FALSE(object_type_from_name("Comman"));
  EXPECT_FALSE(object_type_from_name(""));
}

TEST(Tables, UnitSymbols) {
  // The symbols are UTF-8 text with degree signs, superscripts and middle dots, so these literals
  // must stay UTF-8 encoded.
  EXPECT_EQ(unit_symbol(62), "°C");
  EXPECT_EQ(unit_symbol(0), "m²");
  EXPECT_EQ(unit_symbol(15), "cos φ");
  EXPECT_EQ(unit_symbol(128), "J/(kg·K)");
  EXPECT_EQ(unit_symbol(47815), "mrem/h");
  EXPECT_FALSE(unit_symbol(95));  // no-units
  EXPECT_FALSE(unit_symbol(47816));
  // Every unit with a symbol is a unit the table knows.
  for (std::uint32_t u = 0; u < 50000; ++u) {
    // The scan from 0 to 49999 covers every unit number used above, so no number can have a symbol
    // while lacking an identifier.
    if (unit_symbol(u)) {
      EXPECT_TRUE(unit_identifier(u)) << u;
    }
  }
}

// Spot entries, a gap at 1395, a number far beyond the table, and the total count. Adding or
// removing a vendor means updating 1564.
TEST(Tables, VendorRegistry) {
  EXPECT_EQ(vendor_name(0), "ASHRAE");
  EXPECT_EQ(vendor_name(863), "Kron Instrumentos Elétricos Ltda");
  EXPECT_FALSE(vendor_name(1395));
  EXPECT_FALSE(vendor_name(100000));
  EXPECT_EQ(vendor_count(), 1564u);
}

}  // namespace
}  // namespace bacnet
