// Alarms and events: the names, the answer walks as tables, the AcknowledgeAlarm request, and
// the requests against a scripted device that checks acknowledgments as devices do.
#include "pq_bacnet/alarm.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <tuple>
#include <variant>
#include <vector>

#include <bacnet/apdu.hpp>
#include <bacnet/services/alarms.hpp>
#include <bacnet/services/read_property.hpp>
#include <nlohmann/json.hpp>

#include "alarms/alarm_exchange.hpp"
#include "fake_device.hpp"
#include "pq_bacnet/helpers.hpp"

namespace {

using bacnet::Bytes;
using namespace std::chrono;
namespace pt = pq_bacnet::testing;
namespace alarm = pq_bacnet::alarm;

// Known states have names, and any other value prints as unknown(n), up to 4294967295. Transition
// bits 1, 2 and 4 name ToOffNormal, ToFault and ToNormal in that order, joined by ", ". So 6 gives
// "ToFault, ToNormal", and the higher bits in 0xF8 are ignored, giving "".
TEST(AlarmNames, StatesAndTransitions) {
  const std::vector<std::pair<std::uint32_t, std::string>> states = {
      {0, "normal"},   {1, "fault"},           {2, "offnormal"},  {3, "highLimit"},
      {4, "lowLimit"}, {5, "lifeSafetyAlarm"}, {7, "unknown(7)"}, {4294967295u, "unknown(4294967295)"}};
  for (const auto& [state, name] : states) EXPECT_EQ(alarm::event_state_name(state), name);
  const std::vector<std::pair<std::uint8_t, std::string>> bits = {
      {0, ""}, {1, "ToOffNormal"}, {6, "ToFault, ToNormal"}, {7, "ToOffNormal, ToFault, ToNormal"}, {0xF8, ""}};
  for (const auto& [b, text] : bits) EXPECT_EQ(alarm::transition_bits_to_string(b), text);
}

// The object identifier is the type name and instance joined by a colon, as in "analogInput:3".
alarm::AlarmSummaryEntry summary_entry(std::string type, std::uint32_t instance, std::string state, std::string acked) {
  return {type + ":" + std::to_string(instance), type, instance, std::move(state), std::move(acked)};
}

// The GetAlarmSummary walk is lenient. An answer that does not start as expected, or that has a
// foreign item after complete entries, ends the list without an error. The cases also check the
// longer encodings of lengths and states.
TEST(AlarmSummary, Answers) {
  const Bytes ai3 = {0xC4, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03, 0x82, 0x05, 0xA0};
  const auto ai3_entry = summary_entry("analogInput", 3, "highLimit", "ToOffNormal, ToNormal");
  struct Case {
    const char* what;
    Bytes answer;
    std::vector<alarm::AlarmSummaryEntry> alarms;
  };
  const std::vector<Case> cases = {
      {"one alarm", ai3, {ai3_entry}},
      {"none", {}, {}},
      {"not an object identifier first", {0x0C, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03, 0x82, 0x05, 0xA0}, {}},
      {"extended length form", {0xC5, 0x04, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03, 0x82, 0x05, 0xA0}, {ai3_entry}},
      {"two, then something else",
       pt::concat({ai3, {0xC4, 0x03, 0x00, 0x00, 0x01, 0x91, 0x07, 0x81, 0x05}, {0x21, 0x01}}),
       {ai3_entry, summary_entry("Loop", 1, "unknown(7)", "")}},
      {"state of 3 octets", {0xC4, 0x00, 0x00, 0x00, 0x03, 0x93, 0x00, 0x00, 0x03, 0x82, 0x05, 0xA0}, {ai3_entry}},
      {"unused bits of the last octet are clear",
       {0xC4, 0x01, 0x40, 0x00, 0x02, 0x91, 0x01, 0x82, 0x07, 0xE0},
       {summary_entry("binaryValue", 2, "fault", "ToOffNormal")}},
      {"only the first data octet counts",
       {0xC4, 0x01, 0x40, 0x00, 0x02, 0x91, 0x00, 0x83, 0x00, 0x60, 0xFF},
       {summary_entry("binaryValue", 2, "normal", "ToFault, ToNormal")}},
  };
  // A case that fails stops at its ASSERT, and its label shows which answer broke.
  for (const auto& c : cases) {
    auto alarms = alarm::parse_alarm_summary(c.answer);
    ASSERT_TRUE(alarms) << c.what << ": " << alarms.error().display();
    EXPECT_EQ(*alarms, c.alarms) << c.what;
  }

  // An entry whose event-state or acknowledged-transitions item is missing or of the wrong kind is
  // an error that names the missing item. This holds even after a complete first entry.
  const std::vector<std::pair<Bytes, std::string>> failures = {
      {{0xC4, 0x00, 0x00, 0x00, 0x03, 0x92, 0x03}, "Read failed: GetAlarmSummary: missing event state tag"},
      {{0xC4, 0x00, 0x00, 0x00, 0x03, 0x21, 0x03}, "Read failed: GetAlarmSummary: missing event state tag"},
      {pt::concat({ai3, {0xC4, 0x00, 0x00, 0x00, 0x04, 0x91, 0x03}}),
       "Read failed: GetAlarmSummary: missing acked transitions tag"},
      {{0xC4, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03, 0x80}, "Read failed: GetAlarmSummary: missing acked transitions tag"},
  };
  for (const auto& [answer, text] : failures) {
    auto alarms = alarm::parse_alarm_summary(answer);
    ASSERT_FALSE(alarms) << text;
    EXPECT_EQ(alarms.error().display(), text);
  }
}

// analogInput:5 in offnormal, to-fault and to-normal acknowledged, all three enabled; its
// to-offnormal transition at 2026-12-14 10:00:00, the others unspecified.
const Bytes kSummary5 = {0x0C, 0x00, 0x00, 0x00, 0x05, 0x19, 0x02, 0x2A, 0x05, 0x60, 0x3E, 0x2E, 0xA4, 0x7E, 0x0C, 0x0E,
                         0x01, 0xB4, 0x0A, 0x00, 0x00, 0x00, 0x2F, 0x2E, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4, 0xFF, 0xFF,
                         0xFF, 0xFF, 0x2F, 0x2E, 0xA4, 0xFF, 0xFF, 0xFF, 0xFF, 0xB4, 0xFF, 0xFF, 0xFF, 0xFF, 0x2F, 0x3F,
                         0x49, 0x00, 0x5A, 0x05, 0xE0, 0x6E, 0x21, 0x01, 0x21, 0x01, 0x21, 0x01, 0x6F};

// Wraps the summaries in the list's opening and closing bytes, then ends with the more-events flag
// as 1 or 0.
Bytes event_information(const Bytes& summaries, bool more) {
  return pt::concat({{0x0E}, summaries, {0x0F, 0x19, static_cast<std::uint8_t>(more ? 1 : 0)}});
}

// parse_event_information returns entries and a more-events flag, never an error. Broken or cut
// answers yield fewer or partial entries instead.
TEST(EventInformation, Answers) {
  const alarm::EventInfoEntry ai5{
      "analogInput:5", "analogInput", 5, "offnormal", "ToFault, ToNormal", "ToOffNormal, ToFault, ToNormal", {}};
  // Copies ai5 and replaces its three transition and state texts, so each case states only what
  // differs.
  auto with = [](alarm::EventInfoEntry e, std::string state, std::string acked, std::string enabled) {
    e.event_state = std::move(state);
    e.acknowledged_transitions = std::move(acked);
    e.event_enable = std::move(enabled);
    return e;
  };
  // Time stamps in the time choice, which never start an entry of their own.
  const Bytes time_stamps = {0x0C, 0x00, 0x00, 0x00, 0x02, 0x19, 0x03, 0x2A, 0x05, 0x00, 0x3E, 0x0C, 0x0C, 0x00,
                             0x00, 0x00, 0x0C, 0x01, 0x02, 0x03, 0x04, 0x0C, 0x05, 0x06, 0x07, 0x08, 0x3F, 0x49,
                             0x00, 0x5A, 0x05, 0x80, 0x6E, 0x21, 0x01, 0x21, 0x01, 0x21, 0x01, 0x6F};
  // This is the entry the walk takes from time_stamps. Its time stamps are in the time choice, and
  // the walk must not mistake them for a new entry's object identifier.
  const alarm::EventInfoEntry ai2{"analogInput:2", "analogInput", 2, "highLimit", "", "ToOffNormal", {}};
  struct Case {
    const char* what;
    Bytes answer;
    std::vector<alarm::EventInfoEntry> entries;
    bool more_events;
  };
  // The cases cover a missing event state (read as "normal"), a longer state encoding, identifiers
  // outside the list, empty input, and answers cut before or after the list opens.
  const std::vector<Case> cases = {
      {"one summary", event_information(kSummary5, false), {ai5}, false},
      {"more events", event_information(kSummary5, true), {ai5}, true},
      {"two, with time choices", event_information(pt::concat({kSummary5, time_stamps}), false), {ai5, ai2}, false},
      {"without its event state",
       event_information({0x0C, 0x00, 0x00, 0x00, 0x05, 0x2A, 0x05, 0x60}, false),
       {with(ai5, "normal", "ToFault, ToNormal", "")},
       false},
      {"event state of 3 octets",
       event_information({0x0C, 0x00, 0x00, 0x00, 0x05, 0x1B, 0x00, 0x00, 0x04}, false),
       {with(ai5, "lowLimit", "", "")},
       false},
      {"object identifiers outside the list",
       pt::concat({{0x0C, 0x00, 0x00, 0x00, 0x05}, event_information({}, false)}),
       {},
       false},
      {"empty", {}, {}, false},
      // Outside the list its event state is taken for the more-events flag.
      {"cut, without the list", Bytes(kSummary5.begin(), kSummary5.begin() + 30), {}, true},
      {"cut after the list opens",
       pt::concat({{0x0E}, Bytes(kSummary5.begin(), kSummary5.begin() + 30)}),
       {with(ai5, "offnormal", "ToFault, ToNormal", "")},
       false},
  };
  for (const auto& c : cases) {
    const auto info = alarm::parse_event_information(c.answer);
    EXPECT_EQ(info.entries, c.entries) << c.what;
    EXPECT_EQ(info.more_events, c.more_events) << c.what;
  }
  // The dump shows the entry's keys in a fixed order, with event_time_stamps as an empty array.
  EXPECT_EQ(alarm::to_json(alarm::parse_event_information(event_information(kSummary5, false))).dump(),
            R"({"entries":[{"object_identifier":"analogInput:5","object_type":"analogInput","object_instance":5,)"
            R"("event_state":"offnormal","acknowledged_transitions":"ToFault, ToNormal",)"
            R"("event_enable":"ToOffNormal, ToFault, ToNormal","event_time_stamps":[]}],"more_events":false})");
  // A summary entry writes its state and acknowledgments as alarm_state and acked_transitions.
  // These are not the key names used by event-information entries.
  EXPECT_EQ(alarm::to_json(summary_entry("analogInput", 3, "highLimit", "ToFault, ToNormal")).dump(),
            R"({"object_identifier":"analogInput:3","object_type":"analogInput","object_instance":3,)"
            R"("alarm_state":"highLimit","acked_transitions":"ToFault, ToNormal"})");
}

// The codec's strict decoders as the walks' oracle: the same GetAlarmSummary and
// GetEventInformation answers decoded both ways give the same alarms wherever both accept them.
TEST(AlarmAnswers, AgreeWithTheCodecsStrictDecoders) {
  // Rebuilds the 1/2/4 mask from the first three bits of the codec's BitString, so its text can be
  // compared with the walk's text.
  const auto transitions = [](const bacnet::BitString& b) {
    return alarm::transition_bits_to_string(
        static_cast<std::uint8_t>((b.test(0) ? 1 : 0) | (b.test(1) ? 2 : 0) | (b.test(2) ? 4 : 0)));
  };
  // Builds the expected "type:instance" text the way the walk does, from the helper's type name.
  const auto named = [](const bacnet::ObjectId& o) {
    return pq_bacnet::helpers::object_type_to_string(o.type) + ":" + std::to_string(o.instance);
  };
  const bacnet::BitString to_offnormal_normal{{true, false, true}};
  const bacnet::BitString all{{true, true, true}};

  // Three lists: none at all; two entries; and one entry at the largest instance, 4194303, with
  // state 300, which has no name.
  const std::vector<bacnet::AlarmSummary> summaries[] = {
      {},
      {{{0, 3}, 3, to_offnormal_normal}, {{5, 2}, 1, bacnet::BitString{{false, true, false}}}},
      {{{12, 4194303}, 300, all}},
  };
  for (const auto& entries : summaries) {
    // Encoding with the codec gives both decoders the same bytes, so any difference comes from the
    // walk.
    const Bytes answer = *bacnet::encode_get_alarm_summary_ack(entries);
    const auto strict = bacnet::decode_get_alarm_summary_ack(answer);
    const auto lenient = alarm::parse_alarm_summary(answer);
    ASSERT_TRUE(strict && lenient) << entries.size();
    ASSERT_EQ(lenient->size(), strict->size());
    for (std::size_t i = 0; i < strict->size(); ++i) {
      const auto& want = (*strict)[i];
      EXPECT_EQ((*lenient)[i].object_identifier, named(want.object));
      EXPECT_EQ((*lenient)[i].object_instance, want.object.instance);
      EXPECT_EQ((*lenient)[i].alarm_state, alarm::event_state_name(want.alarm_state));
      EXPECT_EQ((*lenient)[i].acked_transitions, transitions(want.acknowledged_transitions));
    }
  }

  // ai5 carries all three time-stamp choices and event priorities, which the walk has to step over
  // to reach the later fields.
  bacnet::EventSummary ai5;
  ai5.object = {0, 5};
  ai5.event_state = 2;
  ai5.acknowledged_transitions = bacnet::BitString{{false, true, true}};
  ai5.event_time_stamps = {bacnet::TimeStamp{bacnet::Time{10, 0, 0, 0}}, bacnet::TimeStamp{std::uint32_t{7}},
                           bacnet::TimeStamp{bacnet::DateTime{{126, 12, 14, 1}, {18, 55, 3, 0}}}};
  ai5.event_enable = all;
  ai5.event_priorities = {1, 2, 3};
  // bv2 leaves event_state and the time stamps at their defaults, so the walk also meets an entry
  // that has fewer parts set.
  bacnet::EventSummary bv2;
  bv2.object = {5, 2};
  bv2.acknowledged_transitions = bacnet::BitString{{false, false, false}};
  bv2.event_enable = bacnet::BitString{{true, false, false}};
  // The three answers are: no entries; one entry with more events; and two entries with no more.
  const bacnet::EventInformation informations[] = {{{}, false}, {{ai5}, true}, {{ai5, bv2}, false}};
  for (const auto& info : informations) {
    const Bytes answer = *bacnet::encode_get_event_information_ack(info);
    const auto strict = bacnet::decode_get_event_information_ack(answer);
    ASSERT_TRUE(strict) << info.summaries.size();
    const auto lenient = alarm::parse_event_information(answer);
    EXPECT_EQ(lenient.more_events, strict->more_events);
    ASSERT_EQ(lenient.entries.size(), strict->summaries.size());
    for (std::size_t i = 0; i < strict->summaries.size(); ++i) {
      const auto& want = strict->summaries[i];
      EXPECT_EQ(lenient.entries[i].object_identifier, named(want.object));
      EXPECT_EQ(lenient.entries[i].event_state, alarm::event_state_name(want.event_state));
      EXPECT_EQ(lenient.entries[i].acknowledged_transitions, transitions(want.acknowledged_transitions));
      EXPECT_EQ(lenient.entries[i].event_enable, transitions(want.event_enable));
    }
  }
}

TEST(AlarmAcknowledge, RequestBytes) {
  // BACnet dates count years from 1900 and days of the week from Monday as 1, so 2026-12-14, a
  // Monday, becomes {126, 12, 14, 1}.
  const auto at = sys_days{2026y / 12 / 14} + 18h + 55min + 3s;
  const auto now = alarm::utc_date_time(at);
  EXPECT_EQ(now, (bacnet::DateTime{{126, 12, 14, 1}, {18, 55, 3, 0}}));
  // Five seconds before the epoch is sent as the epoch itself, 1970-01-01 00:00:00, a Thursday
  // (4), instead of a 1969 date.
  EXPECT_EQ(alarm::utc_date_time(system_clock::time_point{} - 5s), (bacnet::DateTime{{70, 1, 1, 4}, {0, 0, 0, 0}}));

  const bacnet::TimeStamp event_time = bacnet::DateTime{{126, 12, 14, 1}, {10, 0, 0, 0}};
  const Bytes stamp = {0x3E, 0x2E, 0xA4, 0x7E, 0x0C, 0x0E, 0x01, 0xB4, 0x0A, 0x00, 0x00, 0x00, 0x2F, 0x3F};
  const Bytes time_of_ack = {0x5E, 0x2E, 0xA4, 0x7E, 0x0C, 0x0E, 0x01, 0xB4, 0x12, 0x37, 0x03, 0x00, 0x2F, 0x5F};
  // The source text is cut to 252 bytes, so 300 'a's go out as 252 of them.
  const std::string t300(300, 'a');
  // Keeping 252 bytes here would split the two-byte character, so the cut falls back to 251 'a's
  // and drops the character whole.
  const std::string accented = std::string(251, 'a') + "\xC3\xA9";  // 253 bytes, the last character two
  struct Case {
    const char* what;
    std::uint32_t state;
    std::string text;
    Bytes state_octets;
    Bytes source;
  };
  // States 300 and 70000 check that the encoded event state grows with its value.
  const std::vector<Case> cases = {
      {"empty text", 2, "", {0x29, 0x02}, {0x49, 0x00}},
      {"3 bytes", 2, "abc", {0x29, 0x02}, {0x4C, 0x00, 'a', 'b', 'c'}},
      {"4 bytes", 2, "abcd", {0x29, 0x02}, {0x4D, 0x05, 0x00, 'a', 'b', 'c', 'd'}},
      {"300 bytes", 2, t300, {0x29, 0x02}, pt::concat({{0x4D, 0xFD, 0x00}, Bytes(252, 'a')})},
      {"cut at a character", 2, accented, {0x29, 0x02}, pt::concat({{0x4D, 0xFC, 0x00}, Bytes(251, 'a')})},
      {"state 300", 300, "", {0x2A, 0x01, 0x2C}, {0x49, 0x00}},
      {"state 70000", 70000, "", {0x2C, 0x00, 0x01, 0x11, 0x70}, {0x49, 0x00}},
  };
  for (const auto& c : cases) {
    // The request acknowledges object {0, 3} with the same event time stamp and time of
    // acknowledgment in every case. Only the state and the text change.
    auto request = alarm::acknowledge_alarm_request({{0, 3}, c.state, event_time, c.text, now});
    ASSERT_TRUE(request) << c.what;
    EXPECT_EQ(*request,
              pt::concat({{0x09, 0x01, 0x1C, 0x00, 0x00, 0x00, 0x03}, c.state_octets, stamp, c.source, time_of_ack}))
        << c.what;
  }
  // A three-byte character well under the limit passes through unchanged.
  EXPECT_EQ(alarm::ack_source("\xE2\x82\xAC"), "\xE2\x82\xAC");

  // State 0 (normal) picks index 2 and state 1 (fault) picks index 1. Every other state, including
  // unknown ones, picks 0, the to-offnormal slot.
  const std::vector<std::pair<std::uint32_t, std::size_t>> transitions = {{0, 2}, {1, 1}, {2, 0},    {3, 0},
                                                                          {4, 0}, {5, 0}, {70000, 0}};
  for (const auto& [state, index] : transitions) EXPECT_EQ(alarm::transition_index(state), index) << state;
}

// ---- against a scripted device ---------------------------------------------------------------

// Runs under ctest in a process of its own, so the counter is fresh.
TEST(AlarmRequests, InvokeIdsStartAt100) { EXPECT_EQ(pq_bacnet::alarm::ALARM_INVOKE_ID.load(), 100); }

// Each transition's stamp uses a different time-stamp choice, so an acknowledgment that picks the
// wrong index can never match by chance.
const std::array<bacnet::TimeStamp, 3> kStamps = {
    bacnet::TimeStamp{bacnet::DateTime{{126, 12, 14, 1}, {10, 0, 0, 0}}},  // to-offnormal
    bacnet::TimeStamp{std::uint32_t{17}},                                  // to-fault, a sequence number
    bacnet::TimeStamp{bacnet::Time{9, 30, 0, 0}}};                         // to-normal

// Encodes a ReadProperty ack with an empty value, then puts the encoded stamps before its last
// byte so that they land inside that value.
Bytes event_time_stamps_ack(bacnet::ObjectId object) {
  Bytes value;
  for (const auto& ts : kStamps) bacnet::encode_time_stamp_choice(value, ts);
  Bytes out = *bacnet::encode_read_property_ack({object, 130, {}, {}});
  out.insert(out.end() - 1, value.begin(), value.end());
  return out;
}

// A device holding analogInput:5 in high-limit: it gives its time stamps by Event_Time_Stamps
// (or only in its event summaries) and takes an acknowledgment of the right state with the
// time stamp of that state's transition.
struct CheckingDevice {
  // state is the only state the device accepts. When by_property is false, the property read is
  // refused, and the client has to find the stamps in event summaries.
  explicit CheckingDevice(std::uint32_t s = 3, bool by_property = true) : state(s), stamps_by_property(by_property) {}
  const std::uint32_t state;
  const bool stamps_by_property;
  // state and stamps_by_property are declared first, so they are set before this member's handler
  // can run.
  pt::FakeDevice device{[this](pt::FakeDevice& d, const pt::Incoming& in) { answer(d, in); }};

