// discover, browse_objects, read_object_properties and inspect_device_cmd through the
// dispatcher. The process runs in a network namespace of its own where it can (discover
// broadcasts); the devices are fakes on loopback.
#include <gtest/gtest.h>

#include <future>

#include <bacnet/services/read_property_multiple.hpp>
#include <rt/runtime.hpp>

#include "dispatcher.hpp"
#include "netns.hpp"
#include "object_list_device.hpp"
#include "rpm_device.hpp"

using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

using pq_bacnet::testing::netns::isolation_failure;

// Each test gets a runtime, a fresh AppState and a dispatcher. connect_to writes the target
// directly, so no connect command or handshake is involved.
class BrowseCommands : public ::testing::Test {
 protected:
  void connect_to(std::string ip, std::uint16_t port, std::uint32_t device_id = 100) {
    // try_lock must succeed because nothing holds the lock between calls; if the assertion fails,
    // connect_to returns without writing a target.
    auto guard = state_->connection_config->try_lock();
    ASSERT_TRUE(guard);
    // An address that does not parse leaves the endpoint empty: connect never stores such a target.
    auto endpoint = bacnet::Endpoint::parse(ip + ":" + std::to_string(port));
    **guard = telvane::ConnectionTarget{std::move(ip), port, device_id, endpoint ? *endpoint : bacnet::Endpoint{}};
  }

  // Starts a command as window "main" and returns a future that the responder fulfils. The promise
  // is shared so the responder's copy keeps it alive after start returns.
  std::future<wv::Answer> start(const std::string& name, Json args) {
    auto p = std::make_shared<std::promise<wv::Answer>>();
    auto f = p->get_future();
    const bool handled = dispatcher_(wv::CommandCall{name, std::move(args), "main", nullptr,
                                                     wv::Responder([p](wv::Answer a) { p->set_value(std::move(a)); })});
    // The dispatcher returns false for a name it does not handle.
    EXPECT_TRUE(handled) << name;
    return f;
  }

  // The answer read back from the text the page would get.
  static tv::TextResult<wv::Value> read(wv::Answer a) {
    if (!a) return tv::unexpected(std::move(a.error()));
    // Success values go through the page's JSON text and are parsed back, so the test sees what
    // the page would.
    return wv::Value::parse(wv::to_json_text(*a));
  }

  tv::TextResult<wv::Value> call(const std::string& name, Json args = Json::object()) {
    auto f = start(name, std::move(args));
    // Twenty seconds bounds a call; a hung command yields the error "no answer" instead of
    // blocking the test.
    if (f.wait_for(20s) != std::future_status::ready) return tv::unexpected(std::string("no answer"));
    return read(f.get());
  }

  // Declared in this order so runtime_ and state_ exist before dispatcher_ is constructed from
  // them.
  rt::Runtime runtime_{2, 4};
  std::shared_ptr<telvane::AppState> state_ = std::make_shared<telvane::AppState>();
  telvane::Dispatcher dispatcher_{runtime_, state_};
};

// Gives an answer's error text, or "(success) " plus the value, so an unexpected success shows in
// the failure message.
std::string error_of(const tv::TextResult<wv::Value>& a) { return a ? "(success) " + a->dump() : a.error(); }

const Json kAnalogInput = {{"objectType", "analogInput"}, {"objectInstance", 3}};

// An unknown object type still answers Not connected, because the connection is checked first.
TEST_F(BrowseCommands, NotConnected) {
  EXPECT_EQ(error_of(call("browse_objects")), "Not connected");
  EXPECT_EQ(error_of(call("inspect_device_cmd")), "Not connected");
  EXPECT_EQ(error_of(call("read_object_properties", kAnalogInput)), "Not connected");
  EXPECT_EQ(error_of(call("read_object_properties", {{"objectType", "bogus"}, {"objectInstance", 1}})),
            "Not connected");
}

TEST_F(BrowseCommands, UnknownObjectType) {
  // No device listens on port 47999; the type check refuses each name before anything is sent.
  connect_to("127.0.0.1", 47999);
  // Names must match exactly: snake case, a Custom(n) form, spaced words and the empty string are
  // all refused.
  for (const char* type : {"analog_input", "Custom(12)", "Network Port", ""}) {
    EXPECT_EQ(error_of(call("read_object_properties", {{"objectType", type}, {"objectInstance", 1}})),
              std::string("Invalid config: Unknown object type: ") + type);
  }
}

