// A dispatcher connected to tests/peer/history_device.js (@bacnet-js/client) on loopback: its
// Trend Log, Schedule and objects in alarm. Skipped when the peer is not installed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "dispatcher_fixture.hpp"
#include "peer_process.hpp"

namespace telvane::testing {

class HistoryPeer : public DispatcherFixture {
 protected:
  static constexpr std::uint32_t kDevice = 1234;

  void SetUp() override {
    if (auto missing = pq_bacnet::testing::peer_missing(TV_PEER_DIR)) GTEST_SKIP() << *missing;
    port_ = pq_bacnet::testing::free_loopback_port();
    peer_.emplace(std::string(TV_PEER_DIR) + "/history_device.js",
                  std::vector<std::string>{"--port", std::to_string(port_), "--device", std::to_string(kDevice)});
    if (!peer_->wait_ready()) GTEST_SKIP() << "node or the peer did not start";
    const Json config = {{"config", {{"id", "peer"}, {"ip", "127.0.0.1"}, {"port", port_}, {"device_id", kDevice}}}};
    ASSERT_EQ(call("connect", config), "null");
  }

  std::string device_address() const { return "127.0.0.1:" + std::to_string(port_); }

  std::uint16_t port_ = 0;
  std::optional<pq_bacnet::testing::PeerProcess> peer_;
};

}  // namespace telvane::testing