  void answer(pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    const auto data = in.service_data();
    if (a.service_choice == bacnet::confirmed_service::read_property) {
      // The class and code match what the unanswered-lookups test below marks as an unknown
      // property.
      if (!stamps_by_property) return d.send(in.from, pt::error_pdu(a.invoke_id, a.service_choice, 2, 32));
      return d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, event_time_stamps_ack({0, 5})));
    }
    if (a.service_choice == bacnet::confirmed_service::get_event_information) {
      // Two pages: analogInput:4 first, then analogInput:5 after it.
      bacnet::EventSummary summary;
      summary.event_state = state;
      summary.event_time_stamps = kStamps;
      // A request with no service data gets the first page: analogInput:4, with more events. A
      // request carrying an object to continue from gets analogInput:5, with no more.
      const bool second = !data.empty();
      summary.object = {0, second ? 5u : 4u};
      return d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice,
                                             *bacnet::encode_get_event_information_ack({{summary}, !second})));
    }
    // Any other service is treated as an acknowledgment. Bytes that do not decode get a reject. A
    // wrong state gets error class 5, code 73. A stamp that does not match gets class 5, code 14.
    auto ack = bacnet::decode_acknowledge_alarm_request(data);
    if (!ack) return d.send(in.from, pt::reject_pdu(a.invoke_id, 0));
    if (ack->event_state_acknowledged != state) return d.send(in.from, pt::error_pdu(a.invoke_id, 0, 5, 73));
    // The stamp must be the one kStamps holds for the acknowledged state's transition, as
    // transition_index selects it.
    if (ack->event_time_stamp != kStamps[alarm::transition_index(state)])
      return d.send(in.from, pt::error_pdu(a.invoke_id, 0, 5, 14));
    d.send(in.from, pt::simple_ack(a.invoke_id, 0));
  }
};

