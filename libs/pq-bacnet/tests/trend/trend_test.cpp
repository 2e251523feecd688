// Trend logs: the ReadRange request, the answer walk over every datum kind, Record_Count, and the
// requests against a scripted device.
#include "pq_bacnet/trend.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include <bacnet/apdu.hpp>
#include <bacnet/services/read_range.hpp>
#include <nlohmann/json.hpp>

#include "fake_device.hpp"
#include "trend/trend_exchange.hpp"

namespace pq_bacnet::trend {
// Google Test finds this printer by argument-dependent lookup because it sits in LogRecord's
// namespace, so a failed comparison of records shows the timestamp, value and flags, with "(none)"
// when no flags were decoded.
void PrintTo(const LogRecord& r, std::ostream* os) {
  *os << "{" << r.timestamp.view() << ", " << r.value << ", " << r.status_flags.value_or("(none)") << "}";
}
}  // namespace pq_bacnet::trend

namespace {

using bacnet::Bytes;
namespace pt = pq_bacnet::testing;
namespace trend = pq_bacnet::trend;

// Trend Log 1, Log_Buffer: the part of an answer before the result flags.
const Bytes kHead = {0x0C, 0x05, 0x00, 0x00, 0x01, 0x19, 0x83};
// Result flags that answer() places between kHead and the item count.
const Bytes kFlags = {0x3A, 0x05, 0xE0};
// The default stamp for record(); every test that uses it expects the text "2024-03-05T14:07:09",
// so the hundredths are not part of the walk's timestamp text.
const Bytes kStamp = {0x0E, 0xA4, 0x7C, 0x03, 0x05, 0x02,
                      0xB4, 0x0E, 0x07, 0x09, 0x32, 0x0F};  // 2024-03-05 14:07:09.50

// One log record as the walk reads it: the stamp, the datum between fixed opening and closing
// octets, then optional status flags. With the default empty flags the parsed record has no
// status_flags.
Bytes record(const Bytes& datum, const Bytes& flags = {}, const Bytes& stamp = kStamp) {
  return pt::concat({stamp, {0x1E}, datum, {0x1F}, flags});
}

// A whole ReadRange answer around the given items. The item count is written as a single octet, so
// counts above 255 need hand-built answers, as the three-octet case below does.
Bytes answer(std::uint8_t item_count, const Bytes& items) {
  return pt::concat({kHead, kFlags, {0x49, item_count, 0x5E}, items, {0x5F}});
}

// Each case gives a start index and a signed count, and the whole request must equal the fixed
// prefix for instance 7, the range octets and the closing octet. The cases sit at the edges where
// the encoded width of index or count grows.
TEST(TrendRequest, IndexAndCountInOneTwoOrFourOctets) {
  struct Case {
    std::uint32_t index;
    std::int32_t count;
    Bytes range;
  };
  // The last count is written as -2147483647 - 1 because 2147483648 does not fit in an int, so a
  // plain negated literal would not have type int.
  const std::vector<Case> cases = {
      {255, 127, {0x21, 0xFF, 0x31, 0x7F}},
      {256, -60, {0x22, 0x01, 0x00, 0x31, 0xC4}},
      {65536, -128, {0x24, 0x00, 0x01, 0x00, 0x00, 0x32, 0xFF, 0x80}},
      {1, -2147483647 - 1, {0x21, 0x01, 0x34, 0x80, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    auto request = trend::read_range_request(7, c.index, c.count);
    // The ASSERT stops the case before *request is dereferenced; streaming c.index names the
    // failing case.
    ASSERT_TRUE(request) << request.error().message;
    EXPECT_EQ(*request, pt::concat({{0x0C, 0x05, 0x00, 0x00, 0x07, 0x19, 0x83, 0x3E}, c.range, {0x3F}})) << c.index;
  }
  // The whole datagram as the trend row sends it (invoke id 200, service 26).
  auto frame = pq_bacnet::exchange::build_request_frame(200, bacnet::confirmed_service::read_range,
                                                        *trend::read_range_request(1, 1000, -60));
  // The last fourteen octets of the frame are the service data that read_range_request returns for
  // instance 1, index 1000 and count -60; the ten before them are the frame and APDU header.
  EXPECT_EQ(*frame, (Bytes{0x81, 0x0A, 0x00, 0x18, 0x01, 0x04, 0x02, 0x05, 0xC8, 0x1A, 0x0C, 0x05,
                           0x00, 0x00, 0x01, 0x19, 0x83, 0x3E, 0x22, 0x03, 0xE8, 0x31, 0xC4, 0x3F}));
}

// Each datum is wrapped in one record with kStamp inside a one-record answer. The value text
// depends only on the datum kind: reals and time changes with two decimals, bit strings with their
// unused-bit count, and unrecognised items as a context or tag marker.
TEST(TrendAnswer, ValueTextOfEveryDatumKind) {
  // Expected text for the 300-octet character string, which must come back whole and not be cut
  // short.
  const std::string long_text(300, 'x');
  struct Case {
    const char* what;
    Bytes datum;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"log status", {0x0A, 0x05, 0x40}, "bits(5unused):01000000"},
      {"boolean true", {0x19, 0x01}, "true"},
      {"boolean false", {0x19, 0x00}, "false"},
      {"real", {0x2C, 0x41, 0xAB, 0xA5, 0xE3}, "21.46"},
      {"enumerated", {0x39, 0x03}, "3"},
      {"enumerated of 3 octets", {0x3B, 0x01, 0x00, 0x00}, "65536"},
      {"unsigned", {0x49, 0x2A}, "42"},
      {"unsigned of 3 octets", {0x4B, 0x01, 0x86, 0xA0}, "100000"},
      {"unsigned of 5 octets", {0x4D, 0x05, 0x01, 0x00, 0x00, 0x00, 0x00}, "0"},
      {"signed", {0x59, 0xFF}, "-1"},
      {"signed of 3 octets", {0x5B, 0xFF, 0x00, 0x00}, "-65536"},
      {"bit string", {0x6A, 0x04, 0xA0}, "bits(4unused):10100000"},
      {"null", {0x78}, "null"},
      {"failure", {0x8E, 0x91, 0x02, 0x91, 0x2A, 0x8F}, "[context:8]"},
      {"time change", {0x9C, 0x3F, 0x00, 0x00, 0x00}, "0.50"},
      {"any real", {0xAE, 0x44, 0x41, 0xAC, 0x00, 0x00, 0xAF}, "21.50"},
      {"any double", {0xAE, 0x55, 0x08, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0, 0xAF}, "1.50"},
      {"any boolean", {0xAE, 0x11, 0xAF}, "true"},
      {"any null", {0xAE, 0x00, 0xAF}, "null"},
      {"any unsigned", {0xAE, 0x21, 0x05, 0xAF}, "5"},
      {"any signed of 3 octets", {0xAE, 0x33, 0xFE, 0x00, 0x00, 0xAF}, "-131072"},
      {"any enumerated", {0xAE, 0x91, 0x03, 0xAF}, "3"},
      {"any octet string", {0xAE, 0x62, 0x1A, 0x2B, 0xAF}, "0x1A2B"},
      {"any character string", {0xAE, 0x75, 0x06, 0x00, 0x48, 0x65, 0x61, 0x74, 0x21, 0xAF}, "Heat!"},
      {"any character string of 300 octets",
       pt::concat({{0xAE, 0x75, 0xFE, 0x01, 0x2D, 0x00}, Bytes(300, 'x'), {0xAF}}), long_text},
      {"any invalid UTF-8", {0xAE, 0x73, 0x00, 0xC3, 0x28, 0xAF}, "\xEF\xBF\xBD("},
      {"any bit string", {0xAE, 0x82, 0x05, 0xA0, 0xAF}, "bits(5unused):10100000"},
      {"any date", {0xAE, 0xA4, 0x7C, 0x01, 0x02, 0xFF, 0xAF}, "2024-01-02"},
      {"any date, year unspecified", {0xAE, 0xA4, 0xFF, 0x01, 0x01, 0xFF, 0xAF}, "*-01-01"},
      {"any time", {0xAE, 0xB4, 0x0E, 0x07, 0x09, 0x00, 0xAF}, "14:07:09"},
      {"any object identifier", {0xAE, 0xC4, 0x00, 0x80, 0x00, 0x03, 0xAF}, "obj:2:3"},
      {"any reserved tag", {0xAE, 0xD2, 0x01, 0x02, 0xAF}, "[tag 0x0D: 0102]"},
      {"any context item", {0xAE, 0x09, 0x01, 0xAF}, "[context:10]"},
      {"unknown kind", {0xB9, 0x01}, "[context:11]"},
      {"unknown constructed kind", {0xBE, 0x21, 0x01, 0xBF}, "[context:11]"},
  };
  // The timestamp check in every case shows that the stamp is read correctly whatever datum
  // follows it.
  for (const auto& c : cases) {
    const auto data = trend::parse_read_range_answer(1, answer(1, record(c.datum)));
    ASSERT_EQ(data.records.size(), 1u) << c.what;
    EXPECT_EQ(data.records[0].value, c.value) << c.what;
    EXPECT_EQ(data.records[0].timestamp, "2024-03-05T14:07:09") << c.what;
  }
}

// Timestamp text is built from the date and time fields exactly as stored. Out-of-range fields are
// printed unchanged, unspecified fields become "*", a date without a time gives only the date, and
// a stamp without a date gives empty text. When all flag bits are clear, or no flag bits are sent,
// status_flags is absent rather than an empty string.
TEST(TrendAnswer, TimeStampsAndStatusFlags) {
  // A real datum whose text is "21.50", which every case expects next to its own stamp and flags.
  const Bytes real = {0x2C, 0x41, 0xAC, 0x00, 0x00};
  struct Case {
    const char* what;
    Bytes stamp;
    Bytes flags;
    std::string timestamp;
    std::optional<std::string> status_flags;
  };
  const std::vector<Case> cases = {
      {"in alarm and overridden", kStamp, {0x2A, 0x04, 0xA0}, "2024-03-05T14:07:09", "inAlarm, overridden"},
      {"all four", kStamp, {0x2A, 0x04, 0xF0}, "2024-03-05T14:07:09", "inAlarm, fault, overridden, outOfService"},
      {"none set", kStamp, {0x2A, 0x04, 0x00}, "2024-03-05T14:07:09", std::nullopt},
      {"no flag bits", kStamp, {0x29, 0x04}, "2024-03-05T14:07:09", std::nullopt},
      {"year and day unspecified",
       {0x0E, 0xA4, 0xFF, 0x01, 0xFF, 0xFF, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x0F},
       {},
       "*-01-*T00:00:00",
       std::nullopt},
      {"time unspecified",
       {0x0E, 0xA4, 0x7C, 0x03, 0x05, 0x02, 0xB4, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F},
       {},
       "2024-03-05T*:*:*",
       std::nullopt},
      {"date without time", {0x0E, 0xA4, 0x7C, 0x0C, 0x1F, 0x02, 0x0F}, {}, "2024-12-31", std::nullopt},
      {"fields beyond their ranges, as they are",
       {0x0E, 0xA4, 0x00, 0x0D, 0xC8, 0x02, 0xB4, 0x18, 0x64, 0xFE, 0x00, 0x0F},
       {},
       "1900-13-200T24:100:254",
       std::nullopt},
      {"the last year and the smallest fields",
       {0x0E, 0xA4, 0xFE, 0x00, 0x09, 0x02, 0xB4, 0x00, 0x01, 0x0A, 0x00, 0x0F},
       {},
       "2154-00-09T00:01:10",
       std::nullopt},
      {"no date", {0x0E, 0xB4, 0x01, 0x02, 0x03, 0x00, 0x0F}, {}, "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto data = trend::parse_read_range_answer(1, answer(1, record(real, c.flags, c.stamp)));
    ASSERT_EQ(data.records.size(), 1u) << c.what;
    // The whole LogRecord is compared at once, so PrintTo above shows every field of a mismatch.
    EXPECT_EQ(data.records[0], (trend::LogRecord{c.timestamp, "21.50", c.status_flags})) << c.what;
  }
}

// total_count is the answer's item count when it is nonzero, otherwise the number of records
// walked. The walk never fails: damaged or cut answers keep whatever records were read before the
// damage, and an empty answer gives no records and a count of 0.
TEST(TrendAnswer, CountsAndMalformedAnswers) {
  // One boolean record reused to build the multi-record answers.
  const Bytes rec = record({0x19, 0x01});
  struct Case {
    const char* what;
    Bytes answer;
    std::size_t records;
    std::uint32_t total_count;
  };
  const std::vector<Case> cases = {
      {"two records counted", answer(2, pt::concat({rec, rec})), 2, 2},
      {"more in the log than returned", answer(200, pt::concat({rec, rec})), 2, 200},
      {"item count 0 counts the records", answer(0, pt::concat({rec, rec, rec})), 3, 3},
      {"item count of 3 octets", pt::concat({kHead, kFlags, {0x4B, 0x01, 0x00, 0x00, 0x5E}, rec, {0x5F}}), 1, 65536},
      {"array index before the flags", pt::concat({kHead, {0x29, 0x00}, kFlags, {0x49, 0x01, 0x5E}, rec, {0x5F}}), 1,
       1},
      {"no item data", pt::concat({kHead, kFlags, {0x49, 0x00}}), 0, 0},
      {"empty (Simple-ACK)", {}, 0, 0},
      {"first sequence number after the data", pt::concat({answer(1, rec), {0x69, 0x07}}), 1, 1},
      {"cut inside the second record",
       [&] {
         auto a = answer(2, pt::concat({rec, rec}));
         // Removes the answer's closing octet and the tail of the second record; the expectations
         // show that the partial record is still counted.
         a.resize(a.size() - 6);
         return a;
       }(),
       2, 2},
      {"length octet missing", pt::concat({kHead, kFlags, {0x49, 0x01, 0x5E}, kStamp, {0x1E, 0x75}}), 1, 1},
      {"an item longer than the answer ends the walk", pt::concat({kHead, {0x3D, 0xFF}}), 0, 0},
  };
  for (const auto& c : cases) {
    const auto data = trend::parse_read_range_answer(5, c.answer);
    // The instance passed in is echoed in the result even when the answer is empty or damaged.
    EXPECT_EQ(data.object_instance, 5u) << c.what;
    EXPECT_EQ(data.records.size(), c.records) << c.what;
    EXPECT_EQ(data.total_count, c.total_count) << c.what;
  }
  // An answer that ends inside a real datum still yields the record, and its value text is "null".
  const auto cut =
      trend::parse_read_range_answer(1, pt::concat({kHead, kFlags, {0x49, 0x01, 0x5E}, kStamp, {0x1E, 0x2C, 0x41}}));
  ASSERT_EQ(cut.records.size(), 1u);
  EXPECT_EQ(cut.records[0].value, "null");
}

// The codec's strict decoder as the walk's oracle: the same ReadRange-ACK decoded both ways gives
// the same records, texts and count wherever the codec accepts it (the walk answers every input).
TEST(TrendAnswer, AgreesWithTheCodecsStrictDecoder) {
  using bacnet::LogDatum;
  // The walk's two-decimal number text, rebuilt with printf formatting so the codec's floats can
  // be compared with it.
  const auto two_decimals = [](double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", v);
    return std::string(text);
  };
  // The octet count is rounded up and every bit of those octets is printed, padding included. For
  // 12 bits: 2 octets, "bits(4unused):" and 16 digits.
  const auto bits_text = [](const bacnet::BitString& b) {
    const std::size_t octets = (b.bits.size() + 7) / 8;
    std::string out = "bits(" + std::to_string(octets * 8 - b.bits.size()) + "unused):";
    for (std::size_t i = 0; i < octets * 8; ++i) out += b.test(i) ? '1' : '0';
    return out;
  };
  // The text the walk shows for a datum, from the codec's decoding.
  const auto datum_text = [&](const LogDatum& d) -> std::string {
    if (const auto* s = std::get_if<bacnet::LogStatus>(&d)) return bits_text(s->flags);
    if (const auto* b = std::get_if<bool>(&d)) return *b ? "true" : "false";
    if (const auto* f = std::get_if<float>(&d)) return two_decimals(*f);
    if (const auto* e = std::get_if<bacnet::Enumerated>(&d)) return std::to_string(e->value);
    if (const auto* u = std::get_if<std::uint64_t>(&d)) return std::to_string(*u);
    if (const auto* i = std::get_if<std::int64_t>(&d)) return std::to_string(*i);
    if (const auto* b = std::get_if<bacnet::BitString>(&d)) return bits_text(*b);
    if (const auto* t = std::get_if<bacnet::LogTimeChange>(&d)) return two_decimals(t->seconds);
    if (const auto* a = std::get_if<bacnet::LogAnyValue>(&d)) {
      if (const auto* f = std::get_if<float>(&a->values.front())) return two_decimals(*f);
      return std::get<std::string>(a->values.front());
    }
    // Error data shows as a fixed marker, the same text the walk gives in
    // ValueTextOfEveryDatumKind.
    if (std::holds_alternative<bacnet::ErrorInfo>(d)) return "[context:8]";
    return "null";
  };
  // Names the first four bits in order, joined by ", ". An absent bit string or all four bits
  // clear gives nullopt, the same rule TimeStampsAndStatusFlags expects.
  const auto flags_text = [](const std::optional<bacnet::BitString>& b) -> std::optional<std::string> {
    static const char* const kNames[] = {"inAlarm", "fault", "overridden", "outOfService"};
    std::string out;
    for (std::size_t i = 0; b && i < 4; ++i) {
      if (!b->test(i)) continue;
      if (!out.empty()) out += ", ";
      out += kNames[i];
    }
    if (out.empty()) return std::nullopt;
    return out;
  };
  // The year is stored as an offset that the stamp text below adds to 1900; the 50 hundredths must
  // not appear in the text.
  const bacnet::DateTime at{{124, 3, 5, 2}, {14, 7, 9, 50}};
  const bacnet::BitString in_alarm_overridden{{true, false, true, false}};
  // Encodes the records with the codec's own encoder and wraps them in an ACK carrying the given
  // item count. Passing 0 produces the "no item count" case, in which total_count must fall back
  // to the record count.
  const auto encoded = [&](std::vector<bacnet::LogRecord> records, std::uint32_t count) {
    Bytes items;
    for (const auto& r : records) bacnet::encode_log_record(items, r);
    return *bacnet::encode_read_range_ack({{20, 1}, 131, {}, bacnet::BitString{{true, true, false}}, count, items, {}});
  };
  const struct {
    const char* what;
    Bytes data;
    bool strict;  // whether the codec accepts it
  } cases[] = {
      {"every datum kind",
       encoded({{at, LogDatum{21.456f}, in_alarm_overridden},
                {at, LogDatum{true}, {}},
                {at, LogDatum{bacnet::Enumerated{3}}, bacnet::BitString{{false, false, false, false}}},
                {at, LogDatum{std::uint64_t{70000}}, {}},
                {at, LogDatum{std::int64_t{-200}}, {}},
                {at, LogDatum{bacnet::LogNull{}}, {}},
                {at, LogDatum{bacnet::LogStatus{bacnet::BitString{{false, true, false}}}}, {}},
                {at, LogDatum{bacnet::BitString{std::vector<bool>(12, true)}}, {}},
                {at, LogDatum{bacnet::ErrorInfo{2, 31}}, {}},
                {at, LogDatum{bacnet::LogTimeChange{-1.5f}}, {}},
                {at, LogDatum{bacnet::LogAnyValue{{bacnet::Value{19.25f}}}}, {}},
                {at, LogDatum{bacnet::LogAnyValue{{bacnet::Value{std::string("on")}}}}, {}}},
               12),
       true},
      {"no item count", encoded({{at, LogDatum{1.0f}, {}}, {at, LogDatum{2.0f}, {}}}, 0), true},
      {"no records", encoded({}, 0), true},
      {"a record without its Time",
       answer(1, pt::concat({{0x0E, 0xA4, 0x7C, 0x03, 0x05, 0x02, 0x0F}, {0x1E, 0x2C, 0x41, 0xAC, 0, 0, 0x1F}})),
       false},
  };
  for (const auto& c : cases) {
    const auto ack = bacnet::decode_read_range_ack(c.data);
    // strict starts as an error, so an answer that is not a ReadRange-ACK at all counts as
    // refused, the same as record data the codec rejects.
    bacnet::Result<std::vector<bacnet::LogRecord>> strict = tv::unexpected(bacnet::Error{"no ReadRange-ACK"});
    if (ack) strict = bacnet::decode_log_records(ack->item_data);
    const auto lenient = trend::parse_read_range_answer(1, c.data);
    // Whether the codec accepts the data must match the case. Refused cases are then skipped,
    // because the walk's result is compared only where the codec gives one.
    ASSERT_EQ(strict.has_value(), c.strict) << c.what;
    if (!strict) continue;
    EXPECT_EQ(lenient.total_count, ack->item_count != 0 ? ack->item_count : strict->size()) << c.what;
    ASSERT_EQ(lenient.records.size(), strict->size()) << c.what;
    for (std::size_t i = 0; i < strict->size(); ++i) {
      const auto& r = (*strict)[i];
      const auto& d = r.timestamp.date;
      const auto& t = r.timestamp.time;
      char stamp[32];
      // The expected stamp is zero-padded and carries no hundredths, matching the walk's text for
      // specified fields.
      std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d", 1900 + d.year, d.month, d.day, t.hour,
                    t.minute, t.second);
      EXPECT_EQ(lenient.records[i].timestamp, stamp) << c.what << " " << i;
      EXPECT_EQ(lenient.records[i].value, datum_text(r.datum)) << c.what << " " << i;
      EXPECT_EQ(lenient.records[i].status_flags, flags_text(r.status_flags)) << c.what << " " << i;
    }
  }
}

// The key order is fixed: object_instance, records, total_count, and within each record timestamp,
// value, status_flags. Absent flags are written as JSON null and an empty timestamp as an empty
// string.
TEST(TrendAnswer, JsonKeysInOrder) {
  const auto data =
      trend::parse_read_range_answer(4, answer(1, record({0x2C, 0x41, 0xAB, 0xA5, 0xE3}, {0x2A, 0x04, 0x80})));
  EXPECT_EQ(trend::json_text(data),
            R"({"object_instance":4,"records":[{"timestamp":"2024-03-05T14:07:09","value":"21.46",)"
            R"("status_flags":"inAlarm"}],"total_count":1})");
  EXPECT_EQ(trend::json_text(trend::TrendLogData{0, {{"", "null", std::nullopt}}, 1}),
            R"({"object_instance":0,"records":[{"timestamp":"","value":"null","status_flags":null}],)"
            R"("total_count":1})");
}

// The text is written directly; it is what the JSON library writes for the same records.
TEST(TrendAnswer, JsonTextAsTheLibraryWritesIt) {
  // These texts test escaping: quotes, backslash, the common control characters, other control
  // octets, DEL, multi-byte UTF-8, a replacement character and an empty value.
  const std::vector<trend::LogRecord> records = {
      {"2024-03-05T14:07:09", "21.46", std::nullopt},
      {"", "null", "inAlarm, fault, overridden, outOfService"},
      {"*-255-01T*:07:254", "say \"hi\"\\ \n\r\t\b\f \x01\x1F\x7F", "inAlarm"},
      {"2024-03-05", "Gr\xC3\xBC\xC3\x9F\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xA1 \xEF\xBF\xBD", std::nullopt},
      {"2024-03-05T00:00:00", "", std::nullopt},
  };
  // The largest instance the requests accept and the largest 32-bit count, so number formatting is
  // tested at its widest.
  const trend::TrendLogData data{4194303, records, 4294967295u};
  // ordered_json keeps keys in insertion order, and dump() with no arguments writes compact text,
  // so the text the library writes can be compared octet for octet with json_text.
  nlohmann::ordered_json expected = nlohmann::ordered_json::object();
  expected["object_instance"] = data.object_instance;
  expected["records"] = nlohmann::ordered_json::array();
  for (const auto& r : records) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["timestamp"] = std::string(r.timestamp.view());
    j["value"] = r.value;
    j["status_flags"] = r.status_flags ? nlohmann::ordered_json(*r.status_flags) : nlohmann::ordered_json(nullptr);
    expected["records"].push_back(j);
  }
  expected["total_count"] = data.total_count;
  EXPECT_EQ(trend::json_text(data), expected.dump());
  // A default TrendLogData still writes all three keys, with an empty records array.
  EXPECT_EQ(trend::json_text(trend::TrendLogData{}), R"({"object_instance":0,"records":[],"total_count":0})");
}

// Each case is either the decoded count or the error's display text. One to four value octets are
// accepted, including the extended-length form with a length of 2. Lengths 0 and 5, a non-unsigned
// tag, a missing value and cut octets are refused with the messages shown.
TEST(TrendRecordCount, Answers) {
  const Bytes head = {0x0C, 0x05, 0x00, 0x00, 0x01, 0x19, 0x8D};
  struct Case {
    const char* what;
    Bytes answer;
    std::string result;  // the number, or the display text of the error
  };
  const std::vector<Case> cases = {
      {"two octets", pt::concat({head, {0x3E, 0x22, 0x04, 0xD2, 0x3F}}), "1234"},
      {"one octet after an array index", pt::concat({head, {0x29, 0x00, 0x3E, 0x21, 0x07, 0x3F}}), "7"},
      {"three octets", pt::concat({head, {0x3E, 0x23, 0x01, 0x00, 0x00, 0x3F}}), "65536"},
      {"four octets", pt::concat({head, {0x3E, 0x24, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}}), "4294967295"},
      {"extended length", pt::concat({head, {0x3E, 0x25, 0x02, 0x01, 0x00, 0x3F}}), "256"},
      {"five octets", pt::concat({head, {0x3E, 0x25, 0x05, 1, 0, 0, 0, 0, 0x3F}}),
       "Read failed: ReadProperty-Ack: unexpected unsigned length 5"},
      {"no octets", pt::concat({head, {0x3E, 0x20, 0x3F}}),
       "Read failed: ReadProperty-Ack: unexpected unsigned length 0"},
      {"enumerated", pt::concat({head, {0x3E, 0x91, 0x03, 0x3F}}),
       "Read failed: ReadProperty-Ack: expected unsigned tag (0x02), got 0x09"},
      {"context tag 2", pt::concat({head, {0x3E, 0x29, 0x03, 0x3F}}),
       "Read failed: ReadProperty-Ack: expected unsigned tag (0x02), got 0x02"},
      {"no value", head, "Read failed: ReadProperty-Ack: empty value for RecordCount"},
      {"only the opening tag", pt::concat({head, {0x3E}}),
       "Read failed: ReadProperty-Ack: empty value for RecordCount"},
      {"property identifier cut",
       {0x0C, 0x05, 0x00, 0x00, 0x01, 0x1D},
       "Read failed: ReadProperty-Ack: empty value for RecordCount"},
      {"extended length missing", pt::concat({head, {0x3E, 0x25}}),
       "Read failed: ReadProperty-Ack: truncated extended length"},
      {"value cut", pt::concat({head, {0x3E, 0x24, 0x00, 0x01}}), "Read failed: ReadProperty-Ack: truncated value"},
  };
  for (const auto& c : cases) {
    auto count = trend::parse_record_count_answer(c.answer);
    // Both outcomes become one string, so a single comparison checks successes and errors alike.
    EXPECT_EQ(count ? std::to_string(*count) : count.error().display(), c.result) << c.what;
  }
}

// ---- against a scripted device ---------------------------------------------------------------

// Runs under ctest in a process of its own, so the counter is fresh.
TEST(TrendRequests, InvokeIdsStartAt200) { EXPECT_EQ(pq_bacnet::trend::TREND_INVOKE_ID.load(), 200); }

// The scripted device answers ReadRange with a one-record answer and any other request with a
// count of 1000 for instance 9.
TEST(TrendRequests, ReadRangeAndRecordCountOnTheTrendRow) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    if (a.service_choice == bacnet::confirmed_service::read_range)
      d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, answer(1, record({0x49, 0x2A}))));
    else
      d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice,
                                      {0x0C, 0x05, 0x00, 0x00, 0x09, 0x19, 0x8D, 0x3E, 0x22, 0x03, 0xE8, 0x3F}));
  });
  auto socket = pt::client_socket();
  // Starting the shared counter at 255 makes the first request use 255 and the next one 0.
  pq_bacnet::trend::TREND_INVOKE_ID = 255;  // the counter wraps
  // Index 1000 and count -60, so the service data seen by the device can be compared with
  // read_range_request below.
  auto data = trend::read_trend_log_blocking(socket, device.endpoint(), 9, 1000, -60);
  ASSERT_TRUE(data) << data.error().display();
  EXPECT_EQ(data->object_instance, 9u);
  ASSERT_EQ(data->records.size(), 1u);
  EXPECT_EQ(data->records[0].value, "42");
  auto count = trend::read_trend_log_count_blocking(socket, device.endpoint(), 9);
  ASSERT_TRUE(count) << count.error().display();
  EXPECT_EQ(*count, 1000u);

  // The device keeps every request it received, in order, so both invoke ids and both bodies can
  // be checked.
  const auto seen = device.received();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].apdu()->invoke_id, 255);
  EXPECT_EQ(seen[0].service_data(), *trend::read_range_request(9, 1000, -60));
  EXPECT_EQ(seen[1].apdu()->invoke_id, 0);  // the counter wraps
  // The count request is only the object and property part, with no array index.
  EXPECT_EQ(seen[1].service_data(), (Bytes{0x0C, 0x05, 0x00, 0x00, 0x09, 0x19, 0x8D}));
}

