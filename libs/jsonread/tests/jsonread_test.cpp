/*
 * Pins the exact error texts of the readers: range and type errors for each integer width, misfits
 * for floats, booleans and strings, both record forms with their length and missing-field errors,
 * and list reading that stops at the first bad item.
 */
#include "jsonread/jsonread.hpp"

#include <gtest/gtest.h>

using jsonread::Json;

namespace {

struct IntCase {
  const char* json;
  const char* want;  // value as text, or the error text
};

// Turns a result into its value via to_string or into its error text, so each case compares a
// single string.
template <class Reader>
std::string run(Reader reader, const char* text) {
  auto r = reader(Json::parse(text));
  if (!r) return r.error();
  return std::to_string(*r);
}

TEST(JsonRead, U32RefusesWhatDoesNotFit) {
  // 1e3 parses as a floating point number, so it is a type error although its value would fit,
  // just like 5.0.
  const IntCase cases[] = {
      {"0", "0"},
      {"4294967295", "4294967295"},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"5.0", "invalid type: floating point `5.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"\"12\"", "invalid type: string \"12\", expected u32"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"null", "invalid type: null, expected u32"},
      {"[1]", "invalid type: sequence, expected u32"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(jsonread::read_u32, c.json), c.want) << c.json;
}

TEST(JsonRead, OtherIntegerWidths) {
  EXPECT_EQ(run(jsonread::read_u16, "65535"), "65535");
  EXPECT_EQ(run(jsonread::read_u16, "70000"), "invalid value: integer `70000`, expected u16");
  EXPECT_EQ(run(jsonread::read_i32, "-60"), "-60");
  EXPECT_EQ(run(jsonread::read_i32, "-2147483649"), "invalid value: integer `-2147483649`, expected i32");
  EXPECT_EQ(run(jsonread::read_i32, "2147483648"), "invalid value: integer `2147483648`, expected i32");
  EXPECT_EQ(run(jsonread::read_u64, "18446744073709551615"), "18446744073709551615");
  EXPECT_EQ(run(jsonread::read_u64, "-5"), "invalid value: integer `-5`, expected u64");
}

TEST(JsonRead, FloatsBoolsStrings) {
  EXPECT_EQ(*jsonread::read_f64(Json::parse("3")), 3.0);
  EXPECT_EQ(jsonread::read_f64(Json("x")).error(), "invalid type: string \"x\", expected f64");
  EXPECT_EQ(jsonread::read_bool(Json(1)).error(), "invalid type: integer `1`, expected a boolean");
  EXPECT_EQ(jsonread::read_string(Json(1.5)).error(), "invalid type: floating point `1.5`, expected a string");
}

struct Rec {
  std::string id;
  std::string ip;
  std::uint16_t port = 47808;
};

// port keeps its 47808 default when the key is absent, because read_record writes only the fields
// it finds.
tv::TextResult<Rec> read_rec(const Json& v) {
  Rec r;
  const jsonread::Field fields[] = {
      jsonread::field("id", true, r.id, jsonread::read_string),
      jsonread::field("ip", true, r.ip, jsonread::read_string),
      jsonread::field("port", false, r.port, jsonread::read_u16),
  };
  // The error is wrapped again because read_record returns TextResult<void>, while this function
  // returns TextResult<Rec>.
  if (auto ok = jsonread::read_record(v, "Rec", fields); !ok) return tv::unexpected(ok.error());
  return r;
}

TEST(JsonRead, RecordForms) {
  // The unknown key "extra" is ignored, and the order of keys does not matter.
  auto a = read_rec(Json::parse(R"({"ip":"127.0.0.1","id":"x","extra":1})"));
  ASSERT_TRUE(a);
  EXPECT_EQ(a->port, 47808);
  // The array form fills the fields by position: id, ip, then port.
  auto b = read_rec(Json::parse(R"(["x","127.0.0.1",5])"));
  ASSERT_TRUE(b);
  EXPECT_EQ(b->port, 5);

  struct Case {
    const char* json;
    const char* error;
  };
  // ["x"] has fewer items than the two required fields, so the message names the record with all
  // three fields; four items exceed the field count.
  const Case cases[] = {
      {R"({})", "missing field `id`"},
      {R"({"ip":"1"})", "missing field `id`"},
      {R"({"id":"1"})", "missing field `ip`"},
      {R"({"id":"1","ip":"2","port":70000})", "invalid value: integer `70000`, expected u16"},
      {R"(["x"])", "invalid length 1, expected struct Rec with 3 elements"},
      {R"(["x","y",1,2])", "invalid length 4, expected fewer elements in array"},
      {R"("x")", "invalid type: string \"x\", expected struct Rec"},
  };
  for (const auto& c : cases) {
    auto r = read_rec(Json::parse(c.json));
    ASSERT_FALSE(r) << c.json;
    EXPECT_EQ(r.error(), c.error) << c.json;
  }
}

TEST(JsonRead, ListReadsEachItemAndStopsAtTheFirstMisfit) {
  auto ok = jsonread::read_list(Json::parse("[1, 2, 3]"), jsonread::read_u16);
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (std::vector<std::uint16_t>{1, 2, 3}));
  auto empty = jsonread::read_list(Json::parse("[]"), jsonread::read_u16);
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());

  // 70000 would also fail, but reading stops at "x", so that item's error is the one returned.
  auto bad = jsonread::read_list(Json::parse(R"([1, "x", 70000])"), jsonread::read_u16);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "invalid type: string \"x\", expected u16");
  auto not_list = jsonread::read_list(Json::parse(R"({"a": 1})"), jsonread::read_u16);
  ASSERT_FALSE(not_list);
  EXPECT_EQ(not_list.error(), "invalid type: map, expected a sequence");
}

}  // namespace
