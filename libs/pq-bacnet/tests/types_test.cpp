/*
 * Checks the JSON forms of the BACnet value, config and object types, comparing each output or
 * error against an exact expected string. A value is written as a one-key object naming its
 * variant, except Null, which is a bare string. Config and object settings are read either from an
 * object with named fields or from a positional array. Every refusal is checked by its exact
 * message, so changing any error wording means changing these tables.
 */
#include "pq_bacnet/types.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>

namespace {

using nlohmann::json;
using namespace pq_bacnet::types;

// A Real is written with the shortest float text that reads back, so 0.1f gives 0.1. A Float64
// holding the widened 0.1f gives 0.10000000149011612. NaN and infinity become null. Whole values
// lose any ".0", but -0.0 keeps it so the sign survives. Past the plain-integer range the exponent
// form appears: 999999999999999 stays plain, while -1e15 becomes -1e+15.
TEST(BacnetValueJson, Written) {
  // A double NaN, for the Float64 case; the Real cases build their own float NaN and infinity.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    BacnetValue value;
    const char* json;
  } cases[] = {
      {Real{21.5f}, R"({"Real":21.5})"},
      {Real{0.1f}, R"({"Real":0.1})"},
      {Real{std::numeric_limits<float>::quiet_NaN()}, R"({"Real":null})"},
      {Real{std::numeric_limits<float>::infinity()}, R"({"Real":null})"},
      {Double{0.1}, R"({"Double":0.1})"},
      {Float64{nan}, R"({"Float64":null})"},
      {Float64{static_cast<double>(0.1f)}, R"({"Float64":0.10000000149011612})"},
      // Whole numbers without ".0": the shortest text that reads back.
      {Real{0.0f}, R"({"Real":0})"},
      {Real{260.0f}, R"({"Real":260})"},
      {Real{-3.0f}, R"({"Real":-3})"},
      {Real{16777216.0f}, R"({"Real":16777216})"},
      {Float64{0.0}, R"({"Float64":0})"},
      {Double{999999999999999.0}, R"({"Double":999999999999999})"},
      {Float64{-1e15}, R"({"Float64":-1e+15})"},
      {Float64{1e300}, R"({"Float64":1e+300})"},
      {Float64{-0.0}, R"({"Float64":-0.0})"},
      {Real{2.5f}, R"({"Real":2.5})"},
      {Unsigned{4294967295u}, R"({"Unsigned":4294967295})"},
      {Boolean{true}, R"({"Boolean":true})"},
      {Enum{3}, R"({"Enum":3})"},
      {String{"a\"b"}, R"({"String":"a\"b"})"},
      {Null{}, R"("Null")"},
  };
  // dump() is compared as whole text, so number formatting and string escaping both count.
  for (const auto& c : cases) EXPECT_EQ(to_json(c.value).dump(), c.json);
}

// Reading is looser than writing: an integer is accepted for a Real, and Null may come either as a
// bare string or as {"Null": null}.
TEST(BacnetValueJson, ReadAccepted) {
  auto real = read_bacnet_value(json::parse(R"({"Real": 3})"));
  ASSERT_TRUE(real.has_value());
  ASSERT_TRUE(std::holds_alternative<Real>(*real));
  EXPECT_EQ(std::get<Real>(*real).value, 3.0f);

  // The largest u32 must still be accepted; one more is refused in the ReadRefused test.
  auto unsigned_max = read_bacnet_value(json::parse(R"({"Unsigned": 4294967295})"));
  ASSERT_TRUE(unsigned_max.has_value());
  EXPECT_EQ(std::get<Unsigned>(*unsigned_max).value, 4294967295u);

  EXPECT_TRUE(std::holds_alternative<Null>(*read_bacnet_value(json("Null"))));
  EXPECT_TRUE(std::holds_alternative<Null>(*read_bacnet_value(json::parse(R"({"Null": null})"))));
  EXPECT_EQ(std::get<String>(*read_bacnet_value(json::parse(R"({"String": "x"})"))).value, "x");
  EXPECT_EQ(std::get<Float64>(*read_bacnet_value(json::parse(R"({"Float64": -2.5})"))).value, -2.5);

  // Out of the float range: the nearest float is an infinity, never undefined behaviour.
  auto huge = read_bacnet_value(json::parse(R"({"Real": 1e300})"));
  ASSERT_TRUE(huge.has_value());
  EXPECT_TRUE(std::isinf(std::get<Real>(*huge).value));
}

