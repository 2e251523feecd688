/*
 * Table tests for the name and number helpers: object-type spellings both ways, property names
 * with their fallback, unit titles, and the explicit numeric conversions and deadline arithmetic.
 * Each check carries its input in the failure message, so a bad row names itself.
 */
#include "pq_bacnet/helpers.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>

#include "numeric.hpp"
#include "pq_bacnet/discovery.hpp"

namespace {

using namespace pq_bacnet::helpers;
using pq_bacnet::discovery::property_id_name;
using pq_bacnet::discovery::title_case_units;

// Case is ignored, and both camel case and the short forms are taken. Snake case is accepted for
// some types ("trend_log") but not others ("analog_input"). Custom(n) and Reserved(n) are refused
// outside their own ranges and with leading zeros, signs or spaces. 4294967596 is 2^32 + 300, so a
// parse that wrapped would give 300; it must be refused instead.
TEST(ObjectTypeFromStr, Spellings) {
  const struct {
    const char* text;
    std::optional<std::uint32_t> type;
  } cases[] = {
      {"analogInput", 0u},
      {"ANALOGINPUT", 0u},
      {"AI", 0u},
      {"analog_input", std::nullopt},
      {"analog input", std::nullopt},
      {"trend_log", 20u},
      {"trend-log", std::nullopt},
      {"trendLogMultiple", 27u},
      {"TREND_LOG_MULTIPLE", 27u},
      {"notification_class", 15u},
      {"multiStateValue", 19u},
      {"mv", 19u},
      {"device", 8u},
      {"", std::nullopt},
      {" ai", std::nullopt},
      {"analogValue\xE2\x84\xAA", std::nullopt},
      // The names object_type_to_string gives the other types, in any case.
      {"Loop", 12u},
      {"loop", 12u},
      {"NetworkPort", 56u},
      {"Networ\xE2\x84\xAAPort", 56u},
      {"IntegerValue", 45u},
      {"Custom(300)", 300u},
      {"CUSTOM(1023)", 1023u},
      {"Reserved(38)", 38u},
      {"reserved(127)", 127u},
      {"Network Port", std::nullopt},
      {"Custom(0300)", std::nullopt},
      {"Custom(12)", std::nullopt},
      {"Reserved(300)", std::nullopt},
      {"Reserved(1024)", std::nullopt},
      {"Custom(+300)", std::nullopt},
      {"Custom()", std::nullopt},
      {"Custom(300", std::nullopt},
      {"Custom (300)", std::nullopt},
      {"Custom(4294967596)", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(object_type_from_str(c.text), c.type) << c.text;
}

TEST(ObjectTypeToString, EveryNameReadsBack) {
  // Every number up to 1023 must survive the round trip. 1024 still prints as Reserved(1024), but
  // that text is refused on parse, so the loop stops at 1023.
  for (std::uint32_t t = 0; t <= 1023; ++t) EXPECT_EQ(object_type_from_str(object_type_to_string(t)), t) << t;
  EXPECT_EQ(object_type_to_string(27), "trendLogMultiple");
  EXPECT_EQ(object_type_to_string(12), "Loop");
  EXPECT_EQ(object_type_to_string(40), "CharacterstringValue");
  EXPECT_EQ(object_type_to_string(300), "Custom(300)");
  EXPECT_EQ(object_type_to_string(38), "Reserved(38)");
  EXPECT_EQ(object_type_to_string(65), "Reserved(65)");
  EXPECT_EQ(object_type_to_string(1024), "Reserved(1024)");
}

// Any unknown text, the empty string included, falls back to 85; "85" also gives 85, which this
// table cannot tell apart from the fallback. Snake case works for "activate_safe_tables" but falls
// back for two other names. property_id_lookup is the form that reports a miss.
TEST(PropertyIdFromStr, SpellingsAndFallback) {
  const struct {
    const char* text;
    std::uint32_t id;
  } cases[] = {
      {"presentValue", 85},
      {"PRESENT_VALUE", 85},
      {"nonsense", 85},
      {"", 85},
      {"85", 85},
      {"objectName", 77},
      {"effectiveperiod", 32},
      {"active_cov_subscriptions", 85},
      {"activate_safe_tables", 152},
      {"list_of_object_property_references", 85},
      {"listOfObjectPropertyReferences", 54},
      {"statusFlags", 111},
      {"ACKEDTRANSITIONS", 0},
      {"ac\xE2\x84\xAA"
       "edTransitions",
       0},
  };
  for (const auto& c : cases) EXPECT_EQ(property_id_from_str(c.text), c.id) << c.text;
  EXPECT_FALSE(property_id_lookup("nonsense").has_value());
  EXPECT_EQ(property_id_lookup("units"), 117u);
}

// property_id_name gives a camelCase name for the ids it knows and property-N otherwise; the
// twelve listed ids must parse back to themselves.
TEST(PropertyIdName, TwelveNamesRoundTrip) {
  for (std::uint32_t p : {17u, 22u, 28u, 36u, 45u, 59u, 77u, 81u, 85u, 103u, 111u, 117u})
    EXPECT_EQ(property_id_from_str(property_id_name(p)), p) << p;
  EXPECT_EQ(property_id_name(44), "property-44");
  EXPECT_EQ(property_id_name(45), "highLimit");
  // Properties a COV notification names but the object-properties request does not ask for.
  for (std::uint32_t p : {65u, 69u, 87u, 104u}) EXPECT_EQ(property_id_name(p), "property-" + std::to_string(p));
}

// Each '-' or '_' becomes one space and each piece's first letter is raised, so "a--b" keeps two
// spaces.
TEST(TitleCaseUnits, Pieces) {
  EXPECT_EQ(title_case_units("percent"), "Percent");
  EXPECT_EQ(title_case_units("degrees-celsius"), "Degrees Celsius");
  EXPECT_EQ(title_case_units("cubic_feet"), "Cubic Feet");
  EXPECT_EQ(title_case_units("a--b"), "A  B");
  EXPECT_EQ(title_case_units(""), "");
}

// f64_to_f32 rounds to nearest, ties to even. 16777217 is 2^24 + 1, halfway between two floats,
// and goes to 2^24. FLT_MAX's odd last digit is worth 2^104. So FLT_MAX + 2^102 is below half a
// step and rounds back down. FLT_MAX + 2^103 is an exact tie whose even neighbour is 2^128, giving
// infinity.
TEST(Numeric, ExplicitConversions) {
  using pq_bacnet::numeric::f64_to_f32;
  using pq_bacnet::numeric::saturating_f64_to_u32;
  const double fmax = static_cast<double>(std::numeric_limits<float>::max());
  EXPECT_EQ(f64_to_f32(16777217.0), 16777216.0f);
  EXPECT_EQ(f64_to_f32(fmax), std::numeric_limits<float>::max());
  EXPECT_EQ(f64_to_f32(fmax + 0x1p102), std::numeric_limits<float>::max());  // rounds down
  EXPECT_EQ(f64_to_f32(fmax + 0x1p103), std::numeric_limits<float>::infinity());
  EXPECT_EQ(f64_to_f32(-1e300), -std::numeric_limits<float>::infinity());
  EXPECT_TRUE(std::isnan(f64_to_f32(std::nan(""))));

  // Truncates toward zero (3.9 gives 3), maps negatives and NaN to 0, and clamps anything above
  // the u32 range, infinity included, to 4294967295.
  EXPECT_EQ(saturating_f64_to_u32(-1.0), 0u);
  EXPECT_EQ(saturating_f64_to_u32(std::nan("")), 0u);
  EXPECT_EQ(saturating_f64_to_u32(3.9), 3u);
  EXPECT_EQ(saturating_f64_to_u32(1e20), 4294967295u);
  EXPECT_EQ(saturating_f64_to_u32(std::numeric_limits<double>::infinity()), 4294967295u);

  // Adds whole seconds and saturates at time_point::max() when the sum would overflow.
  const auto now = std::chrono::steady_clock::now();
  EXPECT_EQ(pq_bacnet::numeric::deadline_after_secs(now, 5), now + std::chrono::seconds(5));
  EXPECT_EQ(pq_bacnet::numeric::deadline_after_secs(now, std::numeric_limits<std::uint64_t>::max()),
            std::chrono::steady_clock::time_point::max());
}

}  // namespace
