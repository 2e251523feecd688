// Schedules: the walks over the four answers as tables, and the four reads against a scripted
// device.
#include "pq_bacnet/schedule.hpp"

#include <gtest/gtest.h>

#include <cstdio>

#include <bacnet/apdu.hpp>
#include <bacnet/services/schedule.hpp>
#include <nlohmann/json.hpp>

#include "fake_device.hpp"
#include "schedule/schedule_exchange.hpp"

namespace {

using bacnet::Bytes;
namespace pt = pq_bacnet::testing;
namespace sched = pq_bacnet::schedule;
using Entries = std::vector<sched::ScheduleEntry>;

// A ReadProperty-ACK of Schedule 1 with the value inside [3].
Bytes ack(std::uint8_t property, const Bytes& value) {
  // Only the property octet varies, so one builder serves all four reads; the tests rely on
  // strip_read_property_response returning exactly the value area.
  return pt::concat({{0x0C, 0x04, 0x40, 0x00, 0x01, 0x19, property, 0x3E}, value, {0x3F}});
}

// day wraps its pairs in one list; empty_days(n) gives n lists with no entries.
Bytes day(const Bytes& pairs) { return pt::concat({{0x0E}, pairs, {0x0F}}); }
Bytes empty_days(int n) {
  Bytes out;
  for (int i = 0; i < n; ++i) out.insert(out.end(), {0x0E, 0x0F});
  return out;
}
// Seconds and hundredths are zero, so the walk shows each of these times as HH:MM:00.
Bytes at(std::uint8_t hour, std::uint8_t minute = 0) { return {0xB4, hour, minute, 0x00, 0x00}; }

// Builds a whole ReadProperty-ACK for property 123 and walks its stripped value area, the same
// path the client's answer takes.
std::vector<sched::DaySchedule> weekly(const Bytes& value) {
  return sched::parse_weekly_schedule(sched::strip_read_property_response(ack(123, value)));
}

// Days are named from Monday in list order, and fewer than seven lists give fewer days rather than
// padding: the third of three is Wednesday.
TEST(ScheduleWeekly, DaysAndEntries) {
  const auto week =
      weekly(pt::concat({day(pt::concat({at(8), {0x44, 0x41, 0xAC, 0x00, 0x00}, at(17), {0x00}})), empty_days(6)}));
  ASSERT_EQ(week.size(), 7u);
  EXPECT_EQ(week[0], (sched::DaySchedule{"Monday", {{"08:00:00", "21.5000"}, {"17:00:00", "Null"}}}));
  const std::vector<std::string> names = {"Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};
  for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(week[i], (sched::DaySchedule{names[i - 1], {}}));

  const auto three = weekly(
      pt::concat({day(pt::concat({at(6), {0x91, 0x01}})), empty_days(1), day(pt::concat({at(22, 30), {0x10}}))}));
  ASSERT_EQ(three.size(), 3u);
  EXPECT_EQ(three[2], (sched::DaySchedule{"Wednesday", {{"22:30:00", "false"}}}));
}

// A real shows four decimals and a double six. Kinds the walk cannot show fall back to texts
// naming the tag (unknown_tag_N, tag_N, ctx_tag_N), and bare and wrapped values use different
// fallbacks. A wrapped value longer than its wrapper shows as empty.
TEST(ScheduleWeekly, ValueKinds) {
  const std::string long_text(300, 'x');
  struct Case {
    const char* what;
    Bytes value;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"boolean true in its tag", {0x11}, "true"},
      {"unsigned", {0x21, 0x05}, "5"},
      {"unsigned of 3 octets", {0x23, 0x01, 0x00, 0x00}, "65536"},
      {"signed -1", {0x31, 0xFF}, "-1"},
      {"signed of 3 octets", {0x33, 0xFF, 0x00, 0x00}, "-65536"},
      {"enumerated 256", {0x92, 0x01, 0x00}, "256"},
      {"real", {0x44, 0x41, 0x98, 0x00, 0x00}, "19.0000"},
      {"double", {0x55, 0x08, 0x3F, 0xF8, 0, 0, 0, 0, 0, 0}, "1.500000"},
      {"character string", {0x75, 0x06, 0x00, 0x48, 0x65, 0x61, 0x74, 0x21}, "Heat!"},
      {"character string of 300 octets", pt::concat({{0x75, 0xFE, 0x01, 0x2D, 0x00}, Bytes(300, 'x')}), long_text},
      {"character set kept", {0x73, 0x04, 0x48, 0x69}, "\x04Hi"},
      {"object identifier", {0xC4, 0x00, 0x80, 0x00, 0x03}, "object_2:3"},
      {"octet string", {0x61, 0xAA}, "unknown_tag_6"},
      {"real of two octets", {0x42, 0x01, 0x02}, "unknown_tag_4"},
      {"wrapped unsigned", {0x1A, 0x21, 0x05}, "5"},
      {"wrapped real", {0x1D, 0x05, 0x44, 0x41, 0xAC, 0x00, 0x00}, "21.5000"},
      {"wrapped context tag", {0x1A, 0x09, 0x01}, "ctx_tag_1"},
      {"wrapped real of two octets", {0x1B, 0x42, 0x01, 0x02}, "tag_4"},
      {"wrapped date", {0x1D, 0x05, 0xA4, 0x7C, 0x01, 0x01, 0xFF}, "tag_10"},
      {"wrapped, longer than its wrapper", {0x1A, 0x24, 0x01}, ""},
      {"constructed", {0x2E, 0x21, 0x01, 0x4E, 0x21, 0x02, 0x4F, 0x2F}, "ctx_tag_2"},
  };
  for (const auto& c : cases) {
    // Each value is followed by a second pair, which must still be read.
    const auto week = weekly(day(pt::concat({at(6), c.value, at(7), {0x21, 0x09}})));
    ASSERT_EQ(week.size(), 1u) << c.what;
    EXPECT_EQ(week[0].entries, (Entries{{"06:00:00", c.text}, {"07:00:00", "9"}})) << c.what;
  }
}

// The codec's strict decoder as the walk's oracle: the same Weekly_Schedule answer decoded both
// ways gives the same days, times and value texts wherever the codec accepts it (and its times
// are times of day, the only ones the walk takes).
TEST(ScheduleWeekly, AgreesWithTheCodecsStrictDecoder) {
  using bacnet::Value;
  // The text the walk shows for a value, from the codec's decoding.
  const auto value_text = [](const Value& v) -> std::string {
    char text[64];
    if (std::holds_alternative<bacnet::Null>(v)) return "Null";
    if (const auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return std::to_string(*u);
    if (const auto* i = std::get_if<std::int64_t>(&v)) return std::to_string(*i);
    if (const auto* f = std::get_if<float>(&v)) {
      std::snprintf(text, sizeof text, "%.4f", static_cast<double>(*f));
      return text;
    }
    if (const auto* d = std::get_if<double>(&v)) {
      std::snprintf(text, sizeof text, "%.6f", *d);
      return text;
    }
    if (const auto* t = std::get_if<std::string>(&v)) return *t;
    if (const auto* e = std::get_if<bacnet::Enumerated>(&v)) return std::to_string(e->value);
    // Dates print as four hex pairs of the raw fields, the same text parse_schedule_default gives
    // a date.
    if (const auto* d = std::get_if<bacnet::Date>(&v)) {
      std::snprintf(text, sizeof text, "%02X%02X%02X%02X", unsigned{d->year}, unsigned{d->month}, unsigned{d->day},
                    unsigned{d->weekday});
      return text;
    }
    if (const auto* o = std::get_if<bacnet::ObjectId>(&v))
      return "object_" + std::to_string(o->type) + ":" + std::to_string(o->instance);
    return "unknown_tag_" + std::to_string(v.index());  // the kinds follow the tag numbers
  };
  // Pads the list to seven days, so a shorter list still encodes a full week.
  const auto week = [](std::vector<bacnet::DailySchedule> days) {
    days.resize(7);
    return *bacnet::encode_weekly_schedule(days);
  };
  const struct {
    const char* what;
    Bytes value;  // inside [3]
    bool strict;  // whether the codec accepts it
  } cases[] = {
      {"every kind of value",
       week({{{{{8, 0, 0, 0}, Value{21.5f}},
               {{12, 30, 15, 0}, Value{bacnet::Null{}}},
               {{13, 0, 0, 0}, Value{true}},
               {{14, 0, 0, 0}, Value{std::uint64_t{70000}}},
               {{15, 0, 0, 0}, Value{std::int64_t{-1}}},
               {{16, 0, 0, 0}, Value{19.0}},
               {{17, 0, 0, 0}, Value{std::string("Heat!")}},
               {{18, 0, 0, 0}, Value{bacnet::Enumerated{256}}},
               {{19, 0, 0, 0}, Value{bacnet::Date{124, 1, 1, 1}}},
               {{20, 0, 0, 0}, Value{bacnet::ObjectId{2, 3}}},
               {{21, 0, 0, 0}, Value{bacnet::OctetString{{0x1A}}}},
               {{23, 59, 59, 99}, Value{bacnet::Time{1, 2, 3, 4}}}}},
             {{{{6, 0, 0, 0}, Value{false}}}},
             {},
             {{{{0, 0, 0, 0}, Value{bacnet::BitString{{true}}}}}}}),
       true},
      {"seven empty days", week({}), true},
      {"three days", pt::concat({day(pt::concat({at(8), {0x21, 0x01}})), empty_days(2)}), true},
      {"a day without its closing tag", pt::concat({{0x0E}, at(8), {0x21, 0x01}}), false},
  };
  // The two decodings are compared only where the strict decoder accepts the bytes; for the
  // unclosed day, the test checks only that strict decoding refuses it.
  for (const auto& c : cases) {
    const auto strict = bacnet::decode_weekly_schedule(c.value);
    const auto lenient = weekly(c.value);
    ASSERT_EQ(strict.has_value(), c.strict) << c.what;
    if (!strict) continue;
    ASSERT_EQ(lenient.size(), strict->size()) << c.what;
    for (std::size_t d = 0; d < strict->size(); ++d) {
      const auto& entries = (*strict)[d].entries;
      ASSERT_EQ(lenient[d].entries.size(), entries.size()) << c.what << " day " << d;
      for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& t = entries[i].time;
        char time[16];
        // The strict time is printed without hundredths, as the walk's text is; 23:59:59.99 must
        // read 23:59:59.
        std::snprintf(time, sizeof time, "%02d:%02d:%02d", t.hour, t.minute, t.second);
        EXPECT_EQ(lenient[d].entries[i].time, time) << c.what;
        EXPECT_EQ(lenient[d].entries[i].value, value_text(entries[i].value)) << c.what << " day " << d << " " << i;
      }
    }
  }
}

// An application-tagged time with hour 24 is dropped together with its value, while a
// context-tagged time is shown as given and unspecified fields print as '*'. A pair cut short
// keeps its time with an empty value. Lists past the seventh are ignored.
TEST(ScheduleWeekly, TimesAndMalformedLists) {
  struct Case {
    const char* what;
    Bytes value;
    std::vector<Entries> days;
  };
  const std::vector<Case> cases = {
      {"hour 24 is no time of day",
       day(pt::concat({{0xB4, 24, 0, 0, 0}, {0x21, 0x01}, at(8), {0x21, 0x02}})),
       {{{"08:00:00", "2"}}}},
      {"a context-tagged time is taken as it is", day({0x0C, 24, 0, 0, 0, 0x21, 0x01}), {{{"24:00:00", "1"}}}},
      {"unspecified fields", day({0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x01}), {{{"*:*:*", "1"}}}},
      {"a day without its list",
       pt::concat({at(8), {0x21, 0x01}, {0x2E}, at(9), {0x21, 0x02, 0x2F, 0x0F}}),
       {{{"08:00:00", "1"}, {"09:00:00", "2"}}}},
      {"an opening tag inside a list starts the next day",
       pt::concat({{0x0E}, at(8), {0x21, 0x01}, day({})}),
       {{{"08:00:00", "1"}}, {}}},
      {"cut inside a pair", pt::concat({{0x0E}, at(8), {0x44, 0x41}}), {{{"08:00:00", ""}}}},
      {"eight lists", empty_days(8), std::vector<Entries>(7)},
  };
  for (const auto& c : cases) {
    const auto week = weekly(c.value);
    ASSERT_EQ(week.size(), c.days.size()) << c.what;
    for (std::size_t i = 0; i < week.size(); ++i) EXPECT_EQ(week[i].entries, c.days[i]) << c.what << " day " << i;
  }
  // Empty input gives no days, and an answer too short for its header strips to an empty area.
  EXPECT_TRUE(sched::parse_weekly_schedule({}).empty());
  EXPECT_TRUE(sched::strip_read_property_response(Bytes{0x0C, 0x04, 0x40}).empty());
}

TEST(ScheduleParts, DefaultPeriodAndReferences) {
  // The value area of an answer, kept alive for the walk.
  const auto strip = [](std::uint8_t property, const Bytes& value) {
    const Bytes answer = ack(property, value);
    const auto area = sched::strip_read_property_response(answer);
    return Bytes(area.begin(), area.end());
  };
  struct DefaultCase {
    Bytes value;
    std::optional<std::string> text;
  };
  // A Null value, empty input and the last case give nullopt. A real and a boolean use the weekly
  // walk's texts, and a date its raw hex.
  const std::vector<DefaultCase> defaults = {
      {{0x00}, std::nullopt},
      {{}, std::nullopt},
      {{0x44, 0x41, 0x98, 0x00, 0x00}, "19.0000"},
      {{0x10}, "false"},
      {{0xA4, 0x7C, 0x01, 0x01, 0xFF}, "7C0101FF"},
      {{0x09, 0x01}, std::nullopt},
  };
  for (const auto& c : defaults) EXPECT_EQ(sched::parse_schedule_default(strip(174, c.value)), c.text);

  using Period = std::pair<std::optional<std::string>, std::optional<std::string>>;
  // Each side becomes year-month-day, with '*' for unspecified fields. A start that is not a date
  // leaves that side nullopt, yet the end is still read.
  EXPECT_EQ(sched::parse_effective_period(strip(32, {0xA4, 0x7C, 0x01, 0x01, 0xFF, 0xA4, 0x7C, 0x0C, 0x1F, 0xFF})),
            (Period{"2024-01-01", "2024-12-31"}));
  EXPECT_EQ(sched::parse_effective_period(strip(32, {0xA4, 0xFF, 0x01, 0x01, 0xFF, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF})),
            (Period{"*-01-01", "*-*-*"}));
  EXPECT_EQ(sched::parse_effective_period(strip(32, {0x21, 0x01, 0xA4, 0x7C, 0x0C, 0x1F, 0xFF})),
            (Period{std::nullopt, "2024-12-31"}));
  EXPECT_EQ(sched::parse_effective_period(strip(32, {})), (Period{}));

  using Refs = std::vector<std::string>;
  // A reference prints as object_T:I, followed by .P only when a property is present. Other items
  // inside a reference add nothing to the text.
  EXPECT_EQ(sched::parse_object_property_references(strip(54, {0x0C, 0x00, 0x80, 0x00, 0x03, 0x19, 0x55})),
            (Refs{"object_2:3.85"}));
  EXPECT_EQ(
      sched::parse_object_property_references(strip(
          54, {0x0C, 0x00, 0x80, 0x00, 0x03, 0x19, 0x55, 0x29, 0x02, 0x3C, 0x02, 0x00, 0x00, 0x64,  // index, device
               0x0C, 0x00, 0x00, 0x00, 0x01,                                                        // no property
               0x21, 0x05,                                                                          // no reference
               0x0C, 0x00, 0x40, 0x00, 0x07, 0x1B, 0x01, 0x00, 0x00})),                             // 3 octets
      (Refs{"object_2:3.85", "object_0:1", "object_1:7.65536"}));
  EXPECT_TRUE(sched::parse_object_property_references(strip(54, {})).empty());
}

// Keys come out in the struct's order, and nullopt fields appear as JSON null rather than being
// omitted.
TEST(ScheduleParts, JsonKeysInOrder) {
  sched::ScheduleData data{
      3, {{"Monday", {{"08:00:00", "21.5000"}}}}, std::nullopt, "2024-01-01", std::nullopt, {"object_2:3.85"}};
  EXPECT_EQ(sched::to_json(data).dump(),
            R"({"object_instance":3,"weekly_schedule":[{"day_name":"Monday","entries":[{"time":"08:00:00",)"
            R"("value":"21.5000"}]}],"schedule_default":null,"effective_period_start":"2024-01-01",)"
            R"("effective_period_end":null,"object_property_references":["object_2:3.85"]})");
}

// ---- against a scripted device ---------------------------------------------------------------

// Runs under ctest in a process of its own, so the counter is fresh.
TEST(ScheduleRequests, InvokeIdsStartAt250) { EXPECT_EQ(pq_bacnet::schedule::SCHED_INVOKE_ID.load(), 250); }

// Offset 6 is the property octet in the fixed 7-octet request that FourReadsInOrder checks.
std::uint8_t property_of(const pt::Incoming& in) { return in.service_data().at(6); }

// The four reads go out in the order weekly schedule, default, effective period, references (123,
// 174, 32, 54), each answered from the table below.
TEST(ScheduleRequests, FourReadsInOrder) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    Bytes value;
    switch (property_of(in)) {
      case 123:
        value = pt::concat({day(pt::concat({at(8), {0x44, 0x41, 0xAC, 0x00, 0x00}})), empty_days(6)});
        break;
      case 174:
        value = {0x44, 0x41, 0x98, 0x00, 0x00};
        break;
      case 32:
        value = {0xA4, 0x7C, 0x01, 0x01, 0xFF, 0xA4, 0x7C, 0x0C, 0x1F, 0xFF};
        break;
      default:
        value = {0x0C, 0x00, 0x80, 0x00, 0x03, 0x19, 0x55};
        break;
    }
    d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, ack(property_of(in), value)));
  });
  auto socket = pt::client_socket();
  // Resetting the shared counter makes the expected ids 250 to 253 regardless of what this process
  // sent before.
  pq_bacnet::schedule::SCHED_INVOKE_ID = 250;
  auto data = sched::read_schedule_blocking(socket, device.endpoint(), 1);
  ASSERT_TRUE(data) << data.error().display();
  EXPECT_EQ(data->weekly_schedule.size(), 7u);
  EXPECT_EQ(data->weekly_schedule[0].entries, (Entries{{"08:00:00", "21.5000"}}));
  EXPECT_EQ(data->schedule_default, "19.0000");
  EXPECT_EQ(data->effective_period_start, "2024-01-01");
  EXPECT_EQ(data->effective_period_end, "2024-12-31");
  EXPECT_EQ(data->object_property_references, (std::vector<std::string>{"object_2:3.85"}));

  const auto seen = device.received();
  ASSERT_EQ(seen.size(), 4u);
  const std::vector<std::uint8_t> properties = {123, 174, 32, 54};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].apdu()->invoke_id, static_cast<std::uint8_t>(250 + i));  // 250 to 253
    EXPECT_EQ(seen[i].service_data(), (Bytes{0x0C, 0x04, 0x40, 0x00, 0x01, 0x19, properties[i]}));
  }
}