// A BACnet Error for either request ends the call with that error, whose display names the device
// endpoint, the class and the code.
TEST(TrendRequests, DeviceRefusalEndsTheRequestAtOnce) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    d.send(in.from, pt::error_pdu(a.invoke_id, a.service_choice, 1, 31));
  });
  auto socket = pt::client_socket();
  auto data = trend::read_trend_log_blocking(socket, device.endpoint(), 3, 1, 60);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().display(), "Read failed: BACnet Error from " + device.endpoint().to_string() +
                                        ": class object (1), code unknown-object (31)");
  auto count = trend::read_trend_log_count_blocking(socket, device.endpoint(), 3);
  ASSERT_FALSE(count);
  // The count request reports the same refusal as a ReadFailed error.
  EXPECT_EQ(count.error().kind(), pq_protocol::error::ProtocolError::Kind::ReadFailed);
}

// Instances above 4194303 are refused as invalid configuration by both calls. The null handler
// together with the final wait shows that nothing was sent.
TEST(TrendRequests, InstanceAbove22BitsIsRefusedBeforeSending) {
  pt::FakeDevice device(nullptr);
  auto socket = pt::client_socket();
  for (std::uint32_t instance : {4194304u, 4294967295u}) {
    auto data = trend::read_trend_log_blocking(socket, device.endpoint(), instance, 1, 60);
    ASSERT_FALSE(data);
    EXPECT_EQ(data.error().display(),
              "Invalid config: Object instance " + std::to_string(instance) + " is out of range (at most 4194303)");
    auto count = trend::read_trend_log_count_blocking(socket, device.endpoint(), instance);
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error().kind(), pq_protocol::error::ProtocolError::Kind::InvalidConfig);
  }
  // Expects that not one datagram reached the device within 200 ms.
  EXPECT_FALSE(device.wait_for_count(1, std::chrono::milliseconds(200)));
}

}  // namespace
