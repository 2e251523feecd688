// Device inspection and object properties against a fake device on loopback.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include <bacnet/services/read_property_multiple.hpp>

#include "discovery/inspection.hpp"
#include "discovery/object_properties.hpp"
#include "pq_bacnet/discovery.hpp"
#include "rpm_device.hpp"

namespace pq_bacnet::discovery {
namespace {

using bacnet::ErrorInfo;
using bacnet::PropertyResult;
using bacnet::Value;
using testing::RpmDevice;
using Values = std::vector<Value>;

// Instance the client asks for; the result carries it even when the answer names another object.
constexpr std::uint32_t kDevice = 4711;

// A result for `property` with the given values and nothing in its second field.
PropertyResult values(std::uint32_t property, Values v) { return {property, std::nullopt, std::move(v)}; }
// A result for `property` that failed with error class `c` and code `k`; the defaults 2 and 32
// read as "Error(2, 32)".
PropertyResult error(std::uint32_t property, std::uint32_t c = 2, std::uint32_t k = 32) {
  return {property, std::nullopt, ErrorInfo{c, k}};
}

// The whole inspection is one 57-octet request: the first ten octets run up to the service choice,
// with the length 57 in octets 2 and 3, invoke id 3 in octet 8 and service 14 in octet 9.
TEST(InspectDevice, RequestFrame) {
  RpmDevice device({});
  ASSERT_TRUE(inspect_device_blocking(device.endpoint(), kDevice));
  const auto got = device.received();
  ASSERT_EQ(got.size(), 1u);
  const auto& frame = got[0].datagram;
  ASSERT_EQ(frame.size(), 57u);
  EXPECT_EQ((bacnet::Bytes(frame.begin(), frame.begin() + 10)),
            (bacnet::Bytes{0x81, 0x0A, 0x00, 57, 0x01, 0x04, 0x02, 0x05, 3, 14}));
  auto specs = bacnet::decode_read_property_multiple_request(got[0].service_data());
  ASSERT_TRUE(specs);
  ASSERT_EQ(specs->size(), 1u);
  // The single access specification names object type 8 with the requested instance.
  EXPECT_EQ((*specs)[0].object, (bacnet::ObjectId{8, kDevice}));
  std::vector<std::uint32_t> asked;
  for (const auto& p : (*specs)[0].properties) asked.push_back(p.property);
  // Twenty properties in this exact order; adding or removing one changes both this list and the
  // frame size checked above.
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{77, 121, 120, 70, 44,  12, 28, 58, 98, 139,
                                               97, 96,  112, 62, 107, 11, 73, 57, 56, 155}));
}

// The answer names instance 99 instead of 4711 and fails every requested property.
TEST(InspectDevice, EveryPropertyAnError) {
  bacnet::ReadAccessResult access{{8, 99}, {}};
  // inspection_properties() supplies the identifiers, so the failed results cover the same set the
  // request asked for.
  for (auto p : inspection_properties()) access.results.push_back(error(p));
  RpmDevice device({access});
  auto got = inspect_device_blocking(device.endpoint(), kDevice);
  ASSERT_TRUE(got) << got.error().display();
  types::DeviceInspection want;
  want.device_instance = kDevice;  // the connection's, not the answer's
  using TextField = std::optional<std::string> types::DeviceInspection::*;
  // Each of these 13 text fields takes the error's text; every other field, numbers included,
  // stays empty, so a failed property never yields a number.
  for (TextField f : std::vector<TextField>{
           &types::DeviceInspection::object_name, &types::DeviceInspection::vendor_name,
           &types::DeviceInspection::model_name, &types::DeviceInspection::firmware_revision,
           &types::DeviceInspection::application_software_version, &types::DeviceInspection::description,
           &types::DeviceInspection::location, &types::DeviceInspection::segmentation_supported,
           &types::DeviceInspection::system_status, &types::DeviceInspection::local_time,
           &types::DeviceInspection::local_date, &types::DeviceInspection::services_supported,
           &types::DeviceInspection::object_types_supported})
    want.*f = "Error(2, 32)";
  EXPECT_EQ(*got, want);
}

