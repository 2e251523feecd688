/*
 * Checks the conversions discovery uses to show device data: value_text renders each BACnet value
 * kind, property_text joins a property's values or shows its error, extract_bacnet_value turns the
 * first value into a typed value, and unit_name names a units number. Long value lists, octet
 * strings and bit strings are cut to their first 1,000 elements with a count of the rest, so a
 * device cannot make the text grow without bound.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {
namespace {

struct TextCase {
  bacnet::Value value;
  const char* text;
};

TEST(ValueText, EveryKind) {
  // Unsigned keeps all 64 bits; reals get two decimals; octets are uppercase hex without padding,
  // so 0x00 shows as "0"; a Date adds 1900 to its year (124 gives 2024) except 255, shown as 0255;
  // an unnamed object type reads Custom.
  const std::vector<TextCase> cases = {
      {bacnet::Null{}, "Null"},
      {true, "True"},
      {false, "False"},
      {std::uint64_t{4294967296}, "4294967296"},
      {std::int64_t{-12}, "-12"},
      {21.5f, "21.50"},
      {-0.125, "-0.12"},
      {2.675, "2.67"},  // the nearest double lies below 2.675
      {std::numeric_limits<float>::quiet_NaN(), "NaN"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<float>::infinity(), "-inf"},
      {bacnet::OctetString{{0x1A, 0x2B, 0x00}}, "OctetString([1A, 2B, 0])"},
      {bacnet::OctetString{}, "OctetString([])"},
      {std::string("Zone 1"), "Zone 1"},
      {bacnet::BitString{{false, true, false, false}}, "Bits(0100)"},
      {bacnet::BitString{}, "Bits()"},
      {bacnet::Enumerated{3}, "Enum(3)"},
      {bacnet::Date{124, 3, 9, 6}, "2024-03-09 (DoW:6)"},
      {bacnet::Date{255, 255, 255, 255}, "0255-255-255 (DoW:255)"},
      {bacnet::Time{14, 3, 27, 5}, "14:03:27.05"},
      {bacnet::ObjectId{0, 7}, "Object(AnalogInput, 7)"},
      {bacnet::ObjectId{19, 2}, "Object(MultiStateValue, 2)"},
      {bacnet::ObjectId{27, 1}, "Object(TrendLogMultiple, 1)"},
      {bacnet::ObjectId{300, 1}, "Object(Custom(300), 1)"},
      {bacnet::Unknown{13, false, {0xD0}}, "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(value_text(c.value), c.text) << c.text;
  }
  // A huge double is written out in full, with two decimals.
  const auto huge = value_text(1e300);
  EXPECT_EQ(huge.size(), 301u + 3u);
  EXPECT_TRUE(huge.ends_with(".00"));
}

// Values are joined with ", ", no values give "", and an error replaces the values with its class
// and code.
TEST(PropertyText, JoinsValuesAndNamesErrors) {
  bacnet::PropertyResult two{28, std::nullopt, std::vector<bacnet::Value>{std::string("A"), std::string("B")}};
  EXPECT_EQ(property_text(two), "A, B");
  bacnet::PropertyResult none{28, std::nullopt, std::vector<bacnet::Value>{}};
  EXPECT_EQ(property_text(none), "");
  bacnet::PropertyResult error{28, std::nullopt, bacnet::ErrorInfo{2, 32}};
  EXPECT_EQ(property_text(error), "Error(2, 32)");
}

// A device can send a list of any length; the text shows the first 1,000 elements and counts the rest.
TEST(PropertyText, LongListsShowTheFirstThousandElements) {
  struct Case {
    std::size_t count;
    std::string_view tail;
  };
  // 1,000 elements show in full; 1,001 show 1,000 and "... and 1 more"; 200,000 leave 199,000
  // counted.
  for (const Case& c :
       {Case{1000, ", 1000"}, Case{1001, ", 1000, ... and 1 more"}, Case{200'000, ", 1000, ... and 199000 more"}}) {
    std::vector<bacnet::Value> values(c.count, bacnet::Value{std::uint64_t{7}});
    // Marks the first and the 1,000th element so the start and the end of the shown part can be
    // checked.
    values[0] = std::uint64_t{1};
    values[999] = std::uint64_t{1000};
    const auto text = property_text({76, std::nullopt, std::move(values)});
    EXPECT_TRUE(text.starts_with("1, 7, 7")) << c.count;
    EXPECT_TRUE(text.ends_with(c.tail)) << c.count << ": ..." << text.substr(text.size() - 40);
    // About three characters for each of the 1,000 shown elements keeps the text under 3,100.
    EXPECT_LT(text.size(), 3100u) << c.count;
  }
  // 4 << 20 is 4,194,304 octets; showing 1,000 leaves 4,193,304.
  bacnet::OctetString octets{std::vector<std::uint8_t>(4 << 20, 0xAB)};
  const auto text = value_text(octets);
  EXPECT_TRUE(text.starts_with("OctetString([AB, AB")) << text.substr(0, 40);
  EXPECT_TRUE(text.ends_with(", AB, ... and 4193304 more])")) << text.substr(text.size() - 40);
  EXPECT_LT(text.size(), 4100u);
  // 8 << 20 is 8,388,608 bits; showing 1,000 leaves 8,387,608, written without a separating comma.
  std::vector<bool> bits(8 << 20, false);
  bits[0] = true;
  const auto bit_text = value_text(bacnet::BitString{bits});
  EXPECT_TRUE(bit_text.starts_with("Bits(1000")) << bit_text.substr(0, 40);
  EXPECT_TRUE(bit_text.ends_with("000... and 8387608 more)")) << bit_text.substr(bit_text.size() - 40);
  EXPECT_LT(bit_text.size(), 1100u);
}

// Only the first value counts; 0x1'0000'0005 keeps its low 32 bits (5) and -1 becomes 4294967295;
// a Double stays a Double, and kinds with no typed counterpart give Null.
TEST(ExtractBacnetValue, FirstValueDecides) {
  using V = std::vector<bacnet::Value>;
  auto extract = [](const V& v) { return extract_bacnet_value(v); };
  EXPECT_TRUE(std::holds_alternative<types::Null>(extract({})));
  EXPECT_EQ(std::get<types::Real>(extract({21.5f, std::string("x")})).value, 21.5f);
  EXPECT_EQ(std::get<types::Double>(extract({2.5})).value, 2.5);
  EXPECT_EQ(std::get<types::Boolean>(extract({true})).value, true);
  EXPECT_EQ(std::get<types::Unsigned>(extract({std::uint64_t{0x1'0000'0005}})).value, 5u);
  EXPECT_EQ(std::get<types::Unsigned>(extract({std::int64_t{-1}})).value, 4294967295u);
  EXPECT_EQ(std::get<types::String>(extract({std::string("hi")})).value, "hi");
  EXPECT_EQ(std::get<types::Enum>(extract({bacnet::Enumerated{62}})).value, 62u);
  for (const bacnet::Value& v : V{bacnet::Null{}, bacnet::OctetString{{1}}, bacnet::BitString{{true}}, bacnet::Date{},
                                  bacnet::Time{}, bacnet::ObjectId{0, 1}, bacnet::Unknown{}}) {
    EXPECT_TRUE(std::holds_alternative<types::Null>(extract({v}))) << value_text(v);
  }
}

// Listed numbers give names; of the others checked here, 100, 101, 255, 47813, 49999 and 65536 are
// Reserved, while 256, 300, 47807, 50000 and 65535 are Custom.
TEST(UnitName, ListedReservedAndCustom) {
  EXPECT_EQ(unit_name(62), "Degrees Celsius");
  EXPECT_EQ(unit_name(95), "No Units");
  EXPECT_EQ(unit_name(98), "Percent");
  EXPECT_EQ(unit_name(47808), "Standard Cubic Feet Per Day");
  EXPECT_EQ(unit_name(100), "Reserved(100)");
  EXPECT_EQ(unit_name(101), "Reserved(101)");
  EXPECT_EQ(unit_name(255), "Reserved(255)");
  EXPECT_EQ(unit_name(256), "Custom(256)");
  EXPECT_EQ(unit_name(300), "Custom(300)");
  EXPECT_EQ(unit_name(47807), "Custom(47807)");
  EXPECT_EQ(unit_name(47813), "Reserved(47813)");
  EXPECT_EQ(unit_name(49999), "Reserved(49999)");
  EXPECT_EQ(unit_name(50000), "Custom(50000)");
  EXPECT_EQ(unit_name(65535), "Custom(65535)");
  EXPECT_EQ(unit_name(65536), "Reserved(65536)");
}

}  // namespace
}  // namespace pq_bacnet::discovery
