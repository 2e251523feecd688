// read_trend_log, read_trend_log_count and read_schedule against @bacnet-js/client as the device.
#include <gtest/gtest.h>

#include <cstdio>

#include "history_peer.hpp"

namespace {

using Json = nlohmann::json;
using TrendPeer = telvane::testing::HistoryPeer;

// Record n of the peer's log: one a minute from 2024-03-05 00:00, the value n/2, a log-status
// record every 250, in alarm every 100.
Json expected_record(int n) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "2024-03-05T%02d:%02d:00", (n - 1) / 60, (n - 1) % 60);
  char value[32];
  std::snprintf(value, sizeof value, "%d.%s", n / 2, n % 2 ? "50" : "00");
  return {{"timestamp", stamp},
          {"value", n % 250 == 1 ? "bits(5unused):00100000" : value},
          {"status_flags", n % 100 == 0 ? Json("inAlarm") : Json(nullptr)}};
}

// As the trend-log dialog reads it: the count, then pages of 60 from the newest backwards.
TEST_F(TrendPeer, ThousandRecordsInPagesOfSixtyFromTheNewest) {
  ASSERT_EQ(call("read_trend_log_count", {{"objectInstance", 1}}), "1000");
  std::vector<Json> records;
  int pages = 0;
  for (int start = 1000; start >= 1; start -= 60, ++pages) {
    const auto page =
        Json::parse(call("read_trend_log", {{"objectInstance", 1}, {"startIndex", start}, {"count", -60}}));
    ASSERT_EQ(page["object_instance"], 1);
    const auto& got = page["records"];
    EXPECT_EQ(page["total_count"], got.size());
    EXPECT_EQ(got.size(), start >= 60 ? 60u : static_cast<std::size_t>(start));
    records.insert(records.begin(), got.begin(), got.end());
  }
  EXPECT_EQ(pages, 17);
  ASSERT_EQ(records.size(), 1000u);
  for (int n = 1; n <= 1000; ++n) ASSERT_EQ(records[static_cast<std::size_t>(n - 1)], expected_record(n)) << n;
}

TEST_F(TrendPeer, UnknownTrendLogIsRefusedAtOnce) {
  EXPECT_EQ(call("read_trend_log", {{"objectInstance", 2}, {"startIndex", 1}, {"count", 60}}),
            "!Read failed: BACnet Error from " + device_address() + ": class object (1), code unknown-object (31)");
  EXPECT_EQ(call("read_trend_log_count", {{"objectInstance", 2}}),
            "!Read failed: BACnet Error from " + device_address() + ": class object (1), code unknown-object (31)");
}

TEST_F(TrendPeer, Schedule) {
  const std::string expected = nlohmann::ordered_json::parse(R"({"object_instance":1,"weekly_schedule":[
      {"day_name":"Monday","entries":[{"time":"07:00:00","value":"21.5000"},{"time":"18:00:00","value":"Null"}]},
      {"day_name":"Tuesday","entries":[{"time":"08:00:00","value":"1"}]},
      {"day_name":"Wednesday","entries":[{"time":"06:00:00","value":"3"}]},
      {"day_name":"Thursday","entries":[{"time":"12:00:00","value":"eco"}]},
      {"day_name":"Friday","entries":[]},
      {"day_name":"Saturday","entries":[{"time":"09:30:00","value":"true"}]},
      {"day_name":"Sunday","entries":[]}],
    "schedule_default":"19.0000","effective_period_start":"2024-01-01","effective_period_end":"2024-12-31",
    "object_property_references":["object_2:3.85","object_5:7.85"]})")
                                   .dump();
  EXPECT_EQ(call("read_schedule", {{"objectInstance", 1}}), expected);
  // An object the device does not know: every read is refused at once, and that is the answer.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(call("read_schedule", {{"objectInstance", 9}}),
            "!Read failed: BACnet Error from " + device_address() + ": class object (1), code unknown-object (31)");
  (void)::testing::internal::GetCapturedStderr();
}

}  // namespace
