// Malformed input: every decoder fails cleanly, never reads outside its buffer (the CI runs
// this under AddressSanitizer and UndefinedBehaviorSanitizer).
#include <gtest/gtest.h>

#include <functional>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/datagram.hpp"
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
#include "golden_frames.hpp"

namespace bacnet {
namespace {

using Decoder = std::function<bool(ByteSpan)>;

// Adapts any decoder whose result has has_value() into a predicate that reports only success or
// failure; `f` is captured by value.
template <class F>
Decoder ok_of(F f) {
  return [f](ByteSpan d) { return f(d).has_value(); };
}

// Built once as a function-local static and returned by reference. Entries are looked up by name,
// so their order does not matter, and the prefix test runs all of them.
const std::vector<std::pair<const char*, Decoder>>& decoders() {
  static const std::vector<std::pair<const char*, Decoder>> all = {
      {"bvlc", ok_of(decode_bvlc)},
      {"datagram_exact", [](ByteSpan d) { return unwrap_datagram(d, BvlcLength::exact).has_value(); }},
      {"datagram_at_most", [](ByteSpan d) { return unwrap_datagram(d, BvlcLength::at_most).has_value(); }},
      {"npdu", ok_of(decode_npdu)},
      {"apdu", ok_of(decode_apdu)},
      {"error", ok_of(decode_error)},
      {"values", ok_of(decode_values)},
      {"read_property_request", ok_of(decode_read_property_request)},
      {"read_property_ack", ok_of(decode_read_property_ack)},
      {"rpm_request", ok_of(decode_read_property_multiple_request)},
      {"rpm_ack", ok_of(decode_read_property_multiple_ack)},
      {"write_property_request", ok_of(decode_write_property_request)},
      {"who_is", ok_of(decode_who_is)},
      {"i_am", ok_of(decode_i_am)},
      {"subscribe_cov", ok_of(decode_subscribe_cov_request)},
      {"cov_notification", ok_of(decode_cov_notification)},
      {"read_range_request", ok_of(decode_read_range_request)},
      {"read_range_ack", ok_of(decode_read_range_ack)},
      {"log_records", ok_of(decode_log_records)},
      {"alarm_summary", ok_of(decode_get_alarm_summary_ack)},
      {"event_information", ok_of(decode_get_event_information_ack)},
      {"acknowledge_alarm", ok_of(decode_acknowledge_alarm_request)},
      {"weekly_schedule", ok_of(decode_weekly_schedule)},
      {"special_events", ok_of(decode_special_events)},
      {"references", ok_of(decode_object_property_references)},
      {"object_list_rpm", ok_of(decode_object_list_rpm_ack)},
      {"object_list_rp", ok_of(decode_object_list_rp_ack)},
      {"object_ids", ok_of(decode_object_ids)},
  };
  return all;
}

// One refused input: `what` labels a failure, `decoder` must equal a name in decoders(), `data` is
// the input.
struct Malformed {
  const char* what;
  const char* decoder;
  Bytes data;
};

TEST(Malformed, TableOfInputsIsRefused) {
  // Every case must be refused by the named decoder, and each decoder name must exist in
  // decoders(), or the test stops at the assertion below.
  const std::vector<Malformed> cases = {
      {"empty datagram", "bvlc", {}},
      {"not BACnet/IP", "bvlc", {0x82, 0x0A, 0x00, 0x04}},
      {"length above datagram", "bvlc", {0x81, 0x0A, 0x00, 0x07, 0x01, 0x00}},
      {"length below header", "bvlc", {0x81, 0x0A, 0x00, 0x03}},
      {"forwarded without address", "bvlc", {0x81, 0x04, 0x00, 0x08, 127, 0, 0, 1}},
      {"result with one octet", "bvlc", {0x81, 0x00, 0x00, 0x05, 0x00}},
      {"unknown function", "bvlc", {0x81, 0x20, 0x00, 0x04}},
      {"npdu of one octet", "npdu", {0x01}},
      {"npdu version 2", "npdu", {0x02, 0x00}},
      {"destination cut short", "npdu", {0x01, 0x20, 0xFF, 0xFF}},
      {"destination address cut short", "npdu", {0x01, 0x20, 0x00, 0x05, 0x06, 1, 2}},
      {"hop count missing", "npdu", {0x01, 0x20, 0xFF, 0xFF, 0x00}},
      {"source cut short", "npdu", {0x01, 0x08, 0x00, 0x05}},
      {"source address cut short", "npdu", {0x01, 0x08, 0x00, 0x05, 0x06, 1, 2, 3}},
      {"network message without type", "npdu", {0x01, 0x80}},
      {"proprietary message without vendor", "npdu", {0x01, 0x80, 0x90, 0x01}},
      {"empty apdu", "apdu", {}},
      {"confirmed header cut", "apdu", {0x02, 0x05, 0x01}},
      {"segmented confirmed header cut", "apdu", {0x0A, 0x05, 0x01, 0x00, 0x01}},
      {"simple ack too long", "apdu", {0x20, 0x01, 0x0F, 0x00}},
      {"complex ack cut", "apdu", {0x30, 0x01}},
      {"segment ack cut", "apdu", {0x40, 0x01, 0x00}},
      {"reserved pdu type", "apdu", {0x90, 0x00, 0x00}},
      {"error without code", "error", {0x91, 0x00}},
      {"error wrapped but not closed", "error", {0x0E, 0x91, 0x00, 0x91, 0x01}},
      {"length field 5 without length", "values", {0x75}},
      {"length 254 without two octets", "values", {0x75, 0xFE, 0x01}},
      {"length 255 past the end", "values", {0x65, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x00}},
      {"content past the end", "values", {0x24, 0x01, 0x02}},
      {"extended tag number missing", "values", {0xF1}},
      {"tag number 255", "values", {0xF1, 0xFF, 0x00}},
      {"boolean with value 2", "values", {0x12}},
      {"null with content", "values", {0x01, 0x00}},
      {"unsigned of 9 octets", "values", {0x25, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"real of 3 octets", "values", {0x43, 0x00, 0x00, 0x00}},
      {"double of 4 octets", "values", {0x54, 0, 0, 0, 0}},
      {"bit string with 8 unused bits", "values", {0x82, 0x08, 0x00}},
      {"empty bit string claiming unused bits", "values", {0x81, 0x03}},
      {"date of 3 octets", "values", {0xA3, 1, 2, 3}},
      {"object id of 5 octets", "values", {0xC5, 0x05, 0, 0, 0, 0, 0}},
      {"enumerated above 32 bits", "values", {0x95, 0x05, 1, 0, 0, 0, 0}},
      {"application tag with lvt 6", "values", {0x26}},
      {"closing tag without opening", "values", {0x1F}},
      {"opening tag never closed", "values", {0x2E, 0x21, 0x01}},
      {"crossed constructed tags", "values", {0x0E, 0x1E, 0x0F, 0x1F}},
      {"rp request without property", "read_property_request", {0x0C, 0x00, 0x00, 0x00, 0x01}},
      {"rp request with trailing octet", "read_property_request", {0x0C, 0, 0, 0, 1, 0x19, 0x55, 0x00}},
      {"rp request property of 5 octets", "read_property_request", {0x0C, 0, 0, 0, 1, 0x1D, 0x05, 1, 0, 0, 0, 0}},
      {"rp ack value never closed", "read_property_ack", {0x0C, 0, 0, 0, 1, 0x19, 0x55, 0x3E, 0x44, 0, 0, 0, 0}},
      {"rp ack closing tag of another number", "read_property_ack", {0x0C, 0, 0, 0, 1, 0x19, 0x55, 0x3E, 0x4F}},
      {"rpm request with empty list", "rpm_request", {0x0C, 0, 0, 0, 1, 0x1E, 0x1F}},
      {"rpm request list cut", "rpm_request", {0x0C, 0, 0, 0, 1, 0x1E, 0x09, 0x55}},
      {"rpm request empty", "rpm_request", {}},
      {"rpm ack result without value", "rpm_ack", {0x0C, 0, 0, 0, 1, 0x1E, 0x29, 0x55, 0x1F}},
      {"rpm ack value cut", "rpm_ack", {0x0C, 0, 0, 0, 1, 0x1E, 0x29, 0x55, 0x4E, 0x44, 0x41}},
      {"rpm ack error missing code", "rpm_ack", {0x0C, 0, 0, 0, 1, 0x1E, 0x29, 0x55, 0x5E, 0x91, 0x02, 0x5F, 0x1F}},
      {"rpm ack never closed", "rpm_ack", {0x0C, 0, 0, 0, 1, 0x1E, 0x29, 0x55, 0x4E, 0x00, 0x4F}},
      {"wp without value", "write_property_request", {0x0C, 0, 0, 0, 1, 0x19, 0x55}},
      {"wp value never closed", "write_property_request", {0x0C, 0, 0, 0, 1, 0x19, 0x55, 0x3E, 0x44}},
      {"who-is with one limit", "who_is", {0x09, 0x01}},
      {"who-is limit above instance range", "who_is", {0x0B, 0x40, 0x00, 0x00, 0x1B, 0x40, 0x00, 0x00}},
      {"i-am cut", "i_am", {0xC4, 0x02, 0x00, 0x00, 0x64, 0x22, 0x01, 0xE0}},
      {"i-am segmentation 4", "i_am", {0xC4, 0x02, 0, 0, 0x64, 0x22, 0x01, 0xE0, 0x91, 0x04, 0x21, 0x00}},
      {"subscribe without object", "subscribe_cov", {0x09, 0x01}},
      {"subscribe confirmed flag of 2 octets", "subscribe_cov", {0x09, 0x01, 0x1C, 0, 0, 0, 0, 0x2A, 0, 1}},
      {"notification without values",
       "cov_notification",
       {0x09, 1, 0x1C, 2, 0, 0, 1, 0x2C, 0, 0, 0, 0, 0x39, 0, 0x4E, 0x4F}},
      {"notification value not enclosed", "cov_notification", {0x09, 1, 0x1C, 2,    0,    0,    1, 0x2C, 0, 0, 0,   0,
                                                               0x39, 0, 0x4E, 0x09, 0x55, 0x44, 0, 0,    0, 0, 0x4F}},
      {"notification priority 0", "cov_notification", {0x09, 1, 0x1C, 2,    0,    0,    1,    0x2C, 0,    0,    0,   0,
                                                       0x39, 0, 0x4E, 0x09, 0x55, 0x2E, 0x00, 0x2F, 0x39, 0x00, 0x4F}},
      {"read range count of 5 octets",
       "read_range_request",
       {0x0C, 0x05, 0, 0, 1, 0x19, 0x83, 0x3E, 0x21, 0x01, 0x35, 0x05, 1, 0, 0, 0, 0, 0x3F}},
      {"read range ack without item data",
       "read_range_ack",
       {0x0C, 0x05, 0, 0, 1, 0x19, 0x83, 0x3A, 0x05, 0xC0, 0x49, 0x00}},
      {"log record without datum", "log_records", {0x0E, 0xA4, 124, 3, 5, 2, 0xB4, 1, 2, 3, 4, 0x0F}},
      {"log record with unknown datum",
       "log_records",
       {0x0E, 0xA4, 124, 3, 5, 2, 0xB4, 1, 2, 3, 4, 0x0F, 0x1E, 0xB9, 0x00, 0x1F}},
      {"alarm summary without bits", "alarm_summary", {0xC4, 0x00, 0x00, 0x00, 0x03, 0x91, 0x03}},
      {"alarm summary state cut", "alarm_summary", {0xC4, 0x00, 0x00, 0x00, 0x03, 0x92, 0x03}},
      {"event information without more-events", "event_information", {0x0E, 0x0F}},
      {"event information two stamps",
       "event_information",
       {0x0E, 0x0C, 0,    0,    0,    5,    0x19, 2, 0x2A, 5, 0x60, 0x3E, 0x19, 0x00, 0x19, 0x00, 0x3F,
        0x49, 0x00, 0x5A, 0x05, 0xE0, 0x6E, 0x21, 1, 0x21, 1, 0x21, 1,    0x6F, 0x0F, 0x19, 0x00}},
      {"acknowledge alarm cut", "acknowledge_alarm", {0x09, 0x01, 0x1C, 0, 0, 0, 3, 0x29, 0x03, 0x3E}},
      {"weekly schedule of eight days",
       "weekly_schedule",
       {0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F, 0x0E, 0x0F}},
      {"weekly schedule time without value", "weekly_schedule", {0x0E, 0xB4, 8, 0, 0, 0, 0x0F}},
      {"weekly schedule constructed value", "weekly_schedule", {0x0E, 0xB4, 8, 0, 0, 0, 0x2E, 0x2F, 0x0F}},
      {"special event priority 17", "special_events", {0x1C, 0x01, 0x80, 0, 1, 0x2E, 0x2F, 0x39, 17}},
      {"special event week-n-day of 2 octets", "special_events", {0x0E, 0x2A, 1, 1, 0x0F, 0x2E, 0x2F, 0x39, 1}},
      {"reference without property", "references", {0x0C, 0x00, 0x80, 0x00, 0x03}},
      {"object list with a non-identifier",
       "object_list_rp",
       {0x0C, 0x02, 0, 0, 0x64, 0x19, 0x4C, 0x3E, 0x21, 0x01, 0x3F}},
      {"object list of another property", "object_list_rp", {0x0C, 0x02, 0, 0, 0x64, 0x19, 0x4D, 0x3E, 0x3F}},
      {"rpm ack without object list", "object_list_rpm", {0x0C, 0x02, 0, 0, 0x64, 0x1E, 0x29, 0x4D, 0x4E, 0x4F, 0x1F}},
      {"rpm ack object list identifier cut",
       "object_list_rpm",
       {0x0C, 0x02, 0, 0, 0x64, 0x1E, 0x29, 0x4C, 0x4E, 0xC4, 0x00, 0x00, 0x4F, 0x1F}},
      {"rpm ack object list holding an unsigned",
       "object_list_rpm",
       {0x0C, 0x02, 0, 0, 0x64, 0x1E, 0x29, 0x4C, 0x4E, 0xC4, 0, 0, 0, 1, 0x21, 0x01, 0x4F, 0x1F}},
      {"rpm ack other property's value broken",
       "object_list_rpm",
       {0x0C, 0x02, 0, 0, 0x64, 0x1E, 0x29, 0x4C, 0x4E, 0x4F, 0x29, 0x4D, 0x4E, 0x43, 0, 0, 0, 0x4F, 0x1F}},
      {"identifier cut at the end", "object_ids", {0xC4, 0x00, 0x00, 0x01}},
      {"identifier followed by a real", "object_ids", {0xC4, 0, 0, 0, 1, 0x44, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // Linear search by name; if a name appears more than once, the last entry wins.
    const Decoder* d = nullptr;
    for (const auto& [name, fn] : decoders())
      if (std::string_view(name) == c.decoder) d = &fn;
    // An unknown decoder name ends the whole test here, not just this case.
    ASSERT_NE(d, nullptr) << c.decoder;
    // Exact-size heap copies, so that ASan sees any read past the end.
    const Bytes copy = c.data;
    // EXPECT rather than ASSERT, so the remaining cases still run after one is accepted, with
    // `what` naming it.
    EXPECT_FALSE((*d)(copy)) << c.what;
  }
}

// Every decoder meets every prefix of every golden frame, and every tail of those prefixes: none
// may read outside its buffer. The BVLC filter must take each whole frame and refuse each cut one.
TEST(Malformed, EveryPrefixOfEveryGoldenFrameIsHandled) {
  // n runs from 0 (empty) to the full size inclusive, so each frame meets both the empty input and
  // itself whole.
  for (const auto& g : testing::golden_frames()) {
    for (std::size_t n = 0; n <= g.datagram.size(); ++n) {
      const Bytes prefix(g.datagram.begin(), g.datagram.begin() + static_cast<std::ptrdiff_t>(n));
      const bool whole = n == g.datagram.size();
      // Only the whole frame may pass. Example: a 12-octet frame must be refused at lengths 0 to
      // 11 and accepted at 12.
      EXPECT_EQ(decode_bvlc(prefix).has_value(), whole) << g.name << " cut to " << n;
      // Results are ignored; these calls exist for the sanitizers, which flag any read outside the
      // exact-size prefix copy.
      for (const auto& [name, fn] : decoders()) fn(prefix);
      // Drops 1 to min(n, 12) leading octets, so skip == n yields an empty tail. Example: with n =
      // 5, tails of 4, 3, 2, 1 and 0 octets are tried.
      for (std::size_t skip = 1; skip <= std::min<std::size_t>(n, 12); ++skip) {
        const Bytes tail(prefix.begin() + static_cast<std::ptrdiff_t>(skip), prefix.end());
        for (const auto& [name, fn] : decoders()) fn(tail);
      }
    }
  }
}

TEST(Malformed, ATruncatedFrameIsNeverAcceptedWithItsBvlcLength) {
  for (const auto& g : testing::golden_frames()) {
    // One octet short of the whole frame, the n = size - 1 prefix of the test above, checked here
    // on its own.
    const Bytes cut(g.datagram.begin(), g.datagram.end() - 1);
    EXPECT_FALSE(decode_bvlc(cut)) << g.name;
  }
}

TEST(Malformed, OversizedLengthsDoNotAllocate) {
  // A length field announcing 4 GiB must fail before anything is reserved or copied.
  const Bytes huge = {0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  EXPECT_FALSE(decode_values(huge));
  // The same oversized length, this time inside a ReadProperty ack's value.
  const Bytes huge_string = {0x0C, 0, 0, 0, 1, 0x19, 0x4D, 0x3E, 0x75, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x00, 0x3F};
  EXPECT_FALSE(decode_read_property_ack(huge_string));
}

}  // namespace
}  // namespace bacnet
