// sim_start, sim_stop, sim_set_value, sim_set_bool, sim_status and open_device_panel through the
// dispatcher; then our own client's commands against the simulated device.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>

#include <bacnet/udp_socket.hpp>

#include "dispatcher_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Stands in for the application: records every event and keeps windows by label, refusing a
// second window of one label as the framework does.
class RecordingHost final : public wv::Host {
 public:
  struct Event {
    std::string name;
    Json payload;
  };

  // The payload is re-parsed into nlohmann JSON so tests can index its fields; notify_all wakes
  // any event_after waiting for it.
  void emit(std::string_view event, const wv::Value& payload) override {
    std::lock_guard lock(m_);
    events_.push_back({std::string(event), Json::parse(payload.dump())});
    cv_.notify_all();
  }
  // A duplicate label fails the insert, so only successful creations reach created_, which the
  // panel test counts.
  tv::Expected<void, std::string> create_window(const wv::WindowConfig& config) override {
    std::lock_guard lock(m_);
    if (!windows_.insert(config.label).second) return tv::unexpected("a window labelled " + config.label + " exists");
    created_.push_back(config);
    return {};
  }
  bool has_window(std::string_view label) override {
    std::lock_guard lock(m_);
    return windows_.contains(std::string(label));
  }
  bool focus_window(std::string_view label) override {
    std::lock_guard lock(m_);
    // Every call is counted, even for an unknown label, so the test can check that
    // open_device_panel focused exactly once.
    ++focused_;
    return windows_.contains(std::string(label));
  }
  void close_window(std::string_view label) override {
    std::lock_guard lock(m_);
    windows_.erase(std::string(label));
  }

  // The first event named `name` after the first `from` events, waiting at most `limit`.
  std::optional<std::pair<std::size_t, Json>> event_after(std::size_t from, const std::string& name,
                                                          std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(m_);
    std::optional<std::pair<std::size_t, Json>> found;
    // The predicate is checked before any wait and rescanned from `from` on each wake, so earlier
    // events are still found. On timeout `found` stays empty.
    cv_.wait_for(lock, limit, [&] {
      for (std::size_t i = from; i < events_.size(); ++i) {
        if (events_[i].name == name) {
          // Returning the index lets a caller search for a later event after this one, as the
          // written-then-tick check does.
          found = std::pair(i, events_[i].payload);
          return true;
        }
      }
      return false;
    });
    return found;
  }
  std::size_t event_count() {
    std::lock_guard lock(m_);
    return events_.size();
  }
  std::vector<wv::WindowConfig> created() {
    std::lock_guard lock(m_);
    return created_;
  }
  int focused() {
    std::lock_guard lock(m_);
    return focused_;
  }

 protected:
  std::shared_ptr<void> state_of(std::type_index) const override { return nullptr; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
  std::set<std::string> windows_;
  std::vector<wv::WindowConfig> created_;
  int focused_ = 0;
};

// There are two points: an analog input with base 22.5 shown with one decimal, and a writable
// binary value. Tests address them as points[0] and points[1] in tick snapshots.
const Json kPoints = Json::array({
    {{"key", "sat"},
     {"label", "SupplyTemp"},
     {"object_type", "analogInput"},
     {"object_instance", 1},
     {"base", 22.5},
     {"decimals", 1},
     {"unit", "°C"}},
    {{"key", "fan"},
     {"label", "Supply Fan"},
     {"object_type", "binaryValue"},
     {"object_instance", 2},
     {"base", 1},
     {"is_bool", true},
     {"writable", true}},
});

class SimCommands : public telvane::testing::DispatcherFixture {
 protected:
  // The recorder becomes host_ in the constructor, before any test calls a command.
  SimCommands() { host_ = recorder_; }
  // Stopping here releases the device's port and closes any panel, so no test leaves a device
  // running for the next one.
  void TearDown() override { call("sim_stop"); }

