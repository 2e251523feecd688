/*
 * Runs the connection commands through the dispatcher against a scripted fake device on loopback.
 * device_behaviour answers each request the way connect, read_tags and write_tag expect, and
 * request_count lets a test prove how many requests actually reached the device. The tests cover
 * refusals before connect, a full connect, read, write and disconnect, a failed reconnect that
 * keeps the first connection, a disconnect while the client lock is held, and BBMD registration.
 */
#include <gtest/gtest.h>

#include <future>

#include <bacnet/services/read_property_multiple.hpp>

#include "dispatcher_fixture.hpp"
#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using bacnet::Bytes;
using pq_bacnet::testing::FakeDevice;
using pq_bacnet::testing::Incoming;
namespace pt = pq_bacnet::testing;

// A device that acknowledges the probe and writes, and answers reads with Present_Value 21.5.
void device_behaviour(FakeDevice& d, const Incoming& in) {
  if (!pt::is_request(in)) return;
  const auto a = *in.apdu();
  // Service 12 is the ReadProperty of connect's probe; the COV tests' device answers it with the
  // same payload.
  if (a.service_choice == 12) {
    d.send(in.from, pt::complex_ack(a.invoke_id, 12, Bytes{0x0C, 0x02, 0x00, 0x00, 0x64}));
  } else if (a.service_choice == 14) {
    std::vector<bacnet::ReadAccessResult> results = {
        {{2, 1}, {bacnet::PropertyResult{85, std::nullopt, std::vector<bacnet::Value>{21.5f}}}}};
    d.send(in.from, pt::complex_ack(a.invoke_id, 14, *bacnet::encode_read_property_multiple_ack(results)));
  } else {
    // Any other request, writes included, gets a SimpleACK.
    d.send(in.from, pt::simple_ack(a.invoke_id, a.service_choice));
  }
}

// Only frames that pass is_request count.
std::size_t request_count(const FakeDevice& d) {
  std::size_t n = 0;
  for (const auto& in : d.received()) n += pt::is_request(in) ? 1u : 0u;
  return n;
}

class ConnectionCommands : public telvane::testing::DispatcherFixture {
 protected:
  Json config(std::uint16_t port, const std::string& ip = "127.0.0.1") {
    return {{"config", {{"id", ip + ":100"}, {"ip", ip}, {"port", port}, {"device_id", 100}}}};
  }

  // b's object type is unknown, so read_tags answers null for it beside a's 21.5.
  const Json tags_ = {{"tags", Json::array({{{"name", "a"}, {"object_type", "analogValue"}, {"object_instance", 1}},
                                            {{"name", "b"}, {"object_type", "nope"}, {"object_instance", 1}}})}};
  const Json write_ = {{"tag", {{"name", "a"}, {"object_type", "analogValue"}, {"object_instance", 1}}},
                       {"value", {{"Float64", 20}}}};
};

TEST_F(ConnectionCommands, NotConnectedBeforeConnect) {
  EXPECT_EQ(call("read_tags", tags_), "!Not connected");
  EXPECT_EQ(call("write_tag", write_), "!Not connected");
  EXPECT_EQ(call("disconnect"), "null");
}

TEST_F(ConnectionCommands, ConnectReadWriteDisconnect) {
  FakeDevice device(device_behaviour);
  EXPECT_EQ(call("connect", config(device.port())), "null");
  {
    // The stored target carries the config's ip, port and device_id.
    auto target = state_->connection_config->try_lock();
    ASSERT_TRUE(target && (*target)->has_value());
    EXPECT_EQ((**target)->ip, "127.0.0.1");
    EXPECT_EQ((**target)->port, device.port());
    EXPECT_EQ((**target)->device_id, 100u);
  }
  EXPECT_EQ(call("read_tags", tags_), R"([{"Float64":21.5},{"Float64":null}])");
  EXPECT_EQ(call("write_tag", write_), "null");
  EXPECT_EQ(call("disconnect"), "null");
  EXPECT_EQ(call("read_tags", tags_), "!Not connected");
  // Three requests: connect's probe, the read and the write; disconnect sends none.
  EXPECT_EQ(request_count(device), 3u);
  auto client = state_->client->try_lock();
  ASSERT_TRUE(client);
  EXPECT_FALSE((*client)->has_value());
}

TEST_F(ConnectionCommands, FailedConnectKeepsTheConnection) {
  FakeDevice device(device_behaviour);
  ASSERT_EQ(call("connect", config(device.port())), "null");
  // The failing connect returns before touching either lock, so the first device still answers.
  EXPECT_EQ(call("connect", config(47808, "localhost")),
            "!Invalid config: Invalid address 'localhost:47808': invalid socket address syntax");
  EXPECT_EQ(call("read_tags", tags_), R"([{"Float64":21.5},{"Float64":null}])");
}

TEST_F(ConnectionCommands, DisconnectWithoutTheLockStillStopsRequests) {
  FakeDevice device(device_behaviour);
  ASSERT_EQ(call("connect", config(device.port())), "null");
  // With the lock held here, disconnect's 500 ms lock_for runs out and the client stays stored.
  auto busy = state_->client->try_lock();  // as if a long read held it
  ASSERT_TRUE(busy);
  EXPECT_EQ(call("disconnect"), "null");
  {
    auto target = state_->connection_config->try_lock();
    ASSERT_TRUE(target);
    EXPECT_FALSE((*target)->has_value());
  }
  EXPECT_TRUE((*busy)->has_value());  // the client stays in its holder
  busy->release();
  // Refused although the client is still stored, because disconnect retired its token.
  EXPECT_EQ(call("read_tags", tags_), "!Not connected");
  EXPECT_EQ(call("write_tag", write_), "!Not connected");
  EXPECT_EQ(request_count(device), 1u);  // only the probe reached the device
  // A new connect leaves the half-disconnected state.
  EXPECT_EQ(call("connect", config(device.port())), "null");
  EXPECT_EQ(call("read_tags", tags_), R"([{"Float64":21.5},{"Float64":null}])");
}

TEST_F(ConnectionCommands, RegisterBbmd) {
  FakeDevice bbmd(nullptr);
  // This fake never answers; the test checks only the one datagram it records.
  EXPECT_EQ(call("register_bbmd", {{"bbmdIp", "127.0.0.1"}, {"bbmdPort", bbmd.port()}, {"ttl", 300}}), "null");
  ASSERT_TRUE(bbmd.wait_for_count(1));
  EXPECT_EQ(bbmd.received().at(0).datagram, (Bytes{0x81, 0x05, 0x00, 0x06, 0x01, 0x2C}));
  // A host name does not parse as a socket address.
  EXPECT_EQ(call("register_bbmd", {{"bbmdIp", "bbmd.local"}, {"bbmdPort", 47808}, {"ttl", 300}}),
            "!Invalid config: Invalid BBMD addr: invalid socket address syntax");
}

}  // namespace