// Vendor id from property 120: a Real is cut toward zero and clamped to the 32-bit range, NaN
// giving 0 and 5e9 giving 4294967295; integers keep their low 32 bits, so 0x1'0000'0005 gives 5
// and -1 gives 4294967295; an Enumerated is taken as is; a Double, a string or no value gives
// nothing.
TEST(InspectDevice, NumberFields) {
  struct Case {
    Values given;
    std::optional<std::uint32_t> vendor_id;
  };
  const std::vector<Case> cases = {
      {{7.9f}, 7u},
      {{7.9}, std::nullopt},  // Double is not taken
      {{-3.0f}, 0u},
      {{std::numeric_limits<float>::quiet_NaN()}, 0u},
      {{5e9f}, 4294967295u},
      {{std::uint64_t{0x1'0000'0005}}, 5u},
      {{std::int64_t{-1}}, 4294967295u},
      {{bacnet::Enumerated{12}}, 12u},
      {{std::string("12")}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh device per case, answering the device object with that single property.
    RpmDevice device({{{8, kDevice}, {values(120, c.given)}}});
    auto got = inspect_device_blocking(device.endpoint(), kDevice);
    ASSERT_TRUE(got);
    // The value's own text names the failing case.
    EXPECT_EQ(got->vendor_id, c.vendor_id) << (c.given.empty() ? "no value" : value_text(c.given[0]));
  }
}

// One answer mixing texts, a repeated property, an error after a value and an identifier that was
// not requested.
TEST(InspectDevice, TextsAndLastOccurrence) {
  RpmDevice device({{{8, kDevice},
                     {values(77, {std::string("Plant")}), values(107, {bacnet::Enumerated{3}}),
                      values(57, {bacnet::Time{14, 3, 27, 5}}), values(97, {bacnet::BitString{{true, false}}}),
                      values(98, {std::uint64_t{1}}), values(98, {std::string("x")}),  // last one: no number
                      values(70, {std::string("first")}), error(70, 1, 2), values(999, {std::uint64_t{1}})}}});
  auto got = inspect_device_blocking(device.endpoint(), kDevice);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->object_name, "Plant");
  // Kinds other than strings fall back to value_text, so Enumerated 3 reads "Enum(3)".
  EXPECT_EQ(got->segmentation_supported, "Enum(3)");
  EXPECT_EQ(got->local_time, "14:03:27.05");
  // Bits are shown in order: true, false gives "Bits(10)".
  EXPECT_EQ(got->services_supported, "Bits(10)");
  // Property 98 comes twice; the later string replaces the earlier Unsigned 1, and a string yields
  // no number.
  EXPECT_EQ(got->protocol_version, std::nullopt);
  // The error after "first" wins: the last occurrence sets the field, error or not.
  EXPECT_EQ(got->model_name, "Error(1, 2)");
  // Property 999 was not requested and fills nothing.
  EXPECT_EQ(got->device_address_binding, std::nullopt);
  EXPECT_EQ(got->object_count, std::nullopt);
}

// An acknowledgement with no read-access result is still a success, leaving every field but the
// instance empty.
TEST(InspectDevice, EmptyAcknowledgementGivesOnlyTheInstance) {
  RpmDevice device({});
  auto got = inspect_device_blocking(device.endpoint(), kDevice);
  ASSERT_TRUE(got);
  types::DeviceInspection want;
  want.device_instance = kDevice;
  EXPECT_EQ(*got, want);
}

// A FakeDevice with no handler never answers, so the request ends in a timeout naming the device's
// endpoint.
TEST(InspectDevice, SilentDeviceTimesOut) {
  testing::FakeDevice silent(nullptr);
  auto got = inspect_device_blocking(silent.endpoint(), kDevice);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().display(), "Timeout: BACnet confirmed request timeout for " + silent.endpoint().to_string());
}