// A device whose Object_List holds one object of each type in `types`, and which answers every
// other ReadPropertyMultiple for the object it names.
class EveryTypeDevice {
 public:
  explicit EveryTypeDevice(std::vector<std::uint32_t> types) : types_(std::move(types)) {}
  bacnet::Endpoint endpoint() const { return device_.endpoint(); }
  std::vector<pq_bacnet::testing::Incoming> received() const { return device_.received(); }

 private:
  // Only ReadPropertyMultiple requests (service 14) are answered. Property 76 on an object of type
  // 8 gets the list of objects. Every other request gets property 77 holding the string "named".
  void handle(pq_bacnet::testing::FakeDevice& d, const pq_bacnet::testing::Incoming& in) const {
    auto apdu = in.apdu();
    if (!apdu || apdu->type != bacnet::PduType::ConfirmedRequest || apdu->service_choice != 14) return;
    auto specs = bacnet::decode_read_property_multiple_request(apdu->data);
    if (!specs) return;
    const auto object = specs->front().object;
    std::vector<bacnet::Value> values{std::string("named")};
    std::uint32_t property = 77;
    if (object.type == 8 && specs->front().properties.front().property == 76) {
      property = 76;
      values.clear();
      // Each listed object's instance is its type plus one; type 3 is listed as 3:4. The instance
      // read back therefore shows which type was asked.
      for (auto type : types_) values.push_back(bacnet::ObjectId{type, type + 1});
    }
    const bacnet::ReadAccessResult result{object, {{property, std::nullopt, std::move(values)}}};
    d.send(in.from, pq_bacnet::testing::complex_ack(apdu->invoke_id, 14,
                                                    *bacnet::encode_read_property_multiple_ack(std::span(&result, 1))));
  }

  std::vector<std::uint32_t> types_;
  // Declared last so types_ is built before the device can call handle.
  pq_bacnet::testing::FakeDevice device_{[this](auto& d, const auto& in) { handle(d, in); }};  // last
};

// Every type name that browse_objects gives is taken back by read_object_properties, which
// then asks the device about that very type.
TEST_F(BrowseCommands, EveryObjectTypeNameIsReadBack) {
  // Types 0 to 65 without 8, plus four higher numbers, so every name browse_objects produces is
  // round-tripped.
  std::vector<std::uint32_t> types;
  for (std::uint32_t t = 0; t <= 65; ++t)
    if (t != 8) types.push_back(t);  // the list leaves the Device out
  for (std::uint32_t t : {127u, 128u, 300u, 1023u}) types.push_back(t);
  EveryTypeDevice device(types);
  connect_to("127.0.0.1", device.endpoint().port());
  auto listed = call("browse_objects");
  ASSERT_TRUE(listed) << listed.error();
  // browse_objects must list one entry per type, none dropped or merged.
  ASSERT_EQ(listed->size(), types.size());

  for (std::size_t i = 0; i < types.size(); ++i) {
    const auto& entry = (*listed)[i];
    const auto got = call("read_object_properties",
                          {{"objectType", entry["object_type"]}, {"objectInstance", entry["object_instance"]}});
    ASSERT_TRUE(got) << entry.dump() << ": " << got.error();
    EXPECT_EQ((*got)["object_type"], entry["object_type"]);
    EXPECT_EQ((*got)["object_instance"], types[i] + 1);
    EXPECT_EQ((*got)["object_name"], "named");
    // The last request the device received must name the same type and instance, showing the type
    // name maps back to its number.
    const auto asked = bacnet::decode_read_property_multiple_request(device.received().back().service_data());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->front().object, (bacnet::ObjectId{types[i], types[i] + 1})) << entry.dump();
  }
}

TEST_F(BrowseCommands, InvalidAddress) {
  // A host name does not parse as ip:port, so connect_to stores an empty endpoint and each command
  // answers the invalid-address text.
  connect_to("plant-controller.local", 47808);
  for (const auto& [name, args] : std::vector<std::pair<std::string, Json>>{{"browse_objects", Json::object()},
                                                                            {"inspect_device_cmd", Json::object()},
                                                                            {"read_object_properties", kAnalogInput}}) {
    EXPECT_EQ(error_of(call(name, args)), "Invalid config: Invalid address: invalid socket address syntax") << name;
  }
}