// Variant names are case-sensitive, the map must hold exactly one key, and a bare string is only a
// variant without content. Wrong JSON types are named in each message, such as integer, sequence
// or floating point.
TEST(BacnetValueJson, ReadRefused) {
  // The expected-variants text lists the variants in this fixed order, for both a bad key and a
  // bad bare string.
  const std::string variants =
      "expected one of `Real`, `Double`, `Unsigned`, `Boolean`, `Enum`, `Float64`, `String`, `Null`";
  const struct {
    const char* json;
    std::string error;
  } cases[] = {
      {R"({"Unsigned": -1})", "invalid value: integer `-1`, expected u32"},
      {R"({"Unsigned": 1.5})", "invalid type: floating point `1.5`, expected u32"},
      {R"({"Enum": 4294967296})", "invalid value: integer `4294967296`, expected u32"},
      {R"({"Float64": 1, "Real": 2})", "invalid value: map, expected map with a single key"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"real": 1})", "unknown variant `real`, " + variants},
      {R"("Foo")", "unknown variant `Foo`, " + variants},
      {R"("Real")", "invalid type: unit variant, expected newtype variant"},
      {R"(5)", "invalid type: integer `5`, expected string or map"},
      {R"([1])", "invalid type: sequence, expected string or map"},
      {R"({"Boolean": 1})", "invalid type: integer `1`, expected a boolean"},
      {R"({"String": 1})", "invalid type: integer `1`, expected a string"},
      {R"({"Real": "1"})", "invalid type: string \"1\", expected f32"},
      {R"({"Null": 0})", "invalid type: integer `0`, expected unit"},
  };
  // The streamed JSON text names the failing case in the test output.
  for (const auto& c : cases) {
    auto r = read_bacnet_value(json::parse(c.json));
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

// In the object form, only id and ip are required and unknown keys such as "extra" are ignored.
// The other fields fall back to port 47808, device 0 and a poll interval of 1000 ms. The array
// form is positional: id, ip, port, device_id, poll_interval_ms.
TEST(BacnetConfigJson, ObjectAndArrayForms) {
  auto minimal = read_bacnet_config(json::parse(R"({"id": "a", "ip": "127.0.0.1", "extra": 1})"));
  ASSERT_TRUE(minimal.has_value());
  EXPECT_EQ(minimal->port, 47808);
  EXPECT_EQ(minimal->device_id, 0u);
  EXPECT_EQ(minimal->poll_interval_ms, 1000u);

  auto full = read_bacnet_config(json::parse(R"(["a", "127.0.0.2", 47809, 100, 5])"));
  ASSERT_TRUE(full.has_value());
  EXPECT_EQ(full->ip, "127.0.0.2");
  EXPECT_EQ(full->port, 47809);
  EXPECT_EQ(full->device_id, 100u);
  EXPECT_EQ(full->poll_interval_ms, 5u);

  const struct {
    const char* json;
    const char* error;
  } refused[] = {
      {R"({"ip": "1"})", "missing field `id`"},
      {R"({})", "missing field `id`"},
      {R"({"id": "a"})", "missing field `ip`"},
      {R"({"id": "a", "ip": "b", "port": 70000})", "invalid value: integer `70000`, expected u16"},
      {R"(["a"])", "invalid length 1, expected struct BacnetConfig with 5 elements"},
      {R"(["a", "b", 1, 2, 3, 4])", "invalid length 6, expected fewer elements in array"},
      {R"("a")", "invalid type: string \"a\", expected struct BacnetConfig"},
  };
  for (const auto& c : refused) {
    auto r = read_bacnet_config(json::parse(c.json));
    ASSERT_FALSE(r.has_value()) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

// The property field defaults to "presentValue" whether the object is read from named fields or
// from a three-element array. A fourth array element sets it, as "units" does below.
TEST(BacnetObjectJson, DefaultPropertyInBothForms) {
  for (const char* text :
       {R"({"name": "t", "object_type": "analogValue", "object_instance": 1})", R"(["t", "analogValue", 1])"}) {
    auto o = read_bacnet_object(json::parse(text));
    ASSERT_TRUE(o.has_value()) << text;
    EXPECT_EQ(o->name, "t");
    EXPECT_EQ(o->object_type, "analogValue");
    EXPECT_EQ(o->object_instance, 1u);
    EXPECT_EQ(o->property, "presentValue");
  }
  // A list may mix array and object elements.
  auto list = read_bacnet_objects(
      json::parse(R"([["a", "ai", 1, "units"], {"name": "b", "object_type": "av", "object_instance": 2}])"));
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ((*list)[0].property, "units");
  // A bad element makes the whole list fail, with that element's own error and no index.
  auto bad = read_bacnet_objects(json::parse(R"([{"name": "b", "object_type": "av"}])"));
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "missing field `object_instance`");
  auto short_array = read_bacnet_object(json::parse(R"(["t", "av"])"));
  ASSERT_FALSE(short_array.has_value());
  EXPECT_EQ(short_array.error(), "invalid length 2, expected struct BacnetObject with 4 elements");
}

}  // namespace