  Json start(std::uint16_t port, std::uint32_t device_id = 100) {
    const auto answer = call("sim_start", {{"points", kPoints}, {"deviceId", device_id}, {"port", port}});
    // An error answer starts with "!". It is recorded as a failure, and an empty Json is returned
    // instead of parsing the error text.
    if (answer.starts_with("!")) {
      ADD_FAILURE() << answer;
      return Json();
    }
    return Json::parse(answer);
  }

  std::shared_ptr<RecordingHost> recorder_ = std::make_shared<RecordingHost>();
};

TEST_F(SimCommands, NothingToDriveBeforeStartAndAfterStop) {
  EXPECT_EQ(call("sim_set_value", {{"key", "sat"}, {"value", 1}}), "!Simulator not running");
  EXPECT_EQ(call("sim_set_bool", {{"key", "fan"}, {"active", true}}), "!Simulator not running");
  // Before any start nothing is held, so the status is false rather than an error.
  EXPECT_EQ(call("sim_status"), "false");
  start(0);
  EXPECT_EQ(call("sim_status"), "true");
  EXPECT_EQ(call("sim_stop"), "null");
  EXPECT_EQ(call("sim_status"), "false");
  EXPECT_EQ(call("sim_set_value", {{"key", "sat"}, {"value", 1}}), "!Simulator not running");
  EXPECT_EQ(call("sim_set_bool", {{"key", "fan"}, {"active", true}}), "!Simulator not running");
  EXPECT_EQ(call("sim_stop"), "null");  // nothing held: still fine
}

TEST_F(SimCommands, ATakenPortGivesAnEphemeralOneThatTheAnswerAndTicksCarry) {
  // Keeping this ephemeral port bound forces sim_start onto another one. Both the answer and the
  // first tick must name that new port.
  auto taken = bacnet::UdpSocket::bind_any_ipv4(0);
  ASSERT_TRUE(taken);
  const auto answer = start(taken->local_port());
  ASSERT_TRUE(answer.is_object());
  // Checking that device_id comes first tests the key order of SimStartResult's JSON.
  EXPECT_EQ(answer.begin().key(), "device_id");
  EXPECT_EQ(answer["device_id"], 100);
  const auto port = answer["port"].get<std::uint16_t>();
  EXPECT_NE(port, taken->local_port());
  auto tick = recorder_->event_after(0, "sim-tick");
  ASSERT_TRUE(tick);
  EXPECT_EQ(tick->second["port"], port);
  EXPECT_EQ(tick->second["device_id"], 100);
  EXPECT_EQ(tick->second["running"], true);
  // Base 22.5 with one decimal and unit "°C" is expected to display as "22.5 °C".
  EXPECT_EQ(tick->second["points"][0]["display"], "22.5 °C");
  EXPECT_EQ(tick->second["points"][1]["kind"], "bool");
}

TEST_F(SimCommands, SetValueAndSetBoolSendWrittenThenTick) {
  start(0);
  ASSERT_TRUE(recorder_->event_after(0, "sim-tick"));
  // Each case gives the command, its arguments, the expected sim-written payload, the snapshot
  // point it changes and that point's display afterwards. Setting active false is written as 0.0,
  // and a plain 0.7 on the bool point is expected to show Active.
  const struct {
    std::string command;
    Json args;
    Json written;
    std::size_t point;
    std::string display;
  } cases[] = {
      {"sim_set_value", {{"key", "sat"}, {"value", 30.25}}, {{"key", "sat"}, {"value", 30.25}}, 0, "30.2 °C"},
      {"sim_set_bool", {{"key", "fan"}, {"active", false}}, {{"key", "fan"}, {"value", 0.0}}, 1, "Inactive"},
      {"sim_set_value", {{"key", "fan"}, {"value", 0.7}}, {{"key", "fan"}, {"value", 0.7}}, 1, "Active"},
  };
  for (const auto& c : cases) {
    // Counting the events first limits the search to events that follow this command.
    const auto from = recorder_->event_count();
    EXPECT_EQ(call(c.command, c.args), "null") << c.command;
    auto written = recorder_->event_after(from, "sim-written");
    ASSERT_TRUE(written) << c.command;
    EXPECT_EQ(written->second.dump(), c.written.dump());
    // Searching from the written event's index requires the tick to come after the write, not an
    // earlier one.
    auto tick = recorder_->event_after(written->first, "sim-tick");
    ASSERT_TRUE(tick) << c.command;
    EXPECT_EQ(tick->second["points"][c.point]["display"], c.display);
  }
  const auto from = recorder_->event_count();
  // An unknown key still answers null, but no sim-written event may follow within 500 ms.
  EXPECT_EQ(call("sim_set_value", {{"key", "nope"}, {"value", 1}}), "null");
  EXPECT_FALSE(recorder_->event_after(from, "sim-written", 500ms));
}

TEST_F(SimCommands, ARefusedDeviceIdStartsNothing) {
  start(0);
  // 4194303 is 2^22 − 1, the largest instance a BACnet object identifier can carry.
  EXPECT_EQ(call("sim_start", {{"points", kPoints}, {"deviceId", 4194304}, {"port", 0}}),
            "!Device id 4194304 is above 4194303, the largest BACnet device instance");
  // The refused start had already stopped the first device, because sim_start drops the held
  // device before binding, so the status is now false.
  EXPECT_EQ(call("sim_status"), "false");
  EXPECT_EQ(call("sim_set_value", {{"key", "sat"}, {"value", 1}}), "!Simulator not running");
}

TEST_F(SimCommands, PointsThatCannotBeOneDeviceStartNothing) {
  Json twins = kPoints;
  // Reusing the first label makes duplicate object names; setting "device" as an object type gives
  // a type that no point may have.
  twins[1]["label"] = "SupplyTemp";
  Json second_device = kPoints;
  second_device[0]["object_type"] = "device";
  const std::pair<Json, std::string> cases[] = {
      {twins, "!Points sat and fan are both labelled SupplyTemp, and object names are unique in a device"},
      {second_device,
       "!Point sat: device is not an object type a point can have (Analog, Binary or Multi-state Input, Output or "
       "Value)"},
  };
  for (const auto& [points, why] : cases) {
    // Each case starts a device first, to show that a failed start leaves nothing running.
    start(0);
    EXPECT_EQ(call("sim_start", {{"points", points}, {"deviceId", 100}, {"port", 0}}), why);
    EXPECT_EQ(call("sim_status"), "false");
  }
}

TEST_F(SimCommands, ASecondStartReplacesTheDevice) {
  const auto first = start(0);
  // Asking for the first device's port shows that the first device released it before the second
  // one bound.
  const auto second = start(first["port"].get<std::uint16_t>(), 200);
  EXPECT_EQ(second["port"], first["port"]);  // the first device let go of its port in time
  const auto from = recorder_->event_count();
  EXPECT_EQ(call("sim_set_value", {{"key", "sat"}, {"value", 5}}), "null");
  auto tick = recorder_->event_after(from, "sim-tick");
  ASSERT_TRUE(tick);
  // The tick after the write carries id 200, so the held device is the second one.
  EXPECT_EQ(tick->second["device_id"], 200);
}

TEST_F(SimCommands, OneControlPanelWhichStopCloses) {
  // The first call creates the window; the second finds it and only focuses it, giving one
  // creation and one focus.
  EXPECT_EQ(call("open_device_panel"), "null");
  EXPECT_EQ(call("open_device_panel"), "null");
  const auto created = recorder_->created();
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(created[0].label, "device-panel");
  EXPECT_EQ(created[0].url, "index.html#/sim");
  EXPECT_EQ(created[0].title, "Device Control Panel");
  EXPECT_EQ(std::pair(created[0].width, created[0].height), std::pair(460, 720));
  EXPECT_EQ(std::pair(created[0].min_width, created[0].min_height), std::pair(std::optional(380), std::optional(480)));
  EXPECT_EQ(recorder_->focused(), 1);

  // The stop here closes the panel opened by the earlier calls.
  start(0);
  EXPECT_EQ(call("sim_stop"), "null");
  EXPECT_FALSE(recorder_->has_window("device-panel"));
  EXPECT_EQ(call("open_device_panel"), "null");
  EXPECT_EQ(call("sim_stop"), "null");  // without a device the panel closes all the same
  EXPECT_FALSE(recorder_->has_window("device-panel"));
}

TEST_F(SimCommands, OurClientAgainstTheSimulatedDevice) {
  const auto port = start(0)["port"].get<std::uint16_t>();
  // The client targets the loopback address at the port the simulator reported, with the id it was
  // started with.
  const Json config = {{"config", {{"id", "sim"}, {"ip", "127.0.0.1"}, {"port", port}, {"device_id", 100}}}};
  ASSERT_EQ(call("connect", config), "null");

  const Json tags = {
      {"tags", Json::array({{{"name", "sat"}, {"object_type", "analogInput"}, {"object_instance", 1}},
                            {{"name", "fan"}, {"object_type", "binaryValue"}, {"object_instance", 2}}})}};
  // Both present values come back as Float64; the binary point's base of 1 reads as 1.
  EXPECT_EQ(call("read_tags", tags), R"([{"Float64":22.5},{"Float64":1}])");

  const auto from = recorder_->event_count();
  // Writing a Real to the analog input should reach the device as a sim-written event for "sat",
  // and the next read should return the new value.
  EXPECT_EQ(call("write_tag", {{"tag", {{"name", "sat"}, {"object_type", "analogInput"}, {"object_instance", 1}}},
                               {"value", {{"Real", 25.5}}}}),
            "null");
  auto written = recorder_->event_after(from, "sim-written");
  ASSERT_TRUE(written);
  EXPECT_EQ(written->second.dump(), R"({"key":"sat","value":25.5})");
  EXPECT_EQ(call("read_tags", tags), R"([{"Float64":25.5},{"Float64":1}])");

  // Browsing reports object_name as null, while read_object_properties below returns the label as
  // the name.
  EXPECT_EQ(call("browse_objects"), R"([{"object_type":"analogInput","object_instance":1,"object_name":null},)"
                                    R"({"object_type":"binaryValue","object_instance":2,"object_name":null}])");

  const auto detail =
      Json::parse(call("read_object_properties", {{"objectType", "analogInput"}, {"objectInstance", 1}}));
  EXPECT_EQ(detail["object_name"], "SupplyTemp");
  EXPECT_EQ(detail["description"], "SupplyTemp");
  // present_value is text with two decimals here, unlike the one-decimal display in ticks.
  EXPECT_EQ(detail["present_value"], "25.50");
  EXPECT_EQ(detail["units"], "Degrees Celsius");
  EXPECT_EQ(detail["units_symbol"], "°C");
  EXPECT_EQ(detail["status_flags"], "Bits(0000)");
  EXPECT_EQ(detail["out_of_service"], false);
  EXPECT_EQ(detail["reliability"], "Error(2, 32)");  // the device has no Reliability

  // Device id 100 appears both as device_instance and inside the name "SimDevice-100".
  const auto device = Json::parse(call("inspect_device_cmd"));
  EXPECT_EQ(device["device_instance"], 100);
  EXPECT_EQ(device["object_name"], "SimDevice-100");
  EXPECT_EQ(device["vendor_name"], "Quorrelight");
  EXPECT_EQ(device["vendor_id"], 0);
  EXPECT_EQ(device["model_name"], "Sim");
  EXPECT_EQ(device["firmware_revision"], "1.0.0");
  EXPECT_EQ(device["description"], "Pavoquin BACnet Simulator");
  EXPECT_EQ(device["protocol_version"], 1);
  EXPECT_EQ(device["system_status"], "Enum(0)");
  EXPECT_EQ(device["application_software_version"], "1.0.0");
  EXPECT_EQ(device["protocol_revision"], 12);
  EXPECT_EQ(device["services_supported"], "Bits(0000010000001011000000000000000000100000)");
  EXPECT_EQ(device["location"], "Error(2, 32)");
  // This ends the client connection; TearDown then stops the device.
  EXPECT_EQ(call("disconnect"), "null");
}

}  // namespace
