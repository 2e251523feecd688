// The listener's own port, inside a network namespace the test makes: 0.0.0.0:47808, else an
// ephemeral port, and the warning when neither can be had.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include <bacnet/bvlc.hpp>
#include <bacnet/udp_socket.hpp>

#include "fake_device.hpp"
#include "listener_harness.hpp"
#include "netns.hpp"

namespace pq_bacnet::cov {
namespace {

using namespace std::chrono_literals;
using testing::FakeDevice;
using testing::ListenerHarness;

using testing::netns::isolation_failure;

// Every test here binds the standard port or rewrites the ephemeral range, so each one is skipped
// when isolation_failure reports a reason, and that reason goes into the skip message.
class CovListenerPort : public ::testing::Test {
 protected:
  void SetUp() override {
    if (isolation_failure()) GTEST_SKIP() << "no private network namespace: " << *isolation_failure();
  }
};

// The lifetime is 0 and notifications are unconfirmed. Only the id differs between the two
// listeners that use this.
CovSubscriptionInfo av1(std::uint32_t id) { return {id, "analogValue", 1, 0, false, true}; }

// Waits (bounded) until 0.0.0.0:47808 can be bound again.
bool standard_port_free(std::chrono::milliseconds limit) {
  // The bind is tried at least once, even with a zero limit, and then every 10 ms until the
  // deadline. Success shows only that the port was free at that moment.
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (bacnet::UdpSocket::bind_any_ipv4(bacnet::kBacnetIpPort)) return true;
    std::this_thread::sleep_for(10ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

TEST_F(CovListenerPort, TheStandardPortElseAnEphemeralOneAndFreedOnStop) {
  FakeDevice device(nullptr);
  ListenerHarness first;
  first.set_target(device.endpoint());
  first.set_wanted({av1(1)});
  first.start_bound();
  ASSERT_TRUE(device.wait_for_count(1));
  // The first listener takes 47808 as its own port.
  EXPECT_EQ(device.received()[0].from.port(), bacnet::kBacnetIpPort);

  ListenerHarness second;
  second.set_target(device.endpoint());
  second.set_wanted({av1(2)});
  second.start_bound();
  ASSERT_TRUE(device.wait_for_count(2));
  // 47808 is held by the first listener, so the second falls back to another port.
  EXPECT_NE(device.received()[1].from.port(), bacnet::kBacnetIpPort);

  EXPECT_TRUE(first.stop());
  // Stopping the first listener must release 47808 within a second.
  EXPECT_TRUE(standard_port_free(1s));
  EXPECT_TRUE(second.stop());
}

// Only inside our own namespace: its ephemeral range becomes the one port we hold.
class OnePortRange {
 public:
  // The first line of the range file is kept for the destructor. The destructor writes it back
  // when the object goes out of scope, which includes a skip or a failed assertion.
  OnePortRange() {
    std::ifstream in(kPath);
    std::getline(in, saved_);
    std::ofstream(kPath) << "47808 47808\n";
  }
  ~OnePortRange() { std::ofstream(kPath) << saved_ << "\n"; }
  bool applied() const {
    std::ifstream in(kPath);
    std::string now;
    std::getline(in, now);
    // The kernel reads the range back with a tab between the bounds, so the check compares against
    // that form rather than the space-separated text that was written.
    return now == "47808\t47808";
  }

 private:
  static constexpr const char* kPath = "/proc/sys/net/ipv4/ip_local_port_range";
  std::string saved_;
};

TEST_F(CovListenerPort, NoPortAtAllWarnsOnStandardErrorAndEnds) {
  OnePortRange range;
  if (!range.applied()) GTEST_SKIP() << "cannot narrow the ephemeral port range";
  // The only ephemeral port is now 47808, and holder is bound to it, so the listener can bind
  // neither the standard port nor a fallback.
  auto holder = bacnet::UdpSocket::bind_any_ipv4(bacnet::kBacnetIpPort);
  ASSERT_TRUE(holder) << holder.error();

  ListenerHarness app;
  ::testing::internal::CaptureStderr();
  app.start_bound();
  // stop is given two seconds. By then the listener must have ended on its own after the failed
  // bind, leaving exactly one warning line on standard error.
  const bool ended = app.stop(2s);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(app.bind_failed());
  EXPECT_EQ(err, "COV listener bind failed: Address already in use (os error 98)\n");
}

}  // namespace
}  // namespace pq_bacnet::cov
