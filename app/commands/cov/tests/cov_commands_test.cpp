// subscribe_cov_cmd, unsubscribe_cov_cmd, get_cov_subscriptions, start_cov_listener and
// stop_cov_listener through the dispatcher; the device is a scripted one on loopback.
#include <gtest/gtest.h>

#include <bacnet/apdu.hpp>
#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/cov.hpp>
#include <bacnet/udp_socket.hpp>

#include "commands/cov/listener_hooks.hpp"
#include "cov_test_support.hpp"
#include "dispatcher_fixture.hpp"
#include "fake_device.hpp"
#include "netns.hpp"

namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;
using bacnet::Bytes;
using pq_bacnet::testing::FakeDevice;
using pq_bacnet::testing::Incoming;
using telvane::testing::without_timestamp;
namespace pt = pq_bacnet::testing;

bool is_subscribe(const Incoming& in) {
  auto a = in.apdu();
  return a && a->type == bacnet::PduType::ConfirmedRequest &&
         a->service_choice == bacnet::confirmed_service::subscribe_cov;
}

std::vector<Incoming> subscribe_frames(const FakeDevice& d) {
  std::vector<Incoming> out;
  for (const auto& in : d.received())
    if (is_subscribe(in)) out.push_back(in);
  return out;
}

// Waits (bounded) for the `n`-th SubscribeCOV frame.
std::optional<Incoming> nth_subscribe(const FakeDevice& d, std::size_t n) {
  for (int i = 0; i < 500; ++i) {
    auto frames = subscribe_frames(d);
    if (frames.size() >= n) return frames[n - 1];
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

// Acknowledges the connection probe and every SubscribeCOV.
void device_behaviour(FakeDevice& d, const Incoming& in) {
  if (!pt::is_request(in)) return;
  const auto a = *in.apdu();
  if (a.service_choice == bacnet::confirmed_service::read_property) {
    d.send(in.from, pt::complex_ack(a.invoke_id, a.service_choice, Bytes{0x0C, 0x02, 0x00, 0x00, 0x64}));
  } else {
    d.send(in.from, pt::simple_ack(a.invoke_id, a.service_choice));
  }
}

Bytes unconfirmed_notification(std::uint32_t process, float value) {
  const bacnet::CovNotification n{process, {8, 100}, {2, 1}, 300, {{85, {}, {bacnet::Value{value}}, {}}}};
  Bytes p;
  (void)bacnet::encode_npdu(p, bacnet::Npdu{});
  bacnet::encode_unconfirmed_request(p, bacnet::unconfirmed_service::unconfirmed_cov_notification,
                                     *bacnet::encode_cov_notification(n));
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, p);
}

class CovCommands : public telvane::testing::DispatcherFixture {
 protected:
  CovCommands() { host_ = events_; }
  void TearDown() override {
    // The runtime joins its pool when it goes: no listener may be left running.
    state_->cov_listener_running->store(false);
  }
  // A skip here ends only this function: the test returns when IsSkipped(), or its listener
  // would bind the port outside the namespace.
  void need_namespace() {
    if (pq_bacnet::testing::netns::isolation_failure())
      GTEST_SKIP() << "the listener binds 0.0.0.0:47808; no private network namespace: "
                   << *pq_bacnet::testing::netns::isolation_failure();
  }
  std::string connect(const FakeDevice& d) {
    return call("connect", {{"config", {{"id", "d"}, {"ip", "127.0.0.1"}, {"port", d.port()}, {"device_id", 100}}}});
  }
  std::string subscribe(const std::string& type, std::uint32_t instance, std::uint32_t lifetime = 300,
                        bool confirmed = false) {
    return call("subscribe_cov_cmd",
                {{"objectType", type}, {"objectInstance", instance}, {"lifetime", lifetime}, {"confirmed", confirmed}});
  }
  std::uint32_t first_id() {
    auto list = Json::parse(call("get_cov_subscriptions"));
    return list.at(0).at("subscriber_process_id").get<std::uint32_t>();
  }
  // Analog Value 1 wanted, connected to `d`, the listener started; the entry's identifier.
  std::uint32_t listening_to(const FakeDevice& d) {
    EXPECT_EQ(subscribe("analogValue", 1), "null");
    const auto id = first_id();
    EXPECT_EQ(connect(d), "null");
    EXPECT_EQ(call("start_cov_listener"), "null");
    return id;
  }

  std::shared_ptr<telvane::testing::EventRecorder> events_ = std::make_shared<telvane::testing::EventRecorder>();
};

TEST_F(CovCommands, OneEntryPerObjectTextInInsertionOrder) {
  EXPECT_EQ(call("get_cov_subscriptions"), "[]");
  ASSERT_EQ(subscribe("analogInput", 1), "null");
  const auto id = first_id();
  ASSERT_EQ(subscribe("ai", 1, 0, true), "null");      // another text: another entry
  ASSERT_EQ(subscribe("analogInput", 1, 60), "null");  // replaces the first, at the end
  EXPECT_EQ(call("unsubscribe_cov_cmd", {{"objectType", "av"}, {"objectInstance", 9}}), "null");
  EXPECT_EQ(call("get_cov_subscriptions"),
            R"([{"subscriber_process_id":)" + std::to_string(id + 1) +
                R"(,"object_type":"ai","object_instance":1,"lifetime":0,"confirmed_notifications":true,"active":true},)"
                R"({"subscriber_process_id":)" +
                std::to_string(id + 2) +
                R"(,"object_type":"analogInput","object_instance":1,"lifetime":60,"confirmed_notifications":false,)"
                R"("active":true}])");
  EXPECT_EQ(call("unsubscribe_cov_cmd", {{"objectType", "ai"}, {"objectInstance", 1}}), "null");
  auto list = Json::parse(call("get_cov_subscriptions"));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["object_type"], "analogInput");
  // Nothing of this reached a device: the list is only the request.
  EXPECT_EQ(call("stop_cov_listener"), "null");
}

