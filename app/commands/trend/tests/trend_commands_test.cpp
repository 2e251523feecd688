// The trend-log and schedule commands through the dispatcher, against scripted devices.
#include <gtest/gtest.h>

#include "dispatcher_fixture.hpp"
#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using TrendCommands = telvane::testing::DispatcherFixture;

const Json kTrendLog = {{"objectInstance", 1}, {"startIndex", 1000}, {"count", -60}};
const Json kInstance = {{"objectInstance", 1}};

TEST_F(TrendCommands, NotConnected) {
  EXPECT_EQ(call("read_trend_log", kTrendLog), "!Not connected");
  EXPECT_EQ(call("read_trend_log_count", kInstance), "!Not connected");
  EXPECT_EQ(call("read_schedule", kInstance), "!Not connected");
}

TEST_F(TrendCommands, InvalidAddressAndInstance) {
  connect_to("plant-controller.local", 47808);
  EXPECT_EQ(call("read_trend_log", kTrendLog), "!Invalid addr: invalid socket address syntax");
  EXPECT_EQ(call("read_schedule", kInstance), "!Invalid addr: invalid socket address syntax");
  connect_to("127.0.0.1", 47999);
  EXPECT_EQ(call("read_trend_log_count", {{"objectInstance", 4194304}}),
            "!Invalid config: Object instance 4194304 is out of range (at most 4194303)");
}

// All three at once: each has its own socket, and none holds connection_config while it waits.
TEST_F(TrendCommands, SilentDeviceEndsWithTheTimeoutTexts) {
  pq_bacnet::testing::FakeDevice silent(nullptr);
  connect_to("127.0.0.1", silent.port());
  const std::string at = silent.endpoint().to_string();
  ::testing::internal::CaptureStderr();
  auto log = start("read_trend_log", kTrendLog);
  auto count = start("read_trend_log_count", kInstance);
  auto schedule = start("read_schedule", kInstance);
  ASSERT_TRUE(silent.wait_for_count(3));
  EXPECT_TRUE(state_->connection_config->try_lock().has_value());
  EXPECT_EQ(text_of(log), "!Timeout: BACnet trend log request timeout for " + at);
  EXPECT_EQ(text_of(count), "!Timeout: BACnet trend log request timeout for " + at);
  // Four reads of 6 s each; none answered, so the command fails instead of showing an empty
  // schedule.
  EXPECT_EQ(text_of(schedule, 40s), "!Timeout: BACnet ReadProperty timeout for schedule at " + at);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning: WeeklySchedule read failed: Timeout: BACnet ReadProperty timeout for schedule at " + at + "\n");
  EXPECT_EQ(silent.received().size(), 6u);
}

}  // namespace