// Both services go through the alarm row. Its invoke ids count up from 100 per request, and a
// continuation request sends the object to continue from as its service data.
TEST(AlarmRequests, SummaryAndEventInformationOnTheAlarmRow) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    const Bytes data = a.service_choice == bacnet::confirmed_service::get_alarm_summary
                           ? Bytes{0xC4, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03, 0x82, 0x05, 0xA0}
                           : event_information(kSummary5, true);
    d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, data));
  });
  auto socket = pt::client_socket();
  // The counter is reset, so the invoke ids expected in the datagrams below are 100 and 101
  // whatever ran before.
  pq_bacnet::alarm::ALARM_INVOKE_ID = 100;
  auto alarms = alarm::get_alarm_summary_blocking(socket, device.endpoint());
  ASSERT_TRUE(alarms) << alarms.error().display();
  EXPECT_EQ(alarms->size(), 1u);
  auto info = alarm::get_event_information_blocking(socket, device.endpoint(), std::nullopt);
  ASSERT_TRUE(info) << info.error().display();
  EXPECT_TRUE(info->more_events);  // one request only: the caller asks again
  auto next = alarm::get_event_information_blocking(socket, device.endpoint(), bacnet::ObjectId{0, 5});
  ASSERT_TRUE(next);

  const auto seen = device.received();
  ASSERT_EQ(seen.size(), 3u);
  // The invoke id sits in the same place in both datagrams and rises from 100 to 101 between the
  // two requests.
  EXPECT_EQ(seen[0].datagram, (Bytes{0x81, 0x0A, 0x00, 0x0A, 0x01, 0x04, 0x02, 0x05, 100, 0x03}));
  EXPECT_EQ(seen[1].datagram, (Bytes{0x81, 0x0A, 0x00, 0x0A, 0x01, 0x04, 0x02, 0x05, 101, 0x1D}));
  EXPECT_EQ(seen[2].service_data(), (Bytes{0x0C, 0x00, 0x00, 0x00, 0x05}));
}

