// The connection commands against an independent BACnet implementation (@bacnet-js/client,
// tests/peer/device.js) as the device on loopback. Skipped when the peer is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dispatcher_fixture.hpp"
#include "peer_process.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

// Starts the peer script on a free loopback port as device 1234 before each test; the test is
// skipped when node or the peer is missing or does not get ready.
class PeerDevice : public telvane::testing::DispatcherFixture {
 protected:
  void SetUp() override {
    if (auto missing = pq_bacnet::testing::peer_missing(TV_PEER_DIR)) GTEST_SKIP() << *missing;
    port_ = pq_bacnet::testing::free_loopback_port();
    peer_.emplace(std::string(TV_PEER_DIR) + "/device.js", std::vector<std::string>{std::to_string(port_), "1234"});
    if (!peer_->wait_ready()) GTEST_SKIP() << "node or the peer did not start";
  }

  // A connect config for device `instance` at the peer's port; a wrong instance lets the connect
  // fail against the real device.
  Json config(std::uint32_t instance) {
    return {{"config",
             {{"id", "127.0.0.1:" + std::to_string(instance)},
              {"ip", "127.0.0.1"},
              {"port", port_},
              {"device_id", instance}}}};
  }

  // One tag for read_tags or write_tag; the property defaults to presentValue.
  static Json tag(const std::string& name, const std::string& type, std::uint32_t instance,
                  const std::string& property = "presentValue") {
    return {{"name", name}, {"object_type", type}, {"object_instance", instance}, {"property", property}};
  }

  std::uint16_t port_ = 0;
  std::optional<pq_bacnet::testing::PeerProcess> peer_;
};

TEST_F(PeerDevice, ConnectNeedsTheRightDeviceInstance) {
  // The peer does not answer for device 99, so connect fails after its 3 s wait; only the prefix
  // of the error text is compared.
  const std::string wrong = call("connect", config(99));
  EXPECT_EQ(wrong.rfind("!Connection failed: No BACnet response from 127.0.0.1:" + std::to_string(port_) +
                            " (device 99) within 3s: ",
                        0),
            0u)
      << wrong;
  EXPECT_EQ(call("connect", config(1234)), "null");
}

TEST_F(PeerDevice, ReadMixedTypesWriteAndReadBackDisconnect) {
  ASSERT_EQ(call("connect", config(1234)), "null");
  const Json tags = {{"tags", Json::array({tag("av", "analogValue", 1), tag("ai", "analogInput", 2),
                                           tag("bv", "binaryValue", 3), tag("msv", "multiStateValue", 4),
                                           tag("signed", "analogValue", 5), tag("name", "analogValue", 1, "objectName"),
                                           tag("missing", "analogValue", 99), tag("unknown", "no-such-type", 1)})}};
  // The analog input's 0.1 comes back as the nearest float widened to double; objectName, a
  // missing object and an unknown type all read null.
  EXPECT_EQ(call("read_tags", tags), R"([{"Float64":21.5},{"Float64":0.10000000149011612},{"Float64":1},{"Float64":2},)"
                                     R"({"Float64":-7},{"Float64":null},{"Float64":null},{"Float64":null}])");

  EXPECT_EQ(call("write_tag", {{"tag", tag("av", "analogValue", 1)}, {"value", {{"Float64", 42.25}}}}), "null");
  EXPECT_EQ(call("write_tag", {{"tag", tag("bv", "binaryValue", 3)}, {"value", {{"Boolean", false}}}}), "null");
  EXPECT_EQ(call("write_tag", {{"tag", tag("msv", "multiStateValue", 4)}, {"value", {{"Unsigned", 3}}}}), "null");
  // The short type texts av, bv and mv reach the same objects as the long names.
  const Json back = {{"tags", Json::array({tag("av", "av", 1), tag("bv", "bv", 3), tag("msv", "mv", 4)})}};
  // The binary value written false reads back 0, and the multi-state value reads back 3.
  EXPECT_EQ(call("read_tags", back), R"([{"Float64":42.25},{"Float64":0},{"Float64":3}])");

  // Analog Value 99 does not exist on the peer, which answers with a BACnet Error.
  const std::string refused = call("write_tag", {{"tag", tag("x", "analogValue", 99)}, {"value", {{"Float64", 1}}}});
  EXPECT_EQ(refused.rfind("!Write failed: BACnet Error from 127.0.0.1:", 0), 0u) << refused;

  EXPECT_EQ(call("disconnect"), "null");
  EXPECT_EQ(call("read_tags", back), "!Not connected");
}

}  // namespace