// A refused part leaves its field empty, and only the weekly-schedule failure is written to
// stderr. The read still succeeds because the default was answered; its unsigned value shows as
// "5".
TEST(ScheduleRequests, RefusedPartsStayEmptyAndTheWeeklyScheduleWarns) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    if (property_of(in) == 174) {
      d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, ack(174, {0x21, 0x05})));
    } else {
      d.send(in.from, pt::error_pdu(a.invoke_id, a.service_choice, 2, 32));
    }
  });
  auto socket = pt::client_socket();
  ::testing::internal::CaptureStderr();
  auto data = sched::read_schedule_blocking(socket, device.endpoint(), 1);
  const std::string warning = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(data) << data.error().display();
  EXPECT_EQ(*data, (sched::ScheduleData{1, {}, "5", std::nullopt, std::nullopt, {}}));
  EXPECT_EQ(warning, "Warning: WeeklySchedule read failed: Read failed: BACnet Error from " +
                         device.endpoint().to_string() + ": class property (2), code unknown-property (32)\n");
}

// When every read fails, the error is the first request's unknown-object, even though the later
// ones fail with a different code; all four requests are still sent.
TEST(ScheduleRequests, NoAnsweredReadFailsWithTheFirstError) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    d.send(in.from, pt::error_pdu(a.invoke_id, a.service_choice, 1, property_of(in) == 123 ? 31 : 32));
  });
  auto socket = pt::client_socket();
  ::testing::internal::CaptureStderr();
  auto data = sched::read_schedule_blocking(socket, device.endpoint(), 1);
  (void)::testing::internal::GetCapturedStderr();
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().display(), "Read failed: BACnet Error from " + device.endpoint().to_string() +
                                        ": class object (1), code unknown-object (31)");
  EXPECT_EQ(device.received().size(), 4u);
}

// 4194304 is 2^22, one past the largest instance. The check happens before any datagram is sent,
// which the 200 ms wait confirms.
TEST(ScheduleRequests, InstanceAbove22BitsIsRefusedBeforeSending) {
  pt::FakeDevice device(nullptr);
  auto socket = pt::client_socket();
  auto data = sched::read_schedule_blocking(socket, device.endpoint(), 4194304);
  ASSERT_FALSE(data);
  EXPECT_EQ(data.error().display(), "Invalid config: Object instance 4194304 is out of range (at most 4194303)");
  EXPECT_FALSE(device.wait_for_count(1, std::chrono::milliseconds(200)));
}

}  // namespace