// For each state and each source of time stamps, the device accepts only the stamp of that state's
// transition. Reading by property takes two datagrams. Without it there is the refused read, two
// summary pages and the acknowledgment, four in all.
TEST(AlarmRequests, AcknowledgmentCarriesTheDevicesTimeStampOfTheTransition) {
  for (std::uint32_t state : {0u, 1u, 3u}) {
    for (bool by_property : {true, false}) {
      CheckingDevice checking(state, by_property);
      auto socket = pt::client_socket();
      auto done = alarm::acknowledge_alarm_blocking(socket, checking.device.endpoint(), "analogInput", 5, state, "ok");
      EXPECT_TRUE(done) << "state " << state << (by_property ? "" : " (event summaries) ") << done.error().display();
      // Event_Time_Stamps, then (without it) two pages of event summaries, then the acknowledgment.
      EXPECT_EQ(checking.device.received().size(), by_property ? 2u : 4u);
    }
  }
}

// The default CheckingDevice holds state 3, so acknowledging state 2 is refused. The device's
// class and code reach the error with their names. The short type name "ai" is accepted.
TEST(AlarmRequests, RefusedAcknowledgmentShowsTheDevicesReason) {
  CheckingDevice checking;
  auto socket = pt::client_socket();
  auto done = alarm::acknowledge_alarm_blocking(socket, checking.device.endpoint(), "ai", 5, 2, "");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().display(), "Write failed: BACnet Error from " + checking.device.endpoint().to_string() +
                                        ": class services (5), code invalid-event-state (73)");
}

