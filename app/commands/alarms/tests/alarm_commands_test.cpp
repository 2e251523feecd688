// The alarm commands through the dispatcher, against scripted devices.
#include <gtest/gtest.h>

#include "dispatcher_fixture.hpp"
#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using AlarmCommands = telvane::testing::DispatcherFixture;

// Valid acknowledge arguments shared by the tests; variants copy this and change one key.
const Json kAck = {{"objectType", "analogInput"}, {"objectInstance", 3}, {"eventState", 3}, {"ackText", "ok"}};

// Without a connect, every alarm command answers the not-connected text, even with an unknown
// object type. The connection is therefore checked before the arguments.
TEST_F(AlarmCommands, NotConnected) {
  EXPECT_EQ(call("get_alarm_summary"), "!Not connected");
  EXPECT_EQ(call("get_event_information"), "!Not connected");
  EXPECT_EQ(call("acknowledge_alarm_cmd", kAck), "!Not connected");
  EXPECT_EQ(call("acknowledge_alarm_cmd",
                 {{"objectType", "bogus"}, {"objectInstance", 1}, {"eventState", 2}, {"ackText", ""}}),
            "!Not connected");
}

// The device is connected but never answers. Both bad arguments get config errors, and
// wait_for_count(1, 200ms) failing shows no packet reached the device.
TEST_F(AlarmCommands, RefusedBeforeSending) {
  pq_bacnet::testing::FakeDevice device(nullptr);
  connect_to("127.0.0.1", device.port());
  Json bogus = kAck;
  bogus["objectType"] = "bogus";
  EXPECT_EQ(call("acknowledge_alarm_cmd", bogus), "!Invalid config: Unknown object type: bogus");
  Json high = kAck;
  high["objectInstance"] = 4294967295u;
  EXPECT_EQ(call("acknowledge_alarm_cmd", high),
            "!Invalid config: Object instance 4294967295 is out of range (at most 4194303)");
  EXPECT_FALSE(device.wait_for_count(1, 200ms));
}

TEST_F(AlarmCommands, SilentDeviceEndsWithTheTimeoutText) {
  pq_bacnet::testing::FakeDevice silent(nullptr);
  connect_to("127.0.0.1", silent.port());
  // All three requests start at once; connection_config stays lockable while they are out, so no
  // body holds it during its exchange.
  auto summary = start("get_alarm_summary");
  auto events = start("get_event_information", {{"objectType", "analogInput"}, {"objectInstance", 3}});
  auto ack = start("acknowledge_alarm_cmd", kAck);
  ASSERT_TRUE(silent.wait_for_count(3));
  EXPECT_TRUE(state_->connection_config->try_lock().has_value());
  const std::string timeout = "!Timeout: BACnet alarm request timeout for " + silent.endpoint().to_string();
  EXPECT_EQ(text_of(summary), timeout);
  EXPECT_EQ(text_of(events), timeout);
  // The time stamp's read goes unanswered, so the acknowledgment goes with the current time;
  // the device is silent to that too.
  EXPECT_EQ(text_of(ack), timeout);
  const auto seen = silent.received();
  // Four packets arrive: the summary, the event information, the time-stamp read, and the
  // acknowledgment, which comes last.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.back().apdu()->service_choice, bacnet::confirmed_service::acknowledge_alarm);
}

}  // namespace
