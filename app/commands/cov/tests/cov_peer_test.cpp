// Change-of-value monitoring against an independent BACnet implementation (@bacnet-js/client,
// tests/peer/cov_device.js) as the device, in a peer namespace behind a veth pair: it subscribes
// us, notifies after each write of its value, and reports whether confirmed notifications were
// acknowledged. Skipped without the peer or without the rights to make namespaces.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include <bacnet/bvlc.hpp>
#include <bacnet/udp_socket.hpp>

#include "cov_test_support.hpp"
#include "dispatcher_fixture.hpp"
#include "netns.hpp"
#include "peer_process.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using pq_bacnet::testing::PeerProcess;
using pq_bacnet::testing::netns::PeerNamespace;
using telvane::testing::without_timestamp;

constexpr std::uint32_t kDevice = 1234;

struct Line {
  std::string kind;  // SUBSCRIBE, CANCEL, NOTIFY, ACKED, NOACK
  Json body;
};

class CovPeer : public telvane::testing::DispatcherFixture {
 protected:
  CovPeer() { host_ = events_; }

  void SetUp() override {
    if (pq_bacnet::testing::netns::isolation_failure())
      GTEST_SKIP() << "no private network namespace: " << *pq_bacnet::testing::netns::isolation_failure();
    if (auto missing = pq_bacnet::testing::peer_missing(TV_PEER_DIR)) GTEST_SKIP() << *missing;
    auto ns = PeerNamespace::create(1);
    if (!ns) GTEST_SKIP() << "cannot create a peer namespace: " << ns.error();
    ns_.emplace(std::move(*ns));
    // A process started from a thread inside the peer namespace lives there.
    std::thread([this] {
      if (!ns_->enter_on_this_thread()) return;
      peer_.emplace(std::string(TV_PEER_DIR) + "/cov_device.js",
                    std::vector<std::string>{PeerNamespace::peer_address(0), "47808", std::to_string(kDevice)});
    }).join();
    if (!peer_ || !peer_->wait_ready()) GTEST_SKIP() << "node or the peer did not start in the namespace";
  }

  void TearDown() override {
    state_->cov_listener_running->store(false);
    peer_.reset();
  }

  std::string connect() {
    return call("connect",
                {{"config",
                  {{"id", "peer"}, {"ip", PeerNamespace::peer_address(0)}, {"port", 47808}, {"device_id", kDevice}}}});
  }
  std::string subscribe(bool confirmed) {
    return call("subscribe_cov_cmd",
                {{"objectType", "analogValue"}, {"objectInstance", 1}, {"lifetime", 3600}, {"confirmed", confirmed}});
  }
  std::string write(double value) {
    return call("write_tag", {{"tag", {{"name", "av"}, {"object_type", "analogValue"}, {"object_instance", 1}}},
                              {"value", {{"Float64", value}}}});
  }
  std::uint32_t subscriber_id() {
    return Json::parse(call("get_cov_subscriptions")).at(0).at("subscriber_process_id").get<std::uint32_t>();
  }

  // The peer's next line of the given kind (others in between are kept for later).
  std::optional<Line> next(const std::string& kind, std::chrono::milliseconds limit = 5s) {
    for (auto it = pending_.begin(); it != pending_.end(); ++it) {
      if (it->kind == kind) {
        Line l = std::move(*it);
        pending_.erase(it);
        return l;
      }
    }
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      auto text = peer_->read_line(
          std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
      if (!text) return std::nullopt;
      const auto space = text->find(' ');
      if (space == std::string::npos) continue;
      Line l{text->substr(0, space), Json::parse(text->substr(space + 1), nullptr, false)};
      if (l.kind == kind) return l;
      pending_.push_back(std::move(l));
    }
    return std::nullopt;
  }

  std::shared_ptr<telvane::testing::EventRecorder> events_ = std::make_shared<telvane::testing::EventRecorder>();
  std::optional<PeerNamespace> ns_;
  std::optional<PeerProcess> peer_;
  std::vector<Line> pending_;
};

std::string expected_event(std::uint32_t id, const std::string& real, const std::string& raw) {
  return R"({"subscriber_process_identifier":)" + std::to_string(id) +
         R"(,"initiating_device_identifier":1234,"monitored_object_type":"analogValue","monitored_object_instance":1,)"
         R"("time_remaining":3600,"values":[{"property_name":"presentValue","value":{"Real":)" +
         real + R"(},"raw_value":")" + raw +
         R"("},{"property_name":"statusFlags","value":"Null","raw_value":"unknown_tag_8"}],"timestamp":0})";
}

TEST_F(CovPeer, OneEventPerNotificationUntilStopThenCancellation) {
  ASSERT_EQ(subscribe(false), "null");
  const auto id = subscriber_id();
  ASSERT_EQ(connect(), "null");
  ASSERT_EQ(call("start_cov_listener"), "null");

  auto subscribed = next("SUBSCRIBE");
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->body["process"], id);
  EXPECT_EQ(subscribed->body["from"], PeerNamespace::kOwnAddress);  // port 47808: the peer leaves it out
  EXPECT_EQ(subscribed->body["lifetime"], 3600);
  EXPECT_EQ(subscribed->body["confirmed"], false);

  // The initial notification, then one after each change of the value.
  ASSERT_EQ(write(42.25), "null");
  ASSERT_EQ(write(-3.5), "null");
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(next("NOTIFY")) << i;
  auto events = events_->settled(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(without_timestamp(events[0].json), expected_event(id, "21.5", "21.5000"));
  EXPECT_EQ(without_timestamp(events[1].json), expected_event(id, "42.25", "42.2500"));
  EXPECT_EQ(without_timestamp(events[2].json), expected_event(id, "-3.5", "-3.5000"));
  for (const auto& e : events) EXPECT_EQ(e.name, "cov-notification");

  // Stopped: the port is free within a second, and what the device still sends is not heard.
  EXPECT_EQ(call("stop_cov_listener"), "null");
  EXPECT_TRUE(telvane::testing::standard_port_freed());
  ASSERT_EQ(write(7.0), "null");
  ASSERT_TRUE(next("NOTIFY"));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(events_->count(), 3u);

  // A new listener subscribes the list again; removing the entry cancels it with the same id.
  ASSERT_EQ(call("start_cov_listener"), "null");
  ASSERT_TRUE(next("SUBSCRIBE"));
  EXPECT_EQ(call("unsubscribe_cov_cmd", {{"objectType", "analogValue"}, {"objectInstance", 1}}), "null");
  auto cancelled = next("CANCEL");
  ASSERT_TRUE(cancelled);
  EXPECT_EQ(cancelled->body["process"], id);
  EXPECT_EQ(cancelled->body["object"], "2:1");
}

TEST_F(CovPeer, ConfirmedNotificationsAreAcknowledgedOnce) {
  ASSERT_EQ(subscribe(true), "null");
  const auto id = subscriber_id();
  ASSERT_EQ(connect(), "null");
  ASSERT_EQ(call("start_cov_listener"), "null");
  auto subscribed = next("SUBSCRIBE");
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->body["confirmed"], true);

  ASSERT_TRUE(next("ACKED"));  // the initial notification
  ASSERT_EQ(write(30.0), "null");
  auto acked = next("ACKED");
  ASSERT_TRUE(acked);
  EXPECT_EQ(acked->body["value"], 30.0);
  auto events = events_->settled(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(without_timestamp(events[1].json), expected_event(id, "30", "30.0000"));
}

}  // namespace