// Every lookup is rejected. The acknowledgment then follows the read and the summary request, and
// it carries a date-time of now as both its event time stamp and its time of acknowledgment.
TEST(AlarmRequests, WithoutTimeStampsTheCurrentTimeIsSent) {
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    if (a.service_choice == bacnet::confirmed_service::acknowledge_alarm)
      d.send(in.from, pt::simple_ack(a.invoke_id, a.service_choice));
    else
      d.send(in.from, pt::reject_pdu(a.invoke_id, 9));  // unrecognized service
  });
  auto socket = pt::client_socket();
  const auto before = alarm::utc_date_time(system_clock::now());
  auto done = alarm::acknowledge_alarm_blocking(socket, device.endpoint(), "binaryValue", 2, 2, "");
  ASSERT_TRUE(done) << done.error().display();
  const auto seen = device.received();
  ASSERT_EQ(seen.size(), 3u);
  auto ack = bacnet::decode_acknowledge_alarm_request(seen[2].service_data());
  ASSERT_TRUE(ack);
  EXPECT_EQ(ack->event_object, (bacnet::ObjectId{5, 2}));
  const auto* sent = std::get_if<bacnet::DateTime>(&ack->event_time_stamp);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->date, before.date);
  EXPECT_EQ(ack->event_time_stamp, ack->time_of_acknowledgment);
}

