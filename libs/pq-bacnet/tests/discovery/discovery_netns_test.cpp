// Discovery on a network of namespaces made by the test: the process runs in a namespace of its
// own, the devices in a peer namespace behind a veth pair.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/udp_socket.hpp>
#include <rt/runtime.hpp>

#include "discovery/who_is.hpp"
#include "iam_responder.hpp"
#include "netns.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/log.hpp"

namespace pq_bacnet::discovery {
namespace {

using namespace std::chrono_literals;
using testing::FakeIAm;
using testing::IAmFlood;
using testing::IAmResponder;
using testing::netns::PeerNamespace;

using testing::netns::isolation_failure;

// Every test in this fixture needs a private network namespace. When the platform cannot make one,
// the test is skipped rather than failed.
class DiscoveryNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (isolation_failure()) GTEST_SKIP() << "no private network namespace: " << *isolation_failure();
    // Four peer addresses are created; the tests use them through addr(0) to addr(3).
    auto ns = PeerNamespace::create(4);
    if (!ns) GTEST_SKIP() << "cannot create a peer namespace: " << ns.error();
    ns_.emplace(std::move(*ns));
  }
  std::optional<PeerNamespace> ns_;
};

// Gives the address of peer `i`, from which a fake device answers.
std::string addr(int i) { return PeerNamespace::peer_address(i); }

TEST_F(DiscoveryNetns, SeveralDevicesFirstHeardWins) {
  // An I-Am relayed by a BBMD (Forwarded-NPDU) is listed with the address of the device that sent
  // it; an I-Am with segmentation 4 is skipped.
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::Npdu{});
  // Dropping the plain I-Am's first six octets leaves just its APDU. That APDU is appended after
  // the freshly encoded NPDU and then wrapped as a Forwarded-NPDU from 10.250.0.9.
  auto inner = testing::i_am_datagram(50, 0);
  npdu.insert(npdu.end(), inner.begin() + 6, inner.end());
  const auto forwarded = *bacnet::encode_forwarded_npdu({{10, 250, 0, 9}, 47808}, npdu);
  auto seg4 = testing::i_am_datagram(51, 0);
  seg4[seg4.size() - 3] = 4;  // the segmentation Enumerated before the one-octet vendor id

  // Entries with a datagram send those bytes in place of their own instance and vendor. Entries
  // due at the same time go out in list order, so the order is devices 0, 4, 5 at 0 ms, then 20,
  // 10 and 30.
  IAmResponder devices(*ns_, {
                                 {addr(0), 10, 0, 0ms, {}},
                                 {addr(1), 20, 65000, 150ms, {}},
                                 {addr(2), 10, 2, 300ms, {}},  // same instance, later: dropped
                                 {addr(3), 30, 2, 450ms, {}},
                                 {addr(1), 0, 0, 0ms, forwarded},
                                 {addr(2), 0, 0, 0ms, seg4},
                             });
  ASSERT_EQ(devices.wait_ready(), "");
  auto got = discover_devices_blocking(1);
  ASSERT_TRUE(got) << got.error().display();
  // The result keeps the order in which devices were first heard. The seg4 frame and the second
  // instance 10 are missing, and the vendors show the names for 0, 65000 and 2.
  EXPECT_EQ(*got, (std::vector<types::BacnetDiscoveredDevice>{
                      {10, addr(0), 47808, "ASHRAE", {}, {}, {}},
                      {50, "10.250.0.9", 47808, "ASHRAE", {}, {}, {}},
                      {20, addr(1), 47808, "Unknown", {}, {}, {}},
                      {30, addr(3), 47808, "The Trane Company", {}, {}, {}},
                  }));
}

TEST_F(DiscoveryNetns, WhoIsGoesToDirectedAndLimitedBroadcast) {
  // The sink may be called while discovery runs, so the lambda locks before appending.
  std::vector<std::pair<log::Level, std::string>> records;
  std::mutex m;
  log::set_sink([&](log::Level l, std::string_view text) {
    std::lock_guard lock(m);
    records.emplace_back(l, std::string(text));
  });
  IAmResponder devices(*ns_, {});
  ASSERT_EQ(devices.wait_ready(), "");
  auto got = discover_devices_blocking(0);  // still sends to every target, reads nothing
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
  // Bounded wait for both copies to arrive.
  for (int i = 0; i < 100 && devices.who_is_seen().size() < 2; ++i) std::this_thread::sleep_for(10ms);
  // The sink is cleared before `records` is read, so no later log line can change it mid-check.
  log::set_sink(nullptr);
  const auto seen = devices.who_is_seen();
  ASSERT_EQ(seen.size(), 2u);
  // The directed broadcast of the peer subnet is sent before the limited broadcast; the captured
  // log order below matches.
  EXPECT_EQ(seen[0].to, PeerNamespace::kBroadcast);
  EXPECT_EQ(seen[1].to, "255.255.255.255");
  for (const auto& s : seen) EXPECT_EQ(s.datagram, who_is_datagram());
  ASSERT_GE(records.size(), 2u);
  EXPECT_EQ(records[0].second, "BACnet discovery socket bound to Some(0.0.0.0:47808)");
  EXPECT_EQ(records[1].second, "BACnet Who-Is targets: [10.250.0.255, 255.255.255.255]");
}