TEST_F(CovCommands, StartNeedsAConnection) {
  EXPECT_EQ(call("start_cov_listener"), "!Not connected");
  EXPECT_FALSE(state_->cov_listener_running->load());
  EXPECT_EQ(call("start_cov_listener"), "!Not connected");  // the flag was given back
}

TEST_F(CovCommands, OneListenerWhoseEventsCarryTheNotification) {
  need_namespace();
  if (IsSkipped()) return;
  FakeDevice device(device_behaviour);
  const auto id = listening_to(device);
  EXPECT_EQ(call("start_cov_listener"), "null");  // one runs: starts none
  auto subscribed = nth_subscribe(device, 1);
  ASSERT_TRUE(subscribed);
  EXPECT_EQ(subscribed->from.port(), bacnet::kBacnetIpPort);
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(subscribe_frames(device).size(), 1u) << "a second listener subscribed again";

  device.send(subscribed->from, unconfirmed_notification(id, 21.5f));
  auto events = events_->wait_for(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "cov-notification");
  EXPECT_EQ(without_timestamp(events[0].json),
            R"({"subscriber_process_identifier":)" + std::to_string(id) +
                R"(,"initiating_device_identifier":100,"monitored_object_type":"analogValue",)"
                R"("monitored_object_instance":1,"time_remaining":300,"values":[{"property_name":"presentValue",)"
                R"("value":{"Real":21.5},"raw_value":"21.5000"}],"timestamp":0})");

  // disconnect ends it: the port is free again within a second.
  EXPECT_EQ(call("disconnect"), "null");
  EXPECT_TRUE(telvane::testing::standard_port_freed());
}

TEST_F(CovCommands, AStopFollowedAtOnceByAStartLeavesOneListener) {
  need_namespace();
  if (IsSkipped()) return;
  FakeDevice device(device_behaviour);
  const auto id = listening_to(device);
  auto first = nth_subscribe(device, 1);
  ASSERT_TRUE(first);
  EXPECT_EQ(call("stop_cov_listener"), "null");
  EXPECT_EQ(call("start_cov_listener"), "null");
  auto second = nth_subscribe(device, 2);
  ASSERT_TRUE(second);
  std::this_thread::sleep_for(600ms);

  // Whatever port each got, only the second hears anything now.
  const auto before = events_->count();
  if (!(first->from == second->from)) device.send(first->from, unconfirmed_notification(id, 1.0f));
  device.send(second->from, unconfirmed_notification(id, 2.0f));
  auto events = events_->settled(before + 1);
  ASSERT_EQ(events.size(), before + 1);
  EXPECT_NE(events.back().json.find(R"({"Real":2})"), std::string::npos) << events.back().json;
  EXPECT_EQ(subscribe_frames(device).size(), 2u);
}

// A start sets the flag before it takes its number: a listener that looks in between must
// already see that it was ended.
TEST_F(CovCommands, AnEndedListenerStopsThoughAStartSetsTheFlagAgainAtOnce) {
  for (const char* ending : {"stop_cov_listener", "disconnect"}) {
    const auto hooks = telvane::cov::listener_hooks(*state_, host_, state_->cov_listener_generation->load());
    state_->cov_listener_running->store(true);
    ASSERT_TRUE(hooks.keep_running()) << ending;
    EXPECT_EQ(call(ending), "null");
    state_->cov_listener_running->store(true);
    EXPECT_FALSE(hooks.keep_running()) << ending;
  }
}

TEST_F(CovCommands, AnOldListenerSendsNothingToTheNextDevice) {
  need_namespace();
  if (IsSkipped()) return;
  FakeDevice first(device_behaviour);
  FakeDevice second(device_behaviour);
  listening_to(first);
  ASSERT_TRUE(nth_subscribe(first, 1));

  // Before the old listener's next pass: a new connection and a new listener, with an empty list.
  EXPECT_EQ(call("disconnect"), "null");
  ASSERT_EQ(connect(second), "null");
  ASSERT_EQ(call("start_cov_listener"), "null");
  std::this_thread::sleep_for(600ms);
  ASSERT_EQ(subscribe("analogValue", 1), "null");
  auto subscribed = nth_subscribe(second, 1);
  ASSERT_TRUE(subscribed);
  std::this_thread::sleep_for(600ms);

  auto frames = subscribe_frames(second);
  ASSERT_EQ(frames.size(), 1u) << "a cancellation or a second subscription reached the new device";
  auto q = bacnet::decode_subscribe_cov_request(frames[0].service_data());
  ASSERT_TRUE(q);
  EXPECT_FALSE(q->is_cancellation());
  EXPECT_EQ(subscribe_frames(first).size(), 1u);
}

}  // namespace