// Year to second, for comparing the UTC times utc_date_time gives.
std::tuple<int, int, int, int, int, int> in_order(const bacnet::DateTime& t) {
  // Tuples compare field by field, so this orders two date-times from year down to second.
  return {t.date.year, t.date.month, t.date.day, t.time.hour, t.time.minute, t.time.second};
}

// In the silent case only the read is sent, so a read that times out leads straight to the
// acknowledgment without asking for summaries. A refused read is followed by a GetEventInformation
// that also goes unanswered.
TEST(AlarmRequests, UnansweredLookupsStillAcknowledgeWithTheCurrentTime) {
  // A device that takes acknowledgments but stays silent to the lookups of the time stamp, or
  // refuses the Event_Time_Stamps read and stays silent to GetEventInformation.
  struct Case {
    const char* what;
    bool refuses_read;
    std::vector<std::uint8_t> lookups;  // the services the device gets before the acknowledgment
  };
  const std::vector<Case> cases = {
      {"silent", false, {bacnet::confirmed_service::read_property}},
      {"read refused, summaries silent",
       true,
       {bacnet::confirmed_service::read_property, bacnet::confirmed_service::get_event_information}},
  };
  for (const auto& c : cases) {
    // The handler writes last_lookup, and the test reads it after the exchange, so both sides take
    // m.
    std::mutex m;
    system_clock::time_point last_lookup{};
    pt::FakeDevice device([&](pt::FakeDevice& d, const pt::Incoming& in) {
      if (!pt::is_request(in)) return;
      const auto a = *in.apdu();
      if (a.service_choice == bacnet::confirmed_service::acknowledge_alarm)
        return d.send(in.from, pt::simple_ack(a.invoke_id, a.service_choice));
      {
        std::lock_guard lock(m);
        last_lookup = system_clock::now();
      }
      if (c.refuses_read && a.service_choice == bacnet::confirmed_service::read_property)
        d.send(in.from, pt::error_pdu(a.invoke_id, a.service_choice, 2, 32));  // unknown property
    });
    auto socket = pt::client_socket();
    auto done = alarm::acknowledge_alarm_blocking(socket, device.endpoint(), "analogInput", 5, 3, "ok");
    ASSERT_TRUE(done) << c.what << ": " << done.error().display();

    const auto seen = device.received();
    ASSERT_EQ(seen.size(), c.lookups.size() + 1) << c.what;
    for (std::size_t i = 0; i < c.lookups.size(); ++i)
      EXPECT_EQ(seen[i].apdu()->service_choice, c.lookups[i]) << c.what;
    EXPECT_EQ(seen.back().apdu()->service_choice, bacnet::confirmed_service::acknowledge_alarm) << c.what;
    auto ack = bacnet::decode_acknowledge_alarm_request(seen.back().service_data());
    ASSERT_TRUE(ack) << c.what;
    EXPECT_EQ(ack->event_object, (bacnet::ObjectId{0, 5}));
    EXPECT_EQ(ack->event_state_acknowledged, 3u);
    const auto* sent = std::get_if<bacnet::DateTime>(&ack->event_time_stamp);
    ASSERT_NE(sent, nullptr) << c.what;
    EXPECT_EQ(ack->event_time_stamp, ack->time_of_acknowledgment);
    // Taken after the lookups, not when the command began.
    std::lock_guard lock(m);
    // The stamp sent, to the second, must not be earlier than the last lookup the device saw.
    EXPECT_GE(in_order(*sent), in_order(alarm::utc_date_time(last_lookup))) << c.what;
  }
}

// An unknown type name and an instance above 4194303 are refused with config errors before
// anything is sent. The device must see no datagram within 200 ms.
TEST(AlarmRequests, RefusedBeforeSending) {
  // With no handler, the device never answers, so an unnoticed send would show only in its
  // received count.
  pt::FakeDevice device(nullptr);
  auto socket = pt::client_socket();
  const std::vector<std::tuple<std::string, std::uint32_t, std::string>> cases = {
      {"bogus", 1, "Invalid config: Unknown object type: bogus"},
      {"analog_input", 1, "Invalid config: Unknown object type: analog_input"},
      {"analogInput", 4194304, "Invalid config: Object instance 4194304 is out of range (at most 4194303)"},
  };
  for (const auto& [type, instance, text] : cases) {
    auto done = alarm::acknowledge_alarm_blocking(socket, device.endpoint(), type, instance, 2, "");
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().display(), text);
  }
  EXPECT_FALSE(device.wait_for_count(1, milliseconds(200)));
}

}  // namespace
