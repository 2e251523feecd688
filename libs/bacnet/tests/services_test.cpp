// Round trips of every service codec, and the behaviours that matter to its callers.
#include <gtest/gtest.h>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/npdu.hpp"
#include "bacnet/services/alarms.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/read_range.hpp"
#include "bacnet/services/schedule.hpp"
#include "bacnet/services/who_is.hpp"
#include "bacnet/services/write_property.hpp"

namespace bacnet {
namespace {

// Unwraps a Result and records a non-fatal failure with its message. On failure it returns a
// default T, so the surrounding comparison fails instead of the test crashing.
template <class T>
T ok(Result<T> r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? std::move(*r) : T{};
}

// Object type 0, instance 1, shared by several tests.
const ObjectId kInput1{0, 1};

TEST(Services, ReadPropertyRoundTrips) {
  // Instance 4194303 is 2^22 - 1, the largest instance that fits the 22 bits of an identifier.
  const ReadPropertyRequest q{{20, 4194303}, 131, 7};
  EXPECT_EQ(ok(decode_read_property_request(ok(encode_read_property_request(q)))), q);
  const ReadPropertyAck a{kInput1, 76, 2, {Value{ObjectId{8, 1}}}};
  EXPECT_EQ(ok(decode_read_property_ack(ok(encode_read_property_ack(a)))), a);
  // Property numbers above 255 take two octets.
  EXPECT_EQ(ok(encode_read_property_request({kInput1, 300, {}})), (Bytes{0x0C, 0, 0, 0, 1, 0x1A, 0x01, 0x2C}));
}

TEST(Services, ReadPropertyMultipleRoundTripsWithValuesAndErrors) {
  // An empty {} index means the property is read whole; 16 selects one array element.
  const std::vector<ReadAccessSpecification> specs = {{kInput1, {{85, {}}, {87, 16}}}, {{8, 5}, {{76, {}}}}};
  EXPECT_EQ(ok(decode_read_property_multiple_request(ok(encode_read_property_multiple_request(specs)))), specs);
  // Covers each result shape: a value, an error, a bit string, an indexed Null, an empty value
  // list and a list of two strings.
  const std::vector<ReadAccessResult> results = {
      {kInput1,
       {{85, {}, std::vector<Value>{21.5f}},
        {28, {}, ErrorInfo{2, 32}},
        {111, {}, std::vector<Value>{BitString{{false, true, false, false}}}},
        {87, 1, std::vector<Value>{Null{}}},
        {76, {}, std::vector<Value>{}}}},
      {{8, 5}, {{77, {}, std::vector<Value>{std::string("A"), std::string("B")}}}},
  };
  EXPECT_EQ(ok(decode_read_property_multiple_ack(ok(encode_read_property_multiple_ack(results)))), results);
  // An empty ack decodes to an empty list, not to an error.
  EXPECT_TRUE(ok(decode_read_property_multiple_ack({})).empty());
}

TEST(Services, ReadPropertyMultipleRefusesWhatItCannotEncode) {
  // Instance 4194304 is 2^22, one past the 22-bit limit, so encoding fails instead of truncating
  // the identifier.
  const ReadAccessSpecification bad{{8, 4194304}, {{85, {}}}};
  auto r = encode_read_property_multiple_request({&bad, 1});
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message, "Value out of valid range");
  // An empty list of specifications is refused as well.
  EXPECT_FALSE(encode_read_property_multiple_request({}));
}

TEST(Services, WritePropertyCarriesPriorityAndRawValue) {
  // The fields are object, property 85 with no index, a Null value and priority 8.
  const WritePropertyRequest q{{2, 1}, 85, {}, {Value{Null{}}}, 8};
  const Bytes enc = ok(encode_write_property_request(q));
  // Type 2 shifted left 22 bits gives 0x00800000, plus instance 1. The Null sits between opening
  // tag 3E and closing tag 3F, and 49 08 carries priority 8.
  EXPECT_EQ(enc, (Bytes{0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x00, 0x3F, 0x49, 0x08}));
  const auto d = ok(decode_write_property_request(enc));
  // The decoder keeps the value as the raw octets between the tags rather than as decoded values.
  EXPECT_EQ(d.value_data, Bytes{0x00});
  EXPECT_EQ(d.priority, 8u);
  // Priorities are accepted only in 1..16; 17 and 0 are both refused.
  EXPECT_FALSE(encode_write_property_request({{2, 1}, 85, {}, {Value{Null{}}}, 17}));
  EXPECT_FALSE(encode_write_property_request({{2, 1}, 85, {}, {Value{Null{}}}, 0}));
}

TEST(Services, WhoIsAndIAm) {
  const WhoIs range{10, 4194303};
  EXPECT_EQ(ok(decode_who_is(ok(encode_who_is(range)))), range);
  // A low limit without a high one is refused, and so is a high limit beyond 22 bits.
  EXPECT_FALSE(encode_who_is({10, {}}));
  EXPECT_FALSE(encode_who_is({0, 4194304}));
  // 65535 is the largest vendor id that fits 16 bits.
  const IAm a{{8, 4194302}, 1476, Segmentation::Both, 65535};
  EXPECT_EQ(ok(decode_i_am(ok(encode_i_am(a)))), a);
  // Segmentation above 3 and vendor ids of more than 16 bits are refused.
  EXPECT_FALSE(decode_i_am(Bytes{0xC4, 0x02, 0, 0, 1, 0x21, 0x32, 0x91, 0x04, 0x21, 0x00}));
  // Here the vendor id after 23 is 01 00 00, which is 65536 in three octets.
  EXPECT_FALSE(decode_i_am(Bytes{0xC4, 0x02, 0, 0, 1, 0x21, 0x32, 0x91, 0x03, 0x23, 0x01, 0x00, 0x00}));
  // The object type of an I-Am is not checked here: that is the caller's decision.
  EXPECT_EQ(ok(decode_i_am(Bytes{0xC4, 0x00, 0, 0, 3, 0x21, 0x32, 0x91, 0x03, 0x21, 0x07})).device, (ObjectId{0, 3}));
}

TEST(Services, SubscribeCovAndNotifications) {
  // Covers a lifetime of 70000, which needs more than 16 bits, and a case with both optional
  // fields absent.
  for (const SubscribeCovRequest& q :
       {SubscribeCovRequest{70000, kInput1, true, 0}, SubscribeCovRequest{0, kInput1, {}, {}},
        SubscribeCovRequest{1, kInput1, false, {}}})
    EXPECT_EQ(ok(decode_subscribe_cov_request(ok(encode_subscribe_cov_request(q)))), q);
  const CovNotification n{4, {8, 9}, kInput1, 0, {{85, {}, {Value{1.5f}}, 3}, {111, 0, {Value{BitString{}}}, {}}}};
  EXPECT_EQ(ok(decode_cov_notification(ok(encode_cov_notification(n)))), n);
  CovNotification empty = n;
  empty.values.clear();
  // An empty value list still encodes, but decoding it is refused, so a decoded notification
  // always carries at least one value.
  EXPECT_FALSE(decode_cov_notification(ok(encode_cov_notification(empty))));
}

TEST(Services, CovNotificationsOfSeveralValuesPerProperty) {
  // The first property carries three values of different types, and the last carries priority 16.
  const CovNotification n{4,
                          {8, 9},
                          kInput1,
                          0,
                          {{85, {}, {Value{1.5f}, Value{std::string("x")}, Value{Null{}}}, {}},
                           {111, 0, {Value{BitString{}}}, {}},
                           {117, {}, {Value{std::uint64_t{62}}}, 16}}};
  const CovNotification back = ok(decode_cov_notification(ok(encode_cov_notification(n))));
  EXPECT_EQ(back, n);
  ASSERT_EQ(back.values.size(), 3u);
  EXPECT_EQ(back.values[0].values, (std::vector<Value>{1.5f, std::string("x"), Null{}}));
  EXPECT_EQ(back.values[2].priority, 16);
}

TEST(Services, ReadRangeRequestsAndAcks) {
  // The cases are no range, position, sequence and time. The count -2147483647 - 1 is INT32_MIN,
  // written this way because the literal 2147483648 does not fit an int.
  for (const Range& range : {Range{}, Range{RangeByPosition{65536, -2147483647 - 1}}, Range{RangeBySequence{5, 10}},
                             Range{RangeByTime{{{124, 1, 2, 3}, {4, 5, 6, 7}}, -60}}}) {
    const ReadRangeRequest q{{20, 1}, 131, {}, range};
    EXPECT_EQ(ok(decode_read_range_request(ok(encode_read_range_request(q)))), q);
  }
  // One record for each LogDatum alternative; only the first also carries status flags.
  std::vector<LogRecord> records = {
      {{{124, 3, 5, 2}, {14, 7, 9, 50}}, LogDatum{21.456f}, BitString{{true, false, true, false}}},
      {{{124, 3, 5, 2}, {14, 8, 0, 0}}, LogDatum{true}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{LogNull{}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{LogStatus{BitString{{false, true, false}}}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{ErrorInfo{3, 42}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{LogAnyValue{{Value{std::string("x")}}}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{std::int64_t{-5}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{Enumerated{2}}, {}},
      {{{124, 3, 5, 2}, {14, 9, 0, 0}}, LogDatum{LogTimeChange{0.5f}}, {}},
  };
  Bytes items;
  for (const auto& r : records) encode_log_record(items, r);
  // Result flags, then an item count of 9 matching the records, the encoded items and first
  // sequence number 1.
  const ReadRangeAck ack{{20, 1}, 131, {}, BitString{{true, true, false}}, 9, items, 1};
  // Index and count in the widths of our requests.
  EXPECT_EQ(
      ok(encode_read_range_request({{20, 1}, 131, {}, RangeByPosition{65536, -128}}, IntegerForm::OneTwoFour)),
      (Bytes{0x0C, 0x05, 0x00, 0x00, 0x01, 0x19, 0x83, 0x3E, 0x24, 0x00, 0x01, 0x00, 0x00, 0x32, 0xFF, 0x80, 0x3F}));
  const Bytes encoded = ok(encode_read_range_ack(ack));  // the decoded item data points into it
  const auto back = ok(decode_read_range_ack(encoded));
  EXPECT_EQ(back, ack);
  // The item data of the decoded ack reads back as the original records.
  EXPECT_EQ(ok(decode_log_records(back.item_data)), records);
}

TEST(Services, AlarmsAndEvents) {
  const std::vector<AlarmSummary> summary = {{{0, 3}, 3, BitString{{true, false, true}}},
                                             {{2, 9}, 7, BitString{{false, false, false}}}};
  EXPECT_EQ(ok(decode_get_alarm_summary_ack(ok(encode_get_alarm_summary_ack(summary)))), summary);
  EXPECT_EQ(ok(decode_get_event_information_request(ok(encode_get_event_information_request(ObjectId{0, 5})))),
            std::optional<ObjectId>(ObjectId{0, 5}));
  // Without an object the request has an empty body.
  EXPECT_TRUE(ok(encode_get_event_information_request(std::nullopt)).empty());
  EventSummary s;
  s.object = {0, 5};
  // One stamp of each choice: a time, a sequence number and a date-time.
  s.event_time_stamps = {Time{1, 2, 3, 4}, std::uint32_t{7}, DateTime{{1, 2, 3, 4}, {5, 6, 7, 8}}};
  s.event_enable = BitString{{true, true, true}};
  s.acknowledged_transitions = BitString{{true, true, true}};
  const EventInformation info{{s, s}, true};
  EXPECT_EQ(ok(decode_get_event_information_ack(ok(encode_get_event_information_ack(info)))), info);
  const AcknowledgeAlarmRequest ack{
      0, {0, 3}, 2, TimeStamp{Time{1, 2, 3, 4}}, "", TimeStamp{DateTime{{126, 12, 14, 1}, {18, 55, 3, 0}}}};
  const Bytes enc = ok(encode_acknowledge_alarm_request(ack));
  EXPECT_EQ(ok(decode_acknowledge_alarm_request(enc)), ack);
  // An empty source is 49 00; the time of acknowledgment is 5E 2E A4 .. B4 .. 2F 5F.
  const Bytes tail = {0x49, 0x00, 0x5E, 0x2E, 0xA4, 0x7E, 0x0C, 0x0E, 0x01, 0xB4, 0x12, 0x37, 0x03, 0x00, 0x2F, 0x5F};
  // Comparing reversed ranges checks that the encoding ends with the tail.
  EXPECT_TRUE(std::equal(tail.rbegin(), tail.rend(), enc.rbegin()));
  AcknowledgeAlarmRequest wide = ack;
  // 70000 exceeds 16 bits. In the head, 2C is followed by 00 01 11 70, which is 0x11170 = 70000.
  wide.event_state_acknowledged = 70000;
  const Bytes head = {0x09, 0x00, 0x1C, 0x00, 0x00, 0x00, 0x03, 0x2C, 0x00, 0x01, 0x11, 0x70};
  const Bytes wide_enc = ok(encode_acknowledge_alarm_request(wide, IntegerForm::OneTwoFour));
  EXPECT_TRUE(std::equal(head.begin(), head.end(), wide_enc.begin()));
  EXPECT_EQ(ok(decode_acknowledge_alarm_request(wide_enc)), wide);

  // Event_Time_Stamps as read from a device: the three stamps, any choice each.
  Bytes stamps;
  for (const auto& ts : s.event_time_stamps) encode_time_stamp_choice(stamps, ts);
  const ReadPropertyAck rp{{0, 5}, 130, {}, {}};
  Bytes rp_ack = ok(encode_read_property_ack(rp));
  // The stamps go before the last octet, the closing tag of the value, so they end up inside the
  // property value.
  rp_ack.insert(rp_ack.end() - 1, stamps.begin(), stamps.end());
  const auto raw = ok(decode_read_property_ack_raw(rp_ack));
  EXPECT_EQ(raw.object, (ObjectId{0, 5}));
  EXPECT_EQ(raw.property, 130u);
  EXPECT_EQ(ok(decode_time_stamps(raw.value)),
            std::vector<TimeStamp>(s.event_time_stamps.begin(), s.event_time_stamps.end()));
  // A stamp opened with 2E but never closed is refused.
  EXPECT_FALSE(decode_time_stamps(Bytes{0x2E, 0xA4, 1, 2, 3, 4}));
}

TEST(Services, ScheduleTypes) {
  std::vector<DailySchedule> week(7);
  week[0].entries = {{{8, 0, 0, 0}, Value{21.5f}}, {{17, 0, 0, 0}, Value{Null{}}}};
  week[3].entries = {{{6, 30, 0, 0}, Value{true}}, {{7, 0, 0, 0}, Value{Enumerated{1}}}};
  EXPECT_EQ(ok(decode_weekly_schedule(ok(encode_weekly_schedule(week)))), week);
  // A weekly schedule needs all seven days, so three are refused.
  EXPECT_FALSE(encode_weekly_schedule(std::span(week).first(3)));

  const DateRange period{{124, 1, 1, 1}, {124, 12, 31, 2}};
  Bytes dr;
  encode_date_range(dr, period);
  EXPECT_EQ(ok(decode_date_range(dr)), period);

  // Covers a date with a wildcard day of week, a date range, a WeekNDay and an object reference,
  // with priorities across 1..16.
  const std::vector<SpecialEvent> events = {
      {CalendarEntry{Date{124, 12, 25, 255}}, {{{0, 0, 0, 0}, Value{Null{}}}}, 1},
      {CalendarEntry{DateRange{{124, 7, 1, 255}, {124, 7, 31, 255}}}, {}, 16},
      {CalendarEntry{WeekNDay{255, 1, 1}}, {{{9, 0, 0, 0}, Value{std::uint64_t{3}}}}, 8},
      {ObjectId{6, 1}, {}, 10},
  };
  EXPECT_EQ(ok(decode_special_events(ok(encode_special_events(events)))), events);

  const std::vector<DeviceObjectPropertyReference> refs = {
      {{2, 3}, 85, {}, {}}, {{2, 4}, 85, 1, ObjectId{8, 9}}, {{1, 1}, 87, {}, {}}};
  EXPECT_EQ(ok(decode_object_property_references(ok(encode_object_property_references(refs)))), refs);
}

TEST(Services, ObjectListIsDecodedTagByTagNotByScanningForC4) {
  // An Object_List whose element is followed by a Description whose text holds the octet C4:
  // a byte scan would find a fake identifier there; the tag walk does not.
  const std::vector<ReadAccessResult> results = {
      {{8, 100},
       {{76, {}, std::vector<Value>{ObjectId{8, 100}, ObjectId{0, 1}, ObjectId{2, 7}}},
        {28, {}, std::vector<Value>{std::string("\xC4\x00\x00\x00\x01")}}}}};
  const Bytes ack = ok(encode_read_property_multiple_ack(results));
  // Only the Object_List values come back, and the Description text is skipped.
  EXPECT_EQ(ok(decode_object_list_rpm_ack(ack)), (std::vector<ObjectId>{{8, 100}, {0, 1}, {2, 7}}));

  const ReadPropertyAck element{{8, 100}, 76, 3, {Value{ObjectId{2, 7}}}};
  EXPECT_EQ(ok(decode_object_list_rp_ack(ok(encode_read_property_ack(element)))), (std::vector<ObjectId>{{2, 7}}));
  const ReadPropertyAck length{{8, 100}, 76, 0, {Value{std::uint64_t{3}}}};
  // Index 0 returns the array length rather than identifiers, so the decoder yields none.
  EXPECT_TRUE(ok(decode_object_list_rp_ack(ok(encode_read_property_ack(length)))).empty());

  const std::vector<ReadAccessResult> refused = {{{8, 100}, {{76, {}, ErrorInfo{2, 32}}}}};
  auto r = decode_object_list_rpm_ack(ok(encode_read_property_multiple_ack(refused)));
  ASSERT_FALSE(r);
  // The error text carries the class and code of the failed result.
  EXPECT_EQ(r.error().message, "Object_List error: class 2, code 32");
  // A list cut in the middle of an identifier is refused, not read short.
  Bytes cut = ack;
  // Fourteen octets end partway through the identifier list.
  cut.resize(14);
  EXPECT_FALSE(decode_object_list_rpm_ack(cut));
  // The identifier 02 00 00 64 is type 8 shifted left 22 bits plus instance 100, followed by
  // property 4C (76) between opening tag 1 and closing tag 1.
  EXPECT_EQ(ok(encode_object_list_request(100)), (Bytes{0x0C, 0x02, 0x00, 0x00, 0x64, 0x1E, 0x09, 0x4C, 0x1F}));
}

// The identifiers are decoded straight from the octets: the usual form, the long length
// form, several Object_List results in one answer, the length element left out.
TEST(Services, ObjectListTakesEveryFormOfIdentifierInOrder) {
  // The first result is index 0, the length, and is skipped. The second uses the long C5 04 form.
  // The third is an error on another property, and the second object (instance 101) adds one more
  // identifier.
  const Bytes ack = {0x0C, 0x02, 0x00, 0x00, 0x64, 0x1E, 0x29, 0x4C, 0x39, 0x00, 0x4E, 0x21, 0x02, 0x4F,  // [0] = 2
                     0x29, 0x4C, 0x4E, 0xC4, 0x00, 0x00, 0x00, 0x01, 0xC5, 0x04, 0x00, 0x80, 0x00, 0x07,
                     0x4F, 0x29, 0x1C, 0x5E, 0x91, 0x02, 0x91, 0x20, 0x5F,  // error elsewhere
                     0x1F, 0x0C, 0x02, 0x00, 0x00, 0x65, 0x1E, 0x29, 0x4C, 0x4E, 0xC4, 0x05, 0x00, 0x00,
                     0x03, 0x4F, 0x1F};
  EXPECT_EQ(ok(decode_object_list_rpm_ack(ack)), (std::vector<ObjectId>{{0, 1}, {2, 7}, {20, 3}}));
  // The long form C5 04 and the short form C4 both decode.
  EXPECT_EQ(ok(decode_object_ids(Bytes{0xC5, 0x04, 0x02, 0x00, 0x00, 0x64, 0xC4, 0x00, 0x00, 0x00, 0x00})),
            (std::vector<ObjectId>{{8, 100}, {0, 0}}));
  // No octets yield an empty list.
  EXPECT_TRUE(ok(decode_object_ids(Bytes{})).empty());
}

TEST(Apdu, HeadersOfAllEightTypesIncludingSegmentedForms) {
  Bytes seg_req;
  // In 0E, type 0 sits in the high nibble with the segmented, more-follows and accepts-segments
  // bits set. 34 packs 3 and 4, then come invoke 9, sequence 2, window 16 and service 14.
  encode_confirmed_request(seg_req, 9, 14, Bytes{0xAA}, {true, 3, 4, SegmentInfo{2, 16, true}});
  EXPECT_EQ(seg_req, (Bytes{0x0E, 0x34, 0x09, 0x02, 0x10, 0x0E, 0xAA}));
  auto a = ok(decode_apdu(seg_req));
  EXPECT_EQ(a.type, PduType::ConfirmedRequest);
  ASSERT_TRUE(a.segment);
  EXPECT_EQ(a.segment->sequence_number, 2);
  EXPECT_TRUE(a.segment->more_follows);
  EXPECT_EQ(a.max_apdu_code, 4);
  EXPECT_EQ(a.service_choice, 14);
  EXPECT_EQ(a.data.size(), 1u);

  Bytes seg_ack;
  // 3C is type 3 with the segmented and more-follows bits.
  encode_complex_ack(seg_ack, 9, 14, Bytes{0xBB, 0xCC}, SegmentInfo{0, 4, true});
  EXPECT_EQ(seg_ack, (Bytes{0x3C, 0x09, 0x00, 0x04, 0x0E, 0xBB, 0xCC}));
  a = ok(decode_apdu(seg_ack));
  EXPECT_EQ(a.type, PduType::ComplexAck);
  ASSERT_TRUE(a.segment);
  EXPECT_TRUE(a.segment->more_follows);
  EXPECT_EQ(a.data.size(), 2u);

  Bytes nak;
  // A negative ack sent from the client side, with invoke 9, sequence 3 and window 4.
  encode_segment_ack(nak, true, false, 9, 3, 4);
  a = ok(decode_apdu(nak));
  EXPECT_EQ(a.type, PduType::SegmentAck);
  EXPECT_TRUE(a.negative_ack);
  EXPECT_FALSE(a.server);
  EXPECT_EQ(a.segment->sequence_number, 3);

  EXPECT_EQ(ok(decode_apdu(Bytes{0x71, 0x05, 0x04})).server, true);
  EXPECT_EQ(ok(decode_apdu(Bytes{0x60, 0x05, 0x09})).reason, 9);
  // A type nibble of 8 is outside the eight PDU types and is refused.
  EXPECT_FALSE(decode_apdu(Bytes{0x80, 0x00, 0x00}));
  EXPECT_EQ(max_apdu_length_from_code(5), 1476u);
  // Code 5 maps to 1476 octets; code 6 has no length.
  EXPECT_FALSE(max_apdu_length_from_code(6));
}

TEST(Apdu, ErrorParametersPlainAndWrapped) {
  EXPECT_EQ(ok(decode_error(Bytes{0x91, 0x02, 0x91, 0x20})), (ErrorInfo{2, 32}));
  // CreateObject-style: [0] { class code } [1] first failed element.
  EXPECT_EQ(ok(decode_error(Bytes{0x0E, 0x91, 0x01, 0x91, 0x1F, 0x0F, 0x19, 0x01})), (ErrorInfo{1, 31}));
  // A class without a code is refused.
  EXPECT_FALSE(decode_error(Bytes{0x91, 0x02}));
}

TEST(Npdu, RoutingNetworkMessagesAndLimits) {
  Npdu routed;
  routed.expecting_reply = true;
  routed.priority = 3;
  routed.destination = NetworkAddress{5, {0x0A, 0x0B}};
  routed.source = NetworkAddress{7, {1, 2, 3, 4, 0xBA, 0xC0}};
  routed.hop_count = 9;
  Bytes b;
  ASSERT_TRUE(encode_npdu(b, routed));
  // 2F sets the destination, source and expecting-reply bits with priority 3. Network 5 has a
  // two-octet address and network 7 a six-octet one, and hop count 9 comes last.
  EXPECT_EQ(b, (Bytes{0x01, 0x2F, 0x00, 0x05, 0x02, 0x0A, 0x0B, 0x00, 0x07, 0x06, 1, 2, 3, 4, 0xBA, 0xC0, 0x09}));
  auto n = ok(decode_npdu(b));
  // The decoder records how many octets the header took, so the expected value is filled in before
  // comparing.
  routed.header_size = b.size();
  EXPECT_EQ(n, routed);

  Npdu msg;
  // Message types from 0x80 upward carry a vendor id; 260 is 01 04.
  msg.network_message_type = 0x80;
  msg.vendor_id = 260;
  Bytes m;
  ASSERT_TRUE(encode_npdu(m, msg));
  EXPECT_EQ(m, (Bytes{0x01, 0x80, 0x80, 0x01, 0x04}));
  EXPECT_EQ(ok(decode_npdu(m)).network_message_type, 0x80);
  const Bytes who_is_router = {0x01, 0x80, 0x00};
  EXPECT_EQ(ok(decode_npdu(who_is_router)).network_message_type, 0x00);

  Bytes global;
  ASSERT_TRUE(encode_npdu(global, npdu_global_broadcast()));
  // Network FFFF with an empty address, then a hop count of 255.
  EXPECT_EQ(global, (Bytes{0x01, 0x20, 0xFF, 0xFF, 0x00, 0xFF}));
  Npdu empty_source;
  empty_source.source = NetworkAddress{1, {}};
  Bytes e;
  // A source with an empty address is refused.
  EXPECT_FALSE(encode_npdu(e, empty_source));
}

TEST(Bvlc, FunctionsAndLengthRules) {
  const Bytes npdu = {0x01, 0x00, 0x10, 0x08};
  const Bytes fwd = ok(encode_forwarded_npdu({{127, 0, 0, 2}, 47809}, npdu));
  // 81 04 is a forwarded NPDU, and the length 0x0E = 14 is the 4-octet header plus the 6-octet
  // source plus the 4-octet NPDU. BA C1 is port 47809.
  EXPECT_EQ(fwd, (Bytes{0x81, 0x04, 0x00, 0x0E, 127, 0, 0, 2, 0xBA, 0xC1, 0x01, 0x00, 0x10, 0x08}));
  auto f = ok(decode_bvlc(fwd));
  EXPECT_EQ(f.original_source, (BipAddress{{127, 0, 0, 2}, 47809}));
  EXPECT_EQ(Bytes(f.npdu.begin(), f.npdu.end()), npdu);
  EXPECT_EQ(ok(decode_bvlc(encode_bvlc_result(bvlc_result::register_foreign_device_nak))).result_code, 0x0030);
  // Octets beyond the length field are not part of the frame.
  Bytes longer = ok(encode_bvlc(BvlcFunction::OriginalUnicastNpdu, npdu));
  longer.push_back(0xEE);
  EXPECT_EQ(ok(decode_bvlc(longer)).npdu.size(), npdu.size());
  // The 4-octet header plus 65531 octets is 65535, the most the 16-bit length field holds.
  EXPECT_FALSE(encode_bvlc(BvlcFunction::OriginalUnicastNpdu, Bytes(65532, 0)));
  EXPECT_TRUE(encode_bvlc(BvlcFunction::OriginalUnicastNpdu, Bytes(65531, 0)));
}

}  // namespace
}  // namespace bacnet