// Object type 2, instance 17: a 41-octet request whose octet 8, the invoke id, is 2.
TEST(ReadObjectProperties, RequestFrame) {
  RpmDevice device({});
  auto got = read_object_properties_blocking(device.endpoint(), 2, 17);
  ASSERT_TRUE(got);
  EXPECT_FALSE(*got);  // no read-access result: nothing
  const auto rx = device.received();
  ASSERT_EQ(rx.size(), 1u);
  ASSERT_EQ(rx[0].datagram.size(), 41u);
  EXPECT_EQ(rx[0].datagram[8], 2);
  auto specs = bacnet::decode_read_property_multiple_request(rx[0].service_data());
  ASSERT_TRUE(specs);
  EXPECT_EQ((*specs)[0].object, (bacnet::ObjectId{2, 17}));
  std::vector<std::uint32_t> asked;
  for (const auto& p : (*specs)[0].properties) asked.push_back(p.property);
  // Twelve properties in this order, whatever the object type.
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{77, 28, 85, 111, 117, 103, 81, 36, 17, 45, 59, 22}));
}

// A named scenario: the property results the fake device returns and the checks on the resulting
// detail.
struct DetailCase {
  const char* name;
  std::vector<PropertyResult> results;
  std::function<void(const types::BacnetObjectDetail&)> check;
};

