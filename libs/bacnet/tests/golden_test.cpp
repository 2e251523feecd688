// Our encoders reproduce the fixed byte images, and our decoders read them back.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/npdu.hpp"
#include "bacnet/services/alarms.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/read_range.hpp"
#include "bacnet/services/who_is.hpp"
#include "bacnet/services/write_property.hpp"
#include "golden_frames.hpp"

namespace bacnet {
namespace {

using testing::golden;
using testing::golden_frames;

// Records a failed result as a test failure and returns empty bytes, so the comparison that
// follows fails instead of the test crashing.
Bytes must(Result<Bytes> r) {
  EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message);
  return r ? *r : Bytes{};
}

Bytes unicast(const Bytes& npdu_and_apdu) {
  return must(encode_bvlc(BvlcFunction::OriginalUnicastNpdu, npdu_and_apdu));
}

// Frames a confirmed request: an NPDU that expects a reply, the confirmed request header with
// invoke id and service, then the service data, all in Original-Unicast.
Bytes confirmed(std::uint8_t id, std::uint8_t service, const Bytes& request) {
  Bytes p;
  EXPECT_TRUE(encode_npdu(p, npdu_expecting_reply()));
  encode_confirmed_request(p, id, service, request);
  return unicast(p);
}

// Frames a reply from a device: a plain NPDU, then whatever APDU the callback writes.
Bytes from_server(const std::function<void(Bytes&)>& apdu) {
  Bytes p;
  EXPECT_TRUE(encode_npdu(p, Npdu{}));
  apdu(p);
  return unicast(p);
}

const ObjectId kAv1{object_type::analog_value, 1};
const ObjectId kAi0{object_type::analog_input, 0};
const ObjectId kAi1{object_type::analog_input, 1};
const ObjectId kDev100{object_type::device, 100};

// Maps each golden frame name to the encoder that must reproduce it; a name missing here fails the
// exact-reproduction test.
std::map<std::string, std::function<Bytes()>> encoders() {
  return {
      {"read_property_probe",
       [] {
         return confirmed(7, confirmed_service::read_property, must(encode_read_property_request({kDev100, 75, {}})));
       }},
      {"who_is_global",
       [] {
         Bytes p;
         EXPECT_TRUE(encode_npdu(p, npdu_global_broadcast()));
         encode_unconfirmed_request(p, unconfirmed_service::who_is, must(encode_who_is({})));
         return must(encode_bvlc(BvlcFunction::OriginalBroadcastNpdu, p));
       }},
      {"i_am_device_100",
       [] {
         return from_server([](Bytes& p) {
           encode_unconfirmed_request(p, unconfirmed_service::i_am,
                                      must(encode_i_am({kDev100, 480, Segmentation::None, 0})));
         });
       }},
      {"read_property_multiple_tag",
       [] {
         const ReadAccessSpecification s{kAv1, {{85, {}}}};
         return confirmed(0, confirmed_service::read_property_multiple,
                          must(encode_read_property_multiple_request({&s, 1})));
       }},
      {"write_property_real",
       [] {
         return confirmed(1, confirmed_service::write_property,
                          must(encode_write_property_request({kAv1, 85, {}, {Value{21.5f}}, {}})));
       }},
      {"subscribe_cov_unconfirmed",
       [] {
         return confirmed(10, confirmed_service::subscribe_cov,
                          must(encode_subscribe_cov_request({1, kAi0, false, 3600})));
       }},
      {"subscribe_cov_cancel",
       [] {
         // Both optional fields left empty, which decode_subscribe_cov_request reads back as a
         // cancellation.
         return confirmed(50, confirmed_service::subscribe_cov, must(encode_subscribe_cov_request({1, kAi0, {}, {}})));
       }},
      {"register_foreign_device", [] { return encode_register_foreign_device(300); }},
      {"read_property_ack_real",
       [] {
         return from_server([](Bytes& p) {
           encode_complex_ack(p, 7, confirmed_service::read_property,
                              must(encode_read_property_ack({kAi1, 85, {}, {Value{22.5f}}})));
         });
       }},
      {"read_property_multiple_ack",
       [] {
         const ReadAccessResult r{
             kAi1, {{77, {}, std::vector<Value>{std::string("SupplyTemp")}}, {85, {}, std::vector<Value>{22.5f}}}};
         return from_server([&](Bytes& p) {
           encode_complex_ack(p, 2, confirmed_service::read_property_multiple,
                              must(encode_read_property_multiple_ack({&r, 1})));
         });
       }},
      {"simple_ack_write",
       [] { return from_server([](Bytes& p) { encode_simple_ack(p, 4, confirmed_service::write_property); }); }},
      {"error_read_property",
       [] { return from_server([](Bytes& p) { encode_error(p, 7, confirmed_service::read_property, 0, 1); }); }},
      {"reject_unrecognized", [] { return from_server([](Bytes& p) { encode_reject(p, 9, 9); }); }},
      {"abort_segmentation", [] { return from_server([](Bytes& p) { encode_abort(p, true, 5, 4); }); }},
      {"object_list_request",
       [] { return confirmed(1, confirmed_service::read_property_multiple, must(encode_object_list_request(100))); }},
      {"get_alarm_summary_ack",
       [] {
         const AlarmSummary a{{0, 3}, 3, BitString{{true, false, true}}};
         return from_server([&](Bytes& p) {
           encode_complex_ack(p, 100, confirmed_service::get_alarm_summary,
                              must(encode_get_alarm_summary_ack({&a, 1})));
         });
       }},
      {"get_event_information_ack",
       [] {
         EventSummary s;
         s.object = {0, 5};
         s.event_state = 2;
         s.acknowledged_transitions = BitString{{false, true, true}};
         // Only the first time stamp is set; the others use the all-255 pattern that BACnet uses
         // for unspecified date and time fields.
         s.event_time_stamps = {DateTime{{126, 12, 14, 1}, {10, 0, 0, 0}},
                                DateTime{{255, 255, 255, 255}, {255, 255, 255, 255}},
                                DateTime{{255, 255, 255, 255}, {255, 255, 255, 255}}};
         s.notify_type = 0;
         s.event_enable = BitString{{true, true, true}};
         s.event_priorities = {1, 1, 1};
         const EventInformation info{{s}, false};
         return from_server([&](Bytes& p) {
           encode_complex_ack(p, 101, confirmed_service::get_event_information,
                              must(encode_get_event_information_ack(info)));
         });
       }},
      {"read_range_by_position",
       [] {
         return confirmed(
             200, confirmed_service::read_range,
             must(encode_read_range_request({{object_type::trend_log, 1}, 131, {}, RangeByPosition{1, -60}})));
       }},
      {"unconfirmed_cov_notification",
       [] {
         const CovNotification n{
             1,
             kDev100,
             kAi0,
             60,
             {{85, {}, {Value{21.5f}}, {}}, {111, {}, {Value{BitString{{false, false, false, false}}}}, {}}}};
         return from_server([&](Bytes& p) {
           encode_unconfirmed_request(p, unconfirmed_service::unconfirmed_cov_notification,
                                      must(encode_cov_notification(n)));
         });
       }},
      {"confirmed_cov_notification",
       [] {
         const CovNotification n{1, kDev100, kAv1, 300, {{85, {}, {Value{21.5f}}, {}}}};
         return confirmed(7, confirmed_service::confirmed_cov_notification, must(encode_cov_notification(n)));
       }},
      {"simple_ack_cov_notification",
       [] {
         return from_server([](Bytes& p) { encode_simple_ack(p, 7, confirmed_service::confirmed_cov_notification); });
       }},
      {"acknowledge_alarm",
       [] {
         const AcknowledgeAlarmRequest q{
             1, {0, 3}, 3, TimeStamp{std::uint32_t{0}}, "ops", TimeStamp{DateTime{{126, 12, 14, 1}, {18, 55, 3, 0}}}};
         return confirmed(100, confirmed_service::acknowledge_alarm, must(encode_acknowledge_alarm_request(q)));
       }},
      {"read_range_four_octet_index",
       [] {
         // Under IntegerForm::OneTwoFour, 65536 is written in four octets rather than three, and
         // -128 in two, by the width rules of encode_unsigned and encode_signed.
         const ReadRangeRequest q{{object_type::trend_log, 1}, 131, {}, RangeByPosition{65536, -128}};
         return confirmed(201, confirmed_service::read_range,
                          must(encode_read_range_request(q, IntegerForm::OneTwoFour)));
       }},
      {"acknowledge_alarm_four_octet_state",
       [] {
         // An event state of 70000 needs three octets in the shortest form, so OneTwoFour writes
         // four.
         const AcknowledgeAlarmRequest q{1,     {0, 3},
                                         70000, TimeStamp{DateTime{{126, 12, 14, 1}, {10, 0, 0, 0}}},
                                         "",    TimeStamp{DateTime{{126, 12, 14, 1}, {18, 55, 3, 0}}}};
         return confirmed(102, confirmed_service::acknowledge_alarm,
                          must(encode_acknowledge_alarm_request(q, IntegerForm::OneTwoFour)));
       }},
      {"segment_ack", [] { return from_server([](Bytes& p) { encode_segment_ack(p, false, false, 3, 0, 1); }); }},
  };
}

// Only frames listed by golden_frames are checked; extra entries in the encoder map go untested.
TEST(GoldenFrames, EveryFrameHasAnEncoderThatReproducesItExactly) {
  const auto enc = encoders();
  for (const auto& g : golden_frames()) {
    auto it = enc.find(g.name);
    ASSERT_NE(it, enc.end()) << g.name;
    EXPECT_EQ(it->second(), g.datagram) << g.name;
  }
}

// The BVLC length must equal the datagram size. Register-Foreign-Device carries no NPDU, so only
// its TTL is checked; every other frame must decode through NPDU and APDU.
TEST(GoldenFrames, EveryFrameDecodesThroughBvlcNpduAndApdu) {
  for (const auto& g : golden_frames()) {
    auto b = decode_bvlc(g.datagram);
    ASSERT_TRUE(b) << g.name << ": " << b.error().message;
    EXPECT_EQ(b->length, g.datagram.size()) << g.name;
    if (b->function == BvlcFunction::RegisterForeignDevice) {
      EXPECT_EQ(b->ttl, 300);
      continue;
    }
    auto n = decode_npdu(b->npdu);
    ASSERT_TRUE(n) << g.name << ": " << n.error().message;
    auto a = decode_apdu(b->npdu.subspan(n->header_size));
    ASSERT_TRUE(a) << g.name << ": " << a.error().message;
  }
}

// Decodes without checking each step, relying on the frame passing
// EveryFrameDecodesThroughBvlcNpduAndApdu; the span views into the golden frame's datagram.
ByteSpan service_data(const std::string& name) {
  const auto& g = golden(name);
  auto b = decode_bvlc(g.datagram);
  auto n = decode_npdu(b->npdu);
  auto a = decode_apdu(b->npdu.subspan(n->header_size));
  return a->data;
}

TEST(GoldenFrames, SpecificFramesDecodeToTheirFields) {
  auto rp = decode_read_property_request(service_data("read_property_probe"));
  ASSERT_TRUE(rp);
  EXPECT_EQ(*rp, (ReadPropertyRequest{kDev100, 75, {}}));

  auto iam = decode_i_am(service_data("i_am_device_100"));
  ASSERT_TRUE(iam);
  EXPECT_EQ(*iam, (IAm{kDev100, 480, Segmentation::None, 0}));

  auto rpm = decode_read_property_multiple_ack(service_data("read_property_multiple_ack"));
  ASSERT_TRUE(rpm) << rpm.error().message;
  ASSERT_EQ(rpm->size(), 1u);
  ASSERT_EQ((*rpm)[0].results.size(), 2u);
  EXPECT_EQ(std::get<std::vector<Value>>((*rpm)[0].results[0].result), std::vector<Value>{std::string("SupplyTemp")});

  auto wp = decode_write_property_request(service_data("write_property_real"));
  ASSERT_TRUE(wp);
  // The value is kept as raw tagged octets: 0x44 is application tag 4 with length 4, followed by
  // 21.5f in big-endian IEEE-754.
  EXPECT_EQ(wp->value_data, (Bytes{0x44, 0x41, 0xAC, 0x00, 0x00}));
  EXPECT_FALSE(wp->priority);

  auto cancel = decode_subscribe_cov_request(service_data("subscribe_cov_cancel"));
  ASSERT_TRUE(cancel);
  EXPECT_TRUE(cancel->is_cancellation());

  auto err = decode_error(service_data("error_read_property"));
  ASSERT_TRUE(err);
  EXPECT_EQ(*err, (ErrorInfo{0, 1}));

  auto info = decode_get_event_information_ack(service_data("get_event_information_ack"));
  ASSERT_TRUE(info) << info.error().message;
  ASSERT_EQ(info->summaries.size(), 1u);
  EXPECT_EQ(info->summaries[0].object, (ObjectId{0, 5}));
  EXPECT_FALSE(info->more_events);

  auto cov = decode_cov_notification(service_data("unconfirmed_cov_notification"));
  ASSERT_TRUE(cov) << cov.error().message;
  EXPECT_EQ(cov->values.size(), 2u);
  EXPECT_EQ(cov->time_remaining, 60u);
}

TEST(GoldenFrames, DeviceInspectionAndObjectPropertyRequestsHaveTheirLengths) {
  std::vector<PropertyReference> twenty;
  for (std::uint32_t p : std::initializer_list<std::uint32_t>{77, 121, 120, 70, 44,  12, 28, 58, 98, 139,
                                                              97, 96,  112, 62, 107, 11, 73, 57, 56, 155})
    twenty.push_back({p, {}});
  const ReadAccessSpecification device{kDev100, twenty};
  // 47 octets is consistent with a 5-octet context object identifier, one opening and one closing
  // tag octet, and a 2-octet context tag for each of the 20 property numbers under 256.
  EXPECT_EQ(must(encode_read_property_multiple_request({&device, 1})).size(), 47u);
  std::vector<PropertyReference> twelve;
  for (std::uint32_t p : std::initializer_list<std::uint32_t>{77, 28, 85, 111, 117, 103, 81, 36, 17, 45, 59, 22})
    twelve.push_back({p, {}});
  const ReadAccessSpecification object{kAi1, twelve};
  // By the same count the twelve-property request is 31 octets, which leaves 10 of the 41 for the
  // BVLC, NPDU and confirmed-request headers.
  EXPECT_EQ(confirmed(2, 14, must(encode_read_property_multiple_request({&object, 1}))).size(), 41u);
}

}  // namespace
}  // namespace bacnet
