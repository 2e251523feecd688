// The connection commands against an independent BACnet implementation (@bacnet-js/client,
// tests/peer/device.js) as the device on loopback. Skipped when the peer is not installed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <thread>

#include "dispatcher_fixture.hpp"
#include "pq_bacnet/socket.hpp"

extern char** environ;

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

std::uint16_t free_loopback_port() {
  auto s = pq_bacnet::net::UdpSocket::bind(bacnet::Endpoint::ipv4(0x7F000001, 0));
  return s ? s->local_port() : 0;
}

// node device.js PORT INSTANCE, stopped by closing its stdin (then SIGKILL after 2 s).
class NodePeer {
 public:
  NodePeer(std::uint16_t port, std::uint32_t instance) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string script = std::string(TV_PEER_DIR) + "/device.js";
    const std::string port_text = std::to_string(port), instance_text = std::to_string(instance);
    std::vector<char*> argv = {const_cast<char*>("node"), const_cast<char*>(script.c_str()),
                               const_cast<char*>(port_text.c_str()), const_cast<char*>(instance_text.c_str()), nullptr};
    if (posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
  }
  ~NodePeer() {
    if (stdin_ >= 0) close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 40 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(50ms);
      if (waitpid(pid_, nullptr, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (stdout_ >= 0) close(stdout_);
  }
  bool ready(std::chrono::milliseconds limit = 10s) {
    if (pid_ <= 0) return false;
    std::string seen;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      pollfd p{stdout_, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const auto n = read(stdout_, buf, sizeof buf);
      if (n <= 0) return false;
      seen.append(buf, static_cast<std::size_t>(n));
      if (seen.find("READY") != std::string::npos) return true;
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
};

class PeerDevice : public telvane::testing::DispatcherFixture {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::string(TV_PEER_DIR) + "/node_modules/@bacnet-js/client"))
      GTEST_SKIP() << "tests/peer is not installed (npm install there)";
    port_ = free_loopback_port();
    peer_ = std::make_unique<NodePeer>(port_, 1234);
    if (!peer_->ready()) GTEST_SKIP() << "node or the peer did not start";
  }

  Json config(std::uint32_t instance) {
    return {{"config", {{"id", "127.0.0.1:" + std::to_string(instance)}, {"ip", "127.0.0.1"}, {"port", port_},
                        {"device_id", instance}}}};
  }

  static Json tag(const std::string& name, const std::string& type, std::uint32_t instance,
                  const std::string& property = "presentValue") {
    return {{"name", name}, {"object_type", type}, {"object_instance", instance}, {"property", property}};
  }

  std::uint16_t port_ = 0;
  std::unique_ptr<NodePeer> peer_;
};

TEST_F(PeerDevice, ConnectNeedsTheRightDeviceInstance) {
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
                                           tag("missing", "analogValue", 99), tag("unknown", "loop", 1)})}};
  EXPECT_EQ(call("read_tags", tags),
            R"([{"Float64":21.5},{"Float64":0.10000000149011612},{"Float64":1.0},{"Float64":2.0},)"
            R"({"Float64":-7.0},{"Float64":null},{"Float64":null},{"Float64":null}])");

  EXPECT_EQ(call("write_tag", {{"tag", tag("av", "analogValue", 1)}, {"value", {{"Float64", 42.25}}}}), "null");
  EXPECT_EQ(call("write_tag", {{"tag", tag("bv", "binaryValue", 3)}, {"value", {{"Boolean", false}}}}), "null");
  EXPECT_EQ(call("write_tag", {{"tag", tag("msv", "multiStateValue", 4)}, {"value", {{"Unsigned", 3}}}}), "null");
  const Json back = {{"tags", Json::array({tag("av", "av", 1), tag("bv", "bv", 3), tag("msv", "mv", 4)})}};
  EXPECT_EQ(call("read_tags", back), R"([{"Float64":42.25},{"Float64":0.0},{"Float64":3.0}])");

  const std::string refused = call("write_tag", {{"tag", tag("x", "analogValue", 99)}, {"value", {{"Float64", 1}}}});
  EXPECT_EQ(refused.rfind("!Write failed: BACnet Error from 127.0.0.1:", 0), 0u) << refused;

  EXPECT_EQ(call("disconnect"), "null");
  EXPECT_EQ(call("read_tags", back), "!Not connected");
}

}  // namespace