// A device that answers at 0 ms is still not read when the window is zero.
TEST_F(DiscoveryNetns, TimeoutZeroReadsNothing) {
  IAmResponder devices(*ns_, {{addr(0), 10, 0, 0ms, {}}});
  ASSERT_EQ(devices.wait_ready(), "");
  auto got = discover_devices_blocking(0);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

TEST_F(DiscoveryNetns, ListensForWholeSeconds) {
  for (std::uint64_t secs : {std::uint64_t{1}, std::uint64_t{3}}) {
    // Each pass gets a new responder, because a responder answers only the first Who-Is it sees.
    IAmResponder devices(*ns_, {{addr(0), 10, 0, 0ms, {}}, {addr(1), 11, 0, 1600ms, {}}});
    ASSERT_EQ(devices.wait_ready(), "");
    const auto start = std::chrono::steady_clock::now();
    auto got = discover_devices_blocking(secs);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(got);
    // The call lasts at least the whole window, even after every scheduled answer has arrived.
    EXPECT_GE(took, std::chrono::seconds(secs));
    // An answer 1.6 s after the Who-Is is heard within 3 seconds, not within 1.
    EXPECT_EQ(got->size(), secs == 1 ? 1u : 2u) << secs;
  }
}

TEST_F(DiscoveryNetns, PortTakenFallsBackToEphemeral) {
  // Holding 47808 in this namespace forces discovery onto another port, yet the answer still
  // arrives.
  auto holder = bacnet::UdpSocket::bind_any_ipv4(47808);
  ASSERT_TRUE(holder) << holder.error();
  IAmResponder devices(*ns_, {{addr(0), 10, 0, 0ms, {}}});
  ASSERT_EQ(devices.wait_ready(), "");
  auto got = discover_devices_blocking(1);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 1u);  // the device answers the Who-Is's sender port
  EXPECT_EQ((*got)[0].device_instance, 10u);
}

TEST_F(DiscoveryNetns, FloodKeepsTenThousandDevicesAndTheWindow) {
  // 15000 distinct instances arrive, more than the collector's cap of 10000.
  IAmFlood flood(*ns_, 15'000);
  // Waiting for the first datagram ensures the flood is already running when the window opens.
  ASSERT_TRUE(flood.wait_started());
  ::testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  auto got = discover_devices_blocking(2);
  const auto took = std::chrono::steady_clock::now() - start;
  const auto said = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(got) << got.error().display();
  ASSERT_EQ(got->size(), 10'000u);
  std::set<std::uint32_t> instances;
  for (const auto& d : *got) instances.insert(d.device_instance);
  // Checking distinct instances as well as the count shows that no duplicate filled a slot.
  EXPECT_EQ(instances.size(), 10'000u);
  EXPECT_EQ(said, "BACnet discovery keeps at most 10000 devices; further I-Am answers are dropped\n");
  EXPECT_LT(took, 4s) << "the window is 2 s";  // loose: a flood must not stretch the call
}

TEST_F(DiscoveryNetns, AsynchronousOnTheRuntime) {
  IAmResponder devices(*ns_, {{addr(0), 10, 0, 0ms, {}}});
  ASSERT_EQ(devices.wait_ready(), "");
  // The 10 s bound on the future turns a runtime that never completes into a test failure rather
  // than a hang.
  rt::Runtime runtime(1, 1);
  std::promise<Outcome<std::vector<types::BacnetDiscoveredDevice>>> done;
  auto fut = done.get_future();
  runtime.spawn(discover_devices(runtime, 1),
                [&done](std::exception_ptr, auto result) { done.set_value(std::move(result)); });
  ASSERT_EQ(fut.wait_for(10s), std::future_status::ready);
  auto got = fut.get();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 1u);
}

}  // namespace
}  // namespace pq_bacnet::discovery