TEST_F(BrowseCommands, ReadObjectPropertiesAnswersTheDetail) {
  // The scripted object 0:3 returns property 85 as a real and 117 as an enumeration. The answer
  // carries a formatted present value and a units symbol besides the raw property list.
  pq_bacnet::testing::RpmDevice device({{{0, 3},
                                         {{85, std::nullopt, std::vector<bacnet::Value>{21.5f}},
                                          {117, std::nullopt, std::vector<bacnet::Value>{bacnet::Enumerated{62}}}}}});
  connect_to("127.0.0.1", device.endpoint().port());
  auto got = call("read_object_properties", kAnalogInput);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["object_type"], "analogInput");
  EXPECT_EQ((*got)["present_value"], "21.50");
  EXPECT_EQ((*got)["units_symbol"], "°C");
  EXPECT_EQ((*got)["properties"][0], wv::Value::parse(R"({"property_name":"presentValue","property_identifier":85,
                                                    "value":{"Real":21.5},"raw_value":"21.50"})"));
}

TEST_F(BrowseCommands, ReadObjectPropertiesNullWithoutResult) {
  // A device scripted with no objects; read_object_properties answers null instead of an error.
  pq_bacnet::testing::RpmDevice device({});
  connect_to("127.0.0.1", device.endpoint().port());
  auto got = call("read_object_properties", kAnalogInput);
  ASSERT_TRUE(got) << got.error();
  EXPECT_TRUE(got->is_null());
}

TEST_F(BrowseCommands, InspectDevice) {
  // Only the object name is scripted, so other fields such as vendor_id are null. The answer still
  // has all 23 keys.
  pq_bacnet::testing::RpmDevice device(
      {{{8, 100}, {{77, std::nullopt, std::vector<bacnet::Value>{std::string("Plant")}}}}});
  connect_to("127.0.0.1", device.endpoint().port(), 100);
  auto got = call("inspect_device_cmd");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ((*got)["device_instance"], 100);
  EXPECT_EQ((*got)["object_name"], "Plant");
  EXPECT_TRUE((*got)["vendor_id"].is_null());
  EXPECT_EQ(got->size(), 23u);
}

TEST_F(BrowseCommands, BrowseObjects) {
  // The Device object 8:100 is in the list but absent from the answer, and the object names come
  // back null.
  pq_bacnet::testing::ObjectListDevice device(100, {{0, 1}, {8, 100}, {5, 2}},
                                              pq_bacnet::testing::ObjectListDevice::Mode::Whole);
  connect_to("127.0.0.1", device.endpoint().port(), 100);
  auto got = call("browse_objects");
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, wv::Value::parse(R"([{"object_type":"analogInput","object_instance":1,"object_name":null},
                                  {"object_type":"binaryValue","object_instance":2,"object_name":null}])"));
}

// A device that does not answer must not hold connection_config: connect, disconnect and the
// live chart's next poll would wait behind it.
TEST_F(BrowseCommands, ConnectionConfigIsFreeDuringTheExchange) {
  pq_bacnet::testing::FakeDevice silent(nullptr);
  connect_to("127.0.0.1", silent.port());
  // The silent device lets the test inspect connection_config while the request is out; the answer
  // then ends with the confirmed-request timeout text.
  auto pending = start("read_object_properties", kAnalogInput);
  ASSERT_TRUE(silent.wait_for_count(1));  // the request is out: the body is in its exchange
  EXPECT_TRUE(state_->connection_config->try_lock().has_value());
  ASSERT_EQ(pending.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(error_of(read(pending.get())),
            "Timeout: BACnet confirmed request timeout for " + silent.endpoint().to_string());
}

TEST_F(BrowseCommands, DiscoverWithTimeoutZero) {
  // Skipped when the process could not get its own network namespace, since discover broadcasts.
  if (isolation_failure()) GTEST_SKIP() << "discover broadcasts; no private namespace: " << *isolation_failure();
  // With a zero timeout and no devices in the namespace, the answer is an empty array.
  auto got = call("discover", {{"timeoutSecs", 0}});
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, Json::array());
}

}  // namespace

int main(int argc, char** argv) {
  // Isolation is tried before gtest starts, so every test runs inside the namespace when one could
  // be made.
  pq_bacnet::testing::netns::isolate_test_process();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