// Each case answers for object type 0, instance 3, named "analogInput"; the checks rely on
// d.properties keeping the answer's order.
TEST(ReadObjectProperties, EdgeCases) {
  using D = types::BacnetObjectDetail;
  // out_of_service is set only from a Boolean, so Enumerated 1 leaves it empty, and an error as
  // its last occurrence clears it.
  const std::vector<DetailCase> cases = {
      {"present value Real 21.5",
       {values(85, {21.5f})},
       [](const D& d) {
         // A Real is written with two decimals in the summary field and in the raw text, while the
         // typed value keeps 21.5.
         EXPECT_EQ(d.present_value, "21.50");
         ASSERT_EQ(d.properties.size(), 1u);
         EXPECT_EQ(d.properties[0].property_name, "presentValue");
         EXPECT_EQ(d.properties[0].property_identifier, 85u);
         EXPECT_EQ(std::get<types::Real>(d.properties[0].value).value, 21.5f);
         EXPECT_EQ(d.properties[0].raw_value, "21.50");
       }},
      {"units 62",
       {values(117, {bacnet::Enumerated{62}})},
       [](const D& d) {
         // Enumerated units are looked up: 62 gives a name and a symbol, and the name replaces
         // "Enum(62)" as the raw text.
         EXPECT_EQ(d.units, "Degrees Celsius");
         EXPECT_EQ(d.units_symbol, "°C");
         EXPECT_EQ(d.properties[0].raw_value, "Degrees Celsius");
         EXPECT_EQ(std::get<types::Enum>(d.properties[0].value).value, 62u);
       }},
      {"units 95",
       {values(117, {bacnet::Enumerated{95}})},
       [](const D& d) {
         // A listed unit may have no symbol.
         EXPECT_EQ(d.units, "No Units");
         EXPECT_EQ(d.units_symbol, std::nullopt);
       }},
      {"units 300",
       {values(117, {bacnet::Enumerated{300}})},
       [](const D& d) {
         // Unlisted units follow unit_name: 300 reads Custom, 100 Reserved.
         EXPECT_EQ(d.units, "Custom(300)");
         EXPECT_EQ(d.units_symbol, std::nullopt);
       }},
      {"units 100", {values(117, {bacnet::Enumerated{100}})}, [](const D& d) { EXPECT_EQ(d.units, "Reserved(100)"); }},
      {"units as Unsigned",
       {values(117, {std::uint64_t{62}})},
       [](const D& d) {
         // Only an Enumerated is looked up; an Unsigned 62 stays the plain number with no symbol.
         EXPECT_EQ(d.units, "62");
         EXPECT_EQ(d.units_symbol, std::nullopt);
         EXPECT_EQ(d.properties[0].raw_value, "62");
       }},
      {"units error",
       {error(117)},
       [](const D& d) {
         // A failed property gives its error text and a Null typed value.
         EXPECT_EQ(d.units, "Error(2, 32)");
         EXPECT_TRUE(std::holds_alternative<types::Null>(d.properties[0].value));
       }},
      {"out of service Enumerated 1",
       {values(81, {bacnet::Enumerated{1}})},
       [](const D& d) { EXPECT_EQ(d.out_of_service, std::nullopt); }},
      {"out of service True", {values(81, {true})}, [](const D& d) { EXPECT_EQ(d.out_of_service, true); }},
      {"out of service error",
       {values(81, {true}), error(81)},
       [](const D& d) {
         EXPECT_EQ(d.out_of_service, std::nullopt);  // the last occurrence decides
         EXPECT_EQ(d.properties.size(), 2u);         // every occurrence has its entry
       }},
      {"status flags",
       {values(111, {bacnet::BitString{{false, true, false, false}}})},
       [](const D& d) { EXPECT_EQ(d.status_flags, "Bits(0100)"); }},
      {"two strings",
       {values(28, {std::string("A"), std::string("B")})},
       [](const D& d) {
         // Several values are joined with ", " for the text, while the typed value is the first
         // one.
         EXPECT_EQ(d.description, "A, B");
         EXPECT_EQ(std::get<types::String>(d.properties[0].value).value, "A");
       }},
      {"error entry",
       {error(77)},
       [](const D& d) {
         // An error on the name works like any other failed property.
         EXPECT_EQ(d.object_name, "Error(2, 32)");
         EXPECT_TRUE(std::holds_alternative<types::Null>(d.properties[0].value));
         EXPECT_EQ(d.properties[0].raw_value, "Error(2, 32)");
       }},
      {"reliability and others",
       {values(103, {bacnet::Enumerated{0}}), values(45, {80.0f}), values(44, {})},
       [](const D& d) {
         // Reliability has no lookup, so Enumerated 0 stays "Enum(0)".
         EXPECT_EQ(d.reliability, "Enum(0)");
         EXPECT_EQ(d.properties[1].property_name, "highLimit");
         // An identifier without a name reads "property-44"; its empty value list gives Null and
         // an empty raw text.
         EXPECT_EQ(d.properties[2].property_name, "property-44");
         EXPECT_TRUE(std::holds_alternative<types::Null>(d.properties[2].value));
         EXPECT_EQ(d.properties[2].raw_value, "");
         // present_value stays empty unless property 85 is in the answer.
         EXPECT_EQ(d.present_value, std::nullopt);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RpmDevice device({{{0, 3}, c.results}});
    auto got = read_object_properties_blocking(device.endpoint(), 0, 3);
    ASSERT_TRUE(got) << got.error().display();
    // got is the call's result and *got the optional detail; both must be set for the checks.
    ASSERT_TRUE(*got);
    EXPECT_EQ((*got)->object_type, "analogInput");
    EXPECT_EQ((*got)->object_instance, 3u);
    c.check(**got);
  }
}

// The answer's first result names type 12, instance 1, though 0/2 was asked for; only that first
// read-access result is used.
TEST(ReadObjectProperties, FirstReadAccessResultIsTheAnswer) {
  RpmDevice device({{{12, 1}, {values(85, {1.0f})}}, {{0, 2}, {values(85, {2.0f})}}});
  auto got = read_object_properties_blocking(device.endpoint(), 0, 2);
  ASSERT_TRUE(got && *got);
  EXPECT_EQ((*got)->object_type, "Loop");  // named from the answer, not the request
  EXPECT_EQ((*got)->present_value, "1.00");
}

// A Complex-ACK whose service data {0x0C, 0x00} does not decode as an acknowledgement fails with a
// Read error, not an empty detail.
TEST(ReadObjectProperties, UndecodableAcknowledgement) {
  testing::FakeDevice device([](testing::FakeDevice& d, const testing::Incoming& in) {
    if (auto a = in.apdu()) d.send(in.from, testing::complex_ack(a->invoke_id, 14, {0x0C, 0x00}));
  });
  auto got = read_object_properties_blocking(device.endpoint(), 0, 2);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().display().starts_with("Read failed: RPM response decode: ")) << got.error().display();
}

}  // namespace
}  // namespace pq_bacnet::discovery
