// The trend-log and schedule commands through the dispatcher, against scripted devices.
#include <gtest/gtest.h>

#include <bacnet/services/read_range.hpp>

#include "dispatcher_fixture.hpp"
#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using TrendCommands = telvane::testing::DispatcherFixture;

// A start index of 1000 with a count of -60 asks for up to 60 records counting backwards from
// record 1000, the way the trend dialog pages.
const Json kTrendLog = {{"objectInstance", 1}, {"startIndex", 1000}, {"count", -60}};
const Json kInstance = {{"objectInstance", 1}};

// No connect_to has been called, so each command stops with the not-connected text and never
// reaches a device.
TEST_F(TrendCommands, NotConnected) {
  EXPECT_EQ(call("read_trend_log", kTrendLog), "!Not connected");
  EXPECT_EQ(call("read_trend_log_count", kInstance), "!Not connected");
  EXPECT_EQ(call("read_schedule", kInstance), "!Not connected");
}

TEST_F(TrendCommands, InvalidAddressAndInstance) {
  // A host name is not taken as a socket address, so the address parse fails before any request is
  // sent.
  connect_to("plant-controller.local", 47808);
  EXPECT_EQ(call("read_trend_log", kTrendLog), "!Invalid addr: invalid socket address syntax");
  EXPECT_EQ(call("read_schedule", kInstance), "!Invalid addr: invalid socket address syntax");
  connect_to("127.0.0.1", 47999);
  // 4194304 is one past the largest allowed instance, 4194303, so the config check refuses it.
  EXPECT_EQ(call("read_trend_log_count", {{"objectInstance", 4194304}}),
            "!Invalid config: Object instance 4194304 is out of range (at most 4194303)");
}

// A page reaches the page as the trend page's own text, keys in order.
TEST_F(TrendCommands, AnswersAPageAsItsText) {
  namespace pt = pq_bacnet::testing;
  // The device answers only requests with service choice 26, and its reply is a complex ACK
  // carrying two encoded log records; any other traffic gets no reply.
  pt::FakeDevice device([](pt::FakeDevice& d, const pt::Incoming& in) {
    if (!pt::is_request(in) || in.apdu()->service_choice != 26) return;
    bacnet::Bytes items;
    // The float 21.456 comes out as "21.46" and the flag bits {true, false} as "inAlarm". The
    // second record's null value shows as "null" and its absent flags as null.
    bacnet::encode_log_record(items, {{{124, 3, 5, 2}, {14, 7, 9, 50}}, 21.456f, bacnet::BitString{{true, false}}});
    bacnet::encode_log_record(items, {{{124, 3, 5, 2}, {14, 8, 0, 0}}, bacnet::LogNull{}, std::nullopt});
    const bacnet::ReadRangeAck ack{{20, 1}, 131, {}, bacnet::BitString{{true, true, false}}, 2, items, {}};
    d.send(in.from, pt::complex_ack(in.apdu()->invoke_id, 26, *bacnet::encode_read_range_ack(ack)));
  });
  connect_to("127.0.0.1", device.port());
  // The result is compared as exact text, so both key order and number formatting are checked.
  EXPECT_EQ(call("read_trend_log", kTrendLog),
            R"({"object_instance":1,"records":[{"timestamp":"2024-03-05T14:07:09","value":"21.46",)"
            R"("status_flags":"inAlarm"},{"timestamp":"2024-03-05T14:08:00","value":"null","status_flags":null}],)"
            R"("total_count":2})");
}

// All three at once: each has its own socket, and none holds connection_config while it waits.
TEST_F(TrendCommands, SilentDeviceEndsWithTheTimeoutTexts) {
  // With no handler the device never replies, so every request runs to its timeout.
  pq_bacnet::testing::FakeDevice silent(nullptr);
  connect_to("127.0.0.1", silent.port());
  const std::string at = silent.endpoint().to_string();
  ::testing::internal::CaptureStderr();
  // start launches each command without waiting for its answer, so all three run at once.
  auto log = start("read_trend_log", kTrendLog);
  auto count = start("read_trend_log_count", kInstance);
  auto schedule = start("read_schedule", kInstance);
  // Three received requests means each command has sent its first request and is now waiting.
  ASSERT_TRUE(silent.wait_for_count(3));
  // try_lock succeeds while all three are waiting, which shows none of them holds
  // connection_config across its network wait.
  EXPECT_TRUE(state_->connection_config->try_lock().has_value());
  EXPECT_EQ(text_of(log), "!Timeout: BACnet trend log request timeout for " + at);
  EXPECT_EQ(text_of(count), "!Timeout: BACnet trend log request timeout for " + at);
  // Four reads of 6 s each; none answered, so the command fails instead of showing an empty
  // schedule.
  EXPECT_EQ(text_of(schedule, 40s), "!Timeout: BACnet ReadProperty timeout for schedule at " + at);
  // Only the WeeklySchedule failure is logged as a warning; the final timeout becomes the reply
  // text.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: WeeklySchedule read failed: Timeout: BACnet ReadProperty timeout for schedule at " + at + "\n");
  // Six requests in all: one each from the two trend-log commands and four from the schedule.
  EXPECT_EQ(silent.received().size(), 6u);
}

}  // namespace
