// The notification parser: the value table, the lenient walk, the datagrams it takes and those it
// drops, and the JSON the page receives.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <optional>
#include <variant>

#include <bacnet/services/cov.hpp>

#include "cov/notification.hpp"
#include "golden_frames.hpp"
#include "pq_bacnet/cov.hpp"

namespace pq_bacnet::cov {
namespace {

using bacnet::Bytes;

// Concatenates the parts in order. It is used to build service data and datagrams from named
// pieces.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Process 1, device 100, Analog Input 0, 60 s remaining.
const Bytes kHeader = {0x09, 0x01, 0x1C, 0x02, 0x00, 0x00, 0x64, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x39, 0x3C};

// listOfValues holding Present_Value with `value` as its one item.
Bytes one_value(const Bytes& value) { return cat({kHeader, {0x4E, 0x09, 0x55, 0x2E}, value, {0x2F, 0x4F}}); }

// 0x81 0x0A len, then the NPDU and APDU octets.
Bytes datagram(const Bytes& npdu_and_apdu) {
  // The BVLC length counts its own four-octet header and is written high octet first into octets 2
  // and 3. For example, 20 octets of NPDU and APDU give n = 24, written as 0x00 0x18.
  const auto n = npdu_and_apdu.size() + 4;
  return cat({{0x81, 0x0A, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)}, npdu_and_apdu});
}
// The last octet of this prefix is the unconfirmed service choice. The case that changes only that
// octet counts as another service and is dropped.
Bytes unconfirmed(const Bytes& data) { return datagram(cat({{0x01, 0x00, 0x10, 0x02}, data})); }
// service becomes the last octet of the six-octet prefix. Service 1 is taken as a notification;
// service 5 is not.
Bytes confirmed(std::uint8_t service, const Bytes& data) {
  return datagram(cat({{0x01, 0x04, 0x00, 0x05, 0x2A, service}, data}));
}

// The parser stamps each notification with the current time, so zeroing the timestamp makes the
// JSON comparable from run to run.
std::string json_of(const CovNotification& n) {
  auto j = to_json(n);
  j["timestamp"] = 0;
  return j.dump();
}

TEST(CovValueTable, EachApplicationTag) {
  // raw is a std::string rather than a C string, so the expected raw text can hold an embedded NUL
  // octet.
  const struct {
    Bytes value;
    const char* json;  // the value's JSON form
    std::string raw;
  } cases[] = {
      {{0x00}, R"("Null")", "Null"},
      {{0x10}, R"({"Boolean":false})", "false"},
      {{0x11}, R"({"Boolean":true})", "true"},
      {{0x21, 0x05}, R"({"Unsigned":5})", "5"},
      {{0x20}, R"({"Unsigned":0})", "0"},
      {{0x25, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05}, R"({"Unsigned":16909060})", "16909060"},  // the first 4 octets
      {{0x31, 0xFF}, R"({"Unsigned":4294967295})", "-1"},
      {{0x32, 0xFF, 0x38}, R"({"Unsigned":4294967096})", "-200"},
      {{0x31, 0x7F}, R"({"Unsigned":127})", "127"},
      {{0x30}, R"({"Unsigned":0})", "0"},
      {{0x44, 0x41, 0xAC, 0x00, 0x00}, R"({"Real":21.5})", "21.5000"},
      {{0x44, 0x3D, 0xCC, 0xCC, 0xCD}, R"({"Real":0.1})", "0.1000"},
      {{0x44, 0x7F, 0xC0, 0x00, 0x00}, R"({"Real":null})", "NaN"},
      {{0x44, 0x7F, 0x80, 0x00, 0x00}, R"({"Real":null})", "inf"},
      {{0x44, 0xFF, 0x80, 0x00, 0x00}, R"({"Real":null})", "-inf"},
      {{0x43, 0x41, 0xAC, 0x00}, R"("Null")", "unknown_tag_4"},
      {{0x40}, R"("Null")", "unknown_tag_4"},
      {{0x45, 0x05, 0x41, 0xAC, 0x00, 0x00, 0x00}, R"("Null")", "unknown_tag_4"},
      {{0x55, 0x08, 0x40, 0x35, 0x80, 0, 0, 0, 0, 0}, R"({"Double":21.5})", "21.500000"},
      {{0x54, 0x40, 0x35, 0x80, 0x00}, R"("Null")", "unknown_tag_5"},
      {{0x55, 0x07, 0x40, 0x35, 0x80, 0, 0, 0, 0}, R"("Null")", "unknown_tag_5"},
      {{0x50}, R"("Null")", "unknown_tag_5"},
      {{0x75, 0x04, 0x00, 'a', 'b', 'c'}, R"({"String":"abc"})", "abc"},
      {{0x71, 0x00}, R"({"String":"\u0000"})", std::string(1, '\0')},
      {{0x72, 0x04, 'A'},
       R"({"String":"\u0004A"})",
       "\x04"
       "A"},  // another character set stays in the text
      {{0x73, 0x00, 0xC3, 0x28}, R"({"String":"�("})", "\xEF\xBF\xBD("},
      {{0x70}, R"("Null")", "unknown_tag_7"},
      {{0x91, 0x03}, R"({"Enum":3})", "3"},
      {{0xA4, 0x7C, 0x0C, 0x0E, 0x06}, R"({"String":"7C0C0E06"})", "7C0C0E06"},
      {{0x62, 0x01, 0x02}, R"("Null")", "unknown_tag_6"},
      {{0x82, 0x04, 0x00}, R"("Null")", "unknown_tag_8"},
      {{0xB4, 0x0A, 0x00, 0x00, 0x00}, R"("Null")", "unknown_tag_11"},
      {{0xC4, 0x00, 0x00, 0x00, 0x01}, R"("Null")", "unknown_tag_12"},
      {{0xD0}, R"("Null")", "unknown_tag_13"},
  };
  // Each value is wrapped as the only Present_Value item. The rows follow visible patterns. A raw
  // text that is negative appears in JSON as the same 32 bits read unsigned, so -200 becomes
  // 4294967096. NaN and the infinities become JSON null while the raw text keeps them. A value
  // whose tag or length cannot be read becomes "Null" with raw text unknown_tag_N, and the
  // notification is still accepted.
  for (const auto& c : cases) {
    auto n = parse_cov_notification(one_value(c.value));
    // On failure the raw text is streamed, which tells which row broke.
    ASSERT_TRUE(n) << c.raw;
    ASSERT_EQ(n->values.size(), 1u) << c.raw;
    EXPECT_EQ(n->values[0].property_name, "presentValue");
    // Only the value part is dumped here, so each expected string fixes the JSON shape of one
    // kind.
    EXPECT_EQ(nlohmann::ordered_json(types::to_json(n->values[0].value)).dump(), c.json) << c.raw;
    EXPECT_EQ(n->values[0].raw_value, c.raw);
  }
}

// A Boolean is true for every length field but 0, up to 5 with its length octet (content that
// length gives is passed over); 6 and 7 are no value, and drop the notification.
TEST(CovValueTable, ABooleanOfEveryLengthField) {
  // An empty read marks a row where the whole notification must be rejected, not just the value.
  const struct {
    Bytes value;
    std::optional<bool> read;  // none: the notification is dropped
  } cases[] = {
      {{0x10}, false},        {{0x11}, true},         {{0x12}, true},
      {{0x14}, true},         {{0x15, 0x00}, true},   {{0x15, 0x02, 0x00, 0x00}, true},
      {{0x16}, std::nullopt}, {{0x17}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto what = ::testing::PrintToString(c.value);
    auto n = parse_cov_notification(one_value(c.value));
    ASSERT_EQ(n.has_value(), c.read.has_value()) << what;
    // A row that was rightly dropped has nothing more to check.
    if (!n) continue;
    ASSERT_EQ(n->values.size(), 1u) << what;
    const auto* b = std::get_if<types::Boolean>(&n->values[0].value);
    ASSERT_TRUE(b) << what;
    EXPECT_EQ(b->value, *c.read) << what;
    // The raw text must follow the Boolean that was read, whatever the length field was.
    EXPECT_EQ(n->values[0].raw_value, *c.read ? "true" : "false") << what;
  }
}

TEST(CovParser, TheNotificationOfTheExample) {
  // Present_Value REAL 21.5 and Status_Flags, from the codec's dissector-checked frame.
  const auto before =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // The golden frame is a whole datagram, so it goes through parse_cov_packet rather than the
  // service-data parser.
  auto n = parse_cov_packet(bacnet::testing::golden("unconfirmed_cov_notification").datagram);
  ASSERT_TRUE(n);
  // Status_Flags shows as "Null" with raw text unknown_tag_8, while Present_Value keeps its REAL.
  EXPECT_EQ(json_of(*n),
            R"({"subscriber_process_identifier":1,"initiating_device_identifier":100,)"
            R"("monitored_object_type":"analogInput","monitored_object_instance":0,"time_remaining":60,)"
            R"("values":[{"property_name":"presentValue","value":{"Real":21.5},"raw_value":"21.5000"},)"
            R"({"property_name":"statusFlags","value":"Null","raw_value":"unknown_tag_8"}],"timestamp":0})");
  // The timestamp is in milliseconds since the epoch and is taken during parsing, so it lies
  // between before and a minute after it.
  EXPECT_GE(n->timestamp, static_cast<std::uint64_t>(before));
  EXPECT_LE(n->timestamp, static_cast<std::uint64_t>(before) + 60000);
}

TEST(CovParser, ShapesOfValuesItStillReads) {
  const struct {
    const char* what;
    Bytes data;
    const char* values;  // the JSON of `values`
  } cases[] = {
      {"no enclosing [2]", cat({kHeader, {0x4E, 0x09, 0x55, 0x44, 0x41, 0xAC, 0x00, 0x00, 0x4F}}),
       R"([{"property_name":"presentValue","value":{"Real":21.5},"raw_value":"21.5000"}])"},
      {"an array index, then the value", cat({kHeader, {0x4E, 0x09, 0x57, 0x19, 0x02, 0x2E, 0x21, 0x07, 0x2F, 0x4F}}),
       R"([{"property_name":"priorityArray","value":{"Unsigned":7},"raw_value":"7"}])"},
      {"a priority after the value, then another",
       cat({kHeader, {0x4E, 0x09, 0x55, 0x2E, 0x91, 0x01, 0x2F, 0x39, 0x08, 0x09, 0x41, 0x2E, 0x21, 0x0A, 0x2F, 0x4F}}),
       R"([{"property_name":"presentValue","value":{"Enum":1},"raw_value":"1"},)"
       R"({"property_name":"maxPresValue","value":{"Unsigned":10},"raw_value":"10"}])"},
      {"the first item of a list", cat({kHeader, {0x4E, 0x09, 0x57, 0x2E, 0x00, 0x21, 0x05, 0x2F, 0x4F}}),
       R"([{"property_name":"priorityArray","value":"Null","raw_value":"Null"}])"},
      {"a primitive [2] gives no entry",
       cat({kHeader, {0x4E, 0x09, 0x55, 0x29, 0x00, 0x09, 0x4C, 0x2E, 0x10, 0x2F, 0x4F}}),
       R"([{"property_name":"property_76","value":{"Boolean":false},"raw_value":"false"}])"},
      {"the closing tag of the list missing", cat({kHeader, {0x4E, 0x09, 0x55, 0x2E, 0x21, 0x01, 0x2F}}),
       R"([{"property_name":"presentValue","value":{"Unsigned":1},"raw_value":"1"}])"},
      {"a context tag numbered 255 before the value",
       cat({kHeader, {0x4E, 0xF9, 0xFF, 0x01, 0x09, 0x55, 0x2E, 0x21, 0x01, 0x2F, 0x4F}}),
       R"([{"property_name":"presentValue","value":{"Unsigned":1},"raw_value":"1"}])"},
      {"a Boolean of length field 2 after the value",
       cat({kHeader, {0x4E, 0x09, 0x55, 0x2E, 0x21, 0x01, 0x12, 0x2F, 0x4F}}),
       R"([{"property_name":"presentValue","value":{"Unsigned":1},"raw_value":"1"}])"},
      {"a property number in four octets", cat({kHeader, {0x4E, 0x0C, 0x00, 0x01, 0x00, 0x00, 0x2E, 0x00, 0x2F, 0x4F}}),
       R"([{"property_name":"property_65536","value":"Null","raw_value":"Null"}])"},
  };
  // Each shape must be accepted. Every row uses kHeader, so only the values array is compared.
  // Where a property gives no entry, as with a primitive [2], the walk moves on to the next
  // property.
  for (const auto& c : cases) {
    auto n = parse_cov_notification(c.data);
    ASSERT_TRUE(n) << c.what;
    EXPECT_EQ(to_json(*n)["values"].dump(), c.values) << c.what;
  }
}

TEST(CovParser, ServiceDataItDrops) {
  // One well-formed property with one value, reused in rows that need a valid property beside
  // their defect.
  const Bytes good_value = {0x09, 0x55, 0x2E, 0x21, 0x01, 0x2F};
  const struct {
    const char* what;
    Bytes data;
  } cases[] = {
      {"nothing", {}},
      {"the header alone", kHeader},
      {"one octet after the header", cat({kHeader, {0x4E}})},
      {"process identifier in five octets",
       cat({{0x0D, 0x05, 1, 2, 3, 4, 5}, Bytes(kHeader.begin() + 2, kHeader.end()), {0x4E}, good_value, {0x4F}})},
      {"items in another order", cat({{0x1C, 0x02, 0x00, 0x00, 0x64, 0x09, 0x01},
                                      Bytes(kHeader.begin() + 7, kHeader.end()),
                                      {0x4E},
                                      good_value,
                                      {0x4F}})},
      {"device identifier in three octets", cat({{0x09, 0x01, 0x1B, 0x02, 0x00, 0x64},
                                                 Bytes(kHeader.begin() + 7, kHeader.end()),
                                                 {0x4E},
                                                 good_value,
                                                 {0x4F}})},
      {"no time remaining", cat({Bytes(kHeader.begin(), kHeader.begin() + 12), {0x4E}, good_value, {0x4F}})},
      {"every [2] primitive", cat({kHeader, {0x4E, 0x09, 0x55, 0x29, 0x00, 0x09, 0x6F, 0x2A, 0x00, 0x00, 0x4F}})},
      {"a context-tagged value", cat({kHeader, {0x4E, 0x09, 0x55, 0x2E, 0x19, 0x01, 0x2F, 0x4F}})},
      {"a value cut short", cat({kHeader, {0x4E, 0x09, 0x55, 0x2E, 0x44, 0x41, 0xAC, 0x2F}})},
      {"no value after the property", cat({kHeader, {0x4E, 0x09, 0x55}})},
      {"property number in five octets", cat({kHeader, {0x4E, 0x0D, 0x05, 0, 0, 0, 0, 0x55, 0x2E, 0x00, 0x2F, 0x4F}})},
      {"array index in five octets",
       cat({kHeader, {0x4E, 0x09, 0x55, 0x1D, 0x05, 0, 0, 0, 0, 1, 0x2E, 0x00, 0x2F, 0x4F}})},
      {"one good value, then a bad one",
       cat({kHeader, {0x4E}, good_value, {0x09, 0x6F, 0x2E, 0x19, 0x00, 0x2F, 0x4F}})},
      {"a tag that runs past the end", cat({kHeader, {0x4E, 0x65, 0x09, 0x01}})},
  };
  // Each row must be rejected outright. The row with one good value followed by a bad one shows
  // that a partial list is not returned.
  for (const auto& c : cases) EXPECT_FALSE(parse_cov_notification(c.data)) << c.what;
}

TEST(CovParser, NamesOfTypesAndPropertiesItDoesNotKnow) {
  const Bytes data = {0x09, 0x01, 0x1C, 0x02, 0x00, 0x00, 0x64, 0x2C, 0x02, 0xC0, 0x00,
                      0x03, 0x39, 0x3C, 0x4E, 0x09, 0x4C, 0x2E, 0x00, 0x2F, 0x4F};
  auto n = parse_cov_notification(data);
  ASSERT_TRUE(n);
  // Unknown object types are named object_N and unknown properties property_N, after their
  // numbers.
  EXPECT_EQ(n->monitored_object_type, "object_11");
  EXPECT_EQ(n->monitored_object_instance, 3u);
  EXPECT_EQ(n->values.at(0).property_name, "property_76");
}

TEST(CovPacket, DatagramsItTakesAndDrops) {
  const Bytes data = one_value({0x44, 0x41, 0xAC, 0x00, 0x00});
  auto padded = unconfirmed(data);
  padded.insert(padded.end(), {0xDE, 0xAD});  // beyond the BVLC length
  auto short_length = unconfirmed(data);
  // A BVLC length of 3 is shorter than the BVLC header itself.
  short_length[3] = 3;
  auto long_length = unconfirmed(data);
  // One more than the number of octets actually present.
  long_length[3] = static_cast<std::uint8_t>(long_length.size() + 1);
  auto not_bvlc = unconfirmed(data);
  not_bvlc[0] = 0x82;
  const struct {
    const char* what;
    Bytes datagram;
    bool taken;
  } cases[] = {
      {"unconfirmed", unconfirmed(data), true},
      {"confirmed", confirmed(1, data), true},
      {"octets beyond the BVLC length", padded, true},
      {"routed: source network 5", datagram(cat({{0x01, 0x08, 0x00, 0x05, 0x01, 0x21, 0x10, 0x02}, data})), true},
      {"a confirmed request of another service", confirmed(5, data), false},
      {"an unconfirmed request of another service", datagram(cat({{0x01, 0x00, 0x10, 0x00}, data})), false},
      {"a Simple-ACK of a subscription", datagram({0x01, 0x00, 0x20, 0x0A, 0x05}), false},
      {"an Error of a subscription", datagram({0x01, 0x00, 0x50, 0x0A, 0x05, 0x91, 0x02, 0x91, 0x20}), false},
      {"7 octets", Bytes{0x81, 0x0A, 0x00, 0x07, 0x01, 0x00, 0x10}, false},
      {"not 0x81", not_bvlc, false},
      {"BVLC length below 4", short_length, false},
      {"BVLC length beyond the datagram", long_length, false},
      {"a network-layer message", datagram({0x01, 0x80, 0x01, 0x00, 0x05}), false},
  };
  // The service data parsed on its own is the reference. Each accepted datagram, routed or padded,
  // must give the same notification apart from the timestamp.
  const auto expected = parse_cov_notification(data);
  ASSERT_TRUE(expected);
  for (const auto& c : cases) {
    auto n = parse_cov_packet(c.datagram);
    EXPECT_EQ(n.has_value(), c.taken) << c.what;
    if (n) {
      EXPECT_EQ(json_of(*n), json_of(*expected)) << c.what;
    }
  }
}

TEST(CovPacket, WhatTheListenerLearnsOfTheSender) {
  const Bytes data = one_value({0x00});
  // Besides the notification, this gives the invoke id of a confirmed request, the monitored
  // object as an ObjectId, the router source and the BBMD origin, each absent when the datagram
  // lacks it.
  auto c = read_notification_datagram(bacnet::testing::golden("confirmed_cov_notification").datagram);
  ASSERT_TRUE(c);
  EXPECT_EQ(c->confirmed_invoke_id, 7);
  EXPECT_EQ(c->monitored_object, (bacnet::ObjectId{2, 1}));
  EXPECT_EQ(c->notification.time_remaining, 300u);
  // The golden frame comes directly from the device, so it has neither a router source nor a relay
  // origin.
  EXPECT_FALSE(c->source);
  EXPECT_FALSE(c->forwarded_from);
  auto u = read_notification_datagram(unconfirmed(data));
  ASSERT_TRUE(u);
  // An unconfirmed notification carries no invoke id.
  EXPECT_FALSE(u->confirmed_invoke_id);

  // The NPDU carries source network 5 with the one-octet MAC 0x21, and these come back as source.
  auto routed = read_notification_datagram(datagram(cat({{0x01, 0x08, 0x00, 0x05, 0x01, 0x21, 0x10, 0x02}, data})));
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->source, (bacnet::NetworkAddress{5, {0x21}}));

  // Relayed by a BBMD: Forwarded-NPDU names the device that sent it.
  const Bytes npdu_apdu = cat({{0x01, 0x00, 0x10, 0x02}, data});
  // Ten octets come before the NPDU: the four-octet BVLC header and the six-octet address of the
  // originating device.
  const auto n = npdu_apdu.size() + 10;
  auto forwarded = read_notification_datagram(
      cat({{0x81, 0x04, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n), 10, 250, 0, 9, 0xBA, 0xC0},
           npdu_apdu}));
  ASSERT_TRUE(forwarded);
  ASSERT_TRUE(forwarded->forwarded_from);
  EXPECT_EQ(forwarded->forwarded_from->ip, (std::array<std::uint8_t, 4>{10, 250, 0, 9}));
  // The last two address octets, 0xBA 0xC0, read high octet first, give port 47808.
  EXPECT_EQ(forwarded->forwarded_from->port, 47808);
}

TEST(CovPacket, EveryTruncationOfARealNotificationIsDropped) {
  const auto& full = bacnet::testing::golden("unconfirmed_cov_notification").datagram;
  // The prefixes run from zero octets up to one short of the whole datagram.
  for (std::size_t n = 0; n < full.size(); ++n)
    EXPECT_FALSE(parse_cov_packet(bacnet::ByteSpan(full.data(), n))) << n << " octets";
}

TEST(CovJson, SubscriptionKeysInOrder) {
  // The expected string fixes both the key names and their order.
  EXPECT_EQ(to_json(CovSubscriptionInfo{7, "analogInput", 1, 3600, false, true}).dump(),
            R"({"subscriber_process_id":7,"object_type":"analogInput","object_instance":1,"lifetime":3600,)"
            R"("confirmed_notifications":false,"active":true})");
}

// The codec's strict decoder as the walk's oracle: the same service data decoded both ways agrees
// wherever both accept it, for numbers of up to 32 bits (the page's width) and UTF-8 strings; the
// rows say where only one of them accepts.
TEST(CovParser, AgreesWithTheCodecsStrictDecoder) {
  using bacnet::Value;
  // A value as the walk reports the first value of a property, from the codec's decoding.
  const auto expected_value = [](const Value& v) -> types::BacnetValue {
    if (const auto* b = std::get_if<bool>(&v)) return types::Boolean{*b};
    // Integers of either sign become a 32-bit Unsigned, as the walk reports them. For example,
    // -200 becomes 4294967096.
    if (const auto* u = std::get_if<std::uint64_t>(&v)) return types::Unsigned{static_cast<std::uint32_t>(*u)};
    if (const auto* i = std::get_if<std::int64_t>(&v)) return types::Unsigned{static_cast<std::uint32_t>(*i)};
    if (const auto* f = std::get_if<float>(&v)) return types::Real{*f};
    if (const auto* d = std::get_if<double>(&v)) return types::Double{*d};
    if (const auto* s = std::get_if<std::string>(&v)) return types::String{*s};
    if (const auto* e = std::get_if<bacnet::Enumerated>(&v)) return types::Enum{e->value};
    // A Date is reported as a String: its year, month, day and weekday as upper-case hex.
    if (const auto* d = std::get_if<bacnet::Date>(&v)) {
      char hex[9];
      // The buffer holds eight hex digits plus the terminating NUL.
      std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", unsigned{d->year}, unsigned{d->month}, unsigned{d->day},
                    unsigned{d->weekday});
      return types::String{hex};
    }
    return types::Null{};  // Null, and the kinds without a value of their own
  };
  const auto encoded = [](std::vector<bacnet::PropertyValue> values) {
    // Only the values vary. Process 7, the initiating device, the monitored object and 300 s
    // remaining are the same in every encoded row.
    return *bacnet::encode_cov_notification({7, {8, 100}, {2, 3}, 300, std::move(values)});
  };
  const struct {
    const char* what;
    Bytes data;
    bool strict, lenient;  // which of the two accept it
  } cases[] = {
      {"Present_Value and Status_Flags",
       encoded({{85, {}, {Value{21.5f}}, {}}, {111, {}, {Value{bacnet::BitString{{false, true, false, false}}}}, {}}}),
       true, true},
      {"every kind with a value of its own",
       encoded({{85, {}, {Value{true}}, {}},
                {85, {}, {Value{std::uint64_t{4294967295u}}}, {}},
                {85, {}, {Value{std::int64_t{-200}}}, {}},
                {85, {}, {Value{-1.25}}, {}},
                {77, {}, {Value{std::string("Zone 1 \xC3\xA9")}}, {}},
                {36, {}, {Value{bacnet::Enumerated{3}}}, {}},
                {85, {}, {Value{bacnet::Date{124, 12, 14, 1}}}, {}},
                {85, {}, {Value{bacnet::Null{}}}, {}}}),
       true, true},
      {"kinds the walk shows as unknown tags",
       encoded({{85, {}, {Value{bacnet::OctetString{{1, 2}}}}, {}},
                {85, {}, {Value{bacnet::Time{14, 7, 9, 50}}}, {}},
                {85, {}, {Value{bacnet::ObjectId{0, 1}}}, {}}}),
       true, true},
      {"array index, priority and a property of several values",
       encoded({{87, 16, {Value{20.0f}, Value{bacnet::Null{}}}, 8}, {4096, {}, {Value{std::uint64_t{1}}}, {}}}), true,
       true},
      {"a property with no value", encoded({{85, {}, {}, {}}, {111, {}, {Value{false}}, {}}}), true, false},
      {"a value without its [2]", cat({kHeader, {0x4E, 0x09, 0x55, 0x44, 0x41, 0xAC, 0x00, 0x00, 0x4F}}), false, true},
  };
  for (const auto& c : cases) {
    const auto strict = bacnet::decode_cov_notification(c.data);
    const auto lenient = parse_cov_notification(c.data);
    // Acceptance is asserted first. Header fields and values are compared only where both decoders
    // accept.
    ASSERT_EQ(strict.has_value(), c.strict) << c.what;
    ASSERT_EQ(lenient.has_value(), c.lenient) << c.what;
    if (!strict || !lenient) continue;
    EXPECT_EQ(lenient->subscriber_process_identifier, strict->subscriber_process_id) << c.what;
    EXPECT_EQ(lenient->initiating_device_identifier, strict->initiating_device.instance) << c.what;
    EXPECT_EQ(lenient->monitored_object_instance, strict->monitored_object.instance) << c.what;
    EXPECT_EQ(lenient->time_remaining, strict->time_remaining) << c.what;
    ASSERT_EQ(lenient->values.size(), strict->values.size()) << c.what;
    for (std::size_t i = 0; i < strict->values.size(); ++i) {
      // want has an empty name and empty raw text, so only its "value" member is compared.
      const CovPropertyValue want{{}, expected_value(strict->values[i].values.front()), {}};
      EXPECT_EQ(to_json(lenient->values[i])["value"], to_json(want)["value"]) << c.what << " " << i;
    }
  }
  // Past 32 bits the two part: the walk reads the first four octets of a longer Unsigned, the
  // codec all of them.
  const auto five_octets = encoded({{85, {}, {Value{std::uint64_t{1} << 32}}, {}}});
  // The strict decoder keeps all five octets of 2^32. The walk takes only the first four, 0x01
  // 0x00 0x00 0x00, which read as 16777216.
  EXPECT_EQ(bacnet::decode_cov_notification(five_octets)->values[0].values[0], Value{std::uint64_t{1} << 32});
  EXPECT_EQ(to_json(parse_cov_notification(five_octets)->values[0])["value"],
            nlohmann::ordered_json::parse(R"({"Unsigned":16777216})"));
}

}  // namespace
}  // namespace pq_bacnet::cov
