// The simulated device on a network of namespaces made by the test: the device in the test's own
// namespace (10.250.0.1/24), a BBMD at 10.250.0.2, a third host at 10.250.0.3 and a host on
// another network, 10.251.0.2, in a peer namespace. Forwarded-NPDUs from the BBMD name the
// third host, the device's loopback, its own address and a multicast group as their origin;
// the host on another network forwards too.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>
#include <future>
#include <optional>

#include <bacnet/bvlc.hpp>
#include <bacnet/udp_socket.hpp>

#include "netns.hpp"
#include "pq_bacnet/device.hpp"
#include "sim_frames.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;
using namespace testing;
namespace netns = pq_bacnet::testing::netns;
using pq_bacnet::testing::netns::isolation_failure;
using pq_bacnet::testing::netns::PeerNamespace;

constexpr const char* kOffSubnet = "10.251.0.2";

class SimDeviceNetns : public ::testing::Test {
 protected:
  void SetUp() override {
    if (isolation_failure()) GTEST_SKIP() << "no private network namespace: " << *isolation_failure();
    auto ns = PeerNamespace::create(2);
    if (!ns) GTEST_SKIP() << "cannot create a peer namespace: " << ns.error();
    ns_.emplace(std::move(*ns));
    // Reached through the default route; on no subnet of the device's host.
    const auto added =
        netns::run({"ip", "-n", ns_->name(), "addr", "add", std::string(kOffSubnet) + "/24", "dev", "tvB"});
    ASSERT_EQ(added.status, 0) << added.output;
  }
  std::optional<PeerNamespace> ns_;
};

std::uint32_t ipv4(const char* text) {
  in_addr a{};
  ::inet_pton(AF_INET, text, &a);
  return ntohl(a.s_addr);
}

bacnet::UdpSocket bound(const bacnet::Endpoint& at) {
  auto s = bacnet::UdpSocket::bind(at);
  EXPECT_TRUE(s) << at.to_string() << ": " << s.error();
  return std::move(*s);
}

// The next datagram within `wait`, as hex text; "" when none came.
std::string next(bacnet::UdpSocket& socket, std::chrono::milliseconds wait) {
  (void)socket.set_receive_timeout(wait);
  std::array<std::uint8_t, 1500> buffer{};
  auto got = socket.receive(buffer);
  if (!got || !*got) return "";
  return hex_of(bacnet::ByteSpan(buffer.data(), (*got)->size));
}

bacnet::Bytes forwarded(std::array<std::uint8_t, 4> origin, std::uint16_t port, const bacnet::Bytes& datagram) {
  return *bacnet::encode_forwarded_npdu({origin, port}, bacnet::ByteSpan(datagram).subspan(4));
}

constexpr std::array<std::uint8_t, 4> kThirdHost{10, 250, 0, 3}, kGroup{239, 255, 0, 1}, kLoopback{127, 0, 0, 1};
constexpr std::uint16_t kGroupPort = 47809;

TEST_F(SimDeviceNetns, ForwardedRequestsReachOnlyAWhoIsOrigin) {
  auto device = start(100, 0, 0, sample_points(), nullptr, nullptr);
  ASSERT_TRUE(device) << device.error();
  const auto device_at = bacnet::Endpoint::ipv4(ipv4(PeerNamespace::kOwnAddress), device->port());

  // The peer's sockets are made on a thread that has entered its namespace.
  struct Peer {
    bacnet::UdpSocket bbmd, third, group, far;
  };
  auto made = std::async(std::launch::async, [&]() -> std::optional<Peer> {
    if (auto entered = ns_->enter_on_this_thread(); !entered) {
      ADD_FAILURE() << entered.error();
      return std::nullopt;
    }
    Peer p{bound(bacnet::Endpoint::ipv4(ipv4("10.250.0.2"), bacnet::kBacnetIpPort)),
           bound(bacnet::Endpoint::ipv4(ipv4("10.250.0.3"), bacnet::kBacnetIpPort)),
           bound(bacnet::Endpoint::ipv4(INADDR_ANY, kGroupPort)),
           bound(bacnet::Endpoint::ipv4(ipv4(kOffSubnet), bacnet::kBacnetIpPort))};
    ip_mreq join{};
    join.imr_multiaddr.s_addr = htonl(ipv4("239.255.0.1"));
    join.imr_interface.s_addr = htonl(ipv4("10.250.0.3"));
    EXPECT_EQ(::setsockopt(p.group.native_handle(), IPPROTO_IP, IP_ADD_MEMBERSHIP, &join, sizeof join), 0);
    return p;
  });
  auto peer = made.get();
  ASSERT_TRUE(peer);
  auto service = bound(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, 0));  // on the device's own loopback
  auto everywhere = bound(bacnet::Endpoint::ipv4(INADDR_ANY, 0));    // a service on all of its addresses
  const std::array<std::uint8_t, 4> own_address{10, 250, 0, 1};

  // The group, the loopback service and the service on all addresses can be reached from the
  // device's namespace at all, and the host on another network can reach the device.
  auto probe = bound(bacnet::Endpoint::ipv4(INADDR_ANY, 0));
  ASSERT_TRUE(probe.send_to(bacnet::Endpoint::ipv4(kGroup, kGroupPort), bacnet::Bytes{1}));
  ASSERT_TRUE(probe.send_to(bacnet::Endpoint::ipv4(kLoopback, service.local_port()), bacnet::Bytes{2}));
  ASSERT_TRUE(probe.send_to(bacnet::Endpoint::ipv4(own_address, everywhere.local_port()), bacnet::Bytes{3}));
  ASSERT_EQ(next(peer->group, 2s), "01");
  ASSERT_EQ(next(service, 2s), "02");
  ASSERT_EQ(next(everywhere, 2s), "03");
  ASSERT_TRUE(peer->far.send_to(device_at, read_property_datagram(3, {0, 1}, 85)));
  ASSERT_TRUE(next(peer->far, 2s).starts_with("81 0A 00 17 01 00 30 03 0C"));

  const auto read_all =
      confirmed_datagram(4, bacnet::confirmed_service::read_property_multiple, bytes_of("0C 02 00 00 64 1E 09 08 1F"));
  const bacnet::Bytes aimed[] = {
      forwarded(kThirdHost, bacnet::kBacnetIpPort, read_all),
      forwarded(kThirdHost, bacnet::kBacnetIpPort, read_property_datagram(5, {0, 1}, 85)),
      forwarded(kLoopback, service.local_port(), who_is_datagram()),
      forwarded(kLoopback, service.local_port(), read_all),
      forwarded(kGroup, kGroupPort, who_is_datagram()),
      forwarded(kGroup, kGroupPort, read_all),
  };
  for (const auto& d : aimed) ASSERT_TRUE(peer->bbmd.send_to(device_at, d));
  // This host's own address at another port is no origin a BBMD forwards from.
  ASSERT_TRUE(peer->bbmd.send_to(device_at, forwarded(own_address, everywhere.local_port(), who_is_datagram())));
  // A host on another network is no BBMD of the device's: not even a Who-Is of its counts.
  for (const auto& [origin, port] :
       {std::pair(kThirdHost, bacnet::kBacnetIpPort), std::pair(own_address, everywhere.local_port())})
    ASSERT_TRUE(peer->far.send_to(device_at, forwarded(origin, port, who_is_datagram())));
  // Answered in order: once the third host has the I-Am of this Who-Is, every datagram before it
  // has been handled.
  ASSERT_TRUE(peer->bbmd.send_to(device_at, forwarded(kThirdHost, bacnet::kBacnetIpPort, who_is_datagram())));
  EXPECT_EQ(next(peer->third, 2s), "81 0A 00 14 01 00 10 00 C4 02 00 00 64 22 01 E0 91 03 21 00");
  EXPECT_EQ(next(peer->third, 200ms), "");
  EXPECT_EQ(next(service, 200ms), "");
  EXPECT_EQ(next(peer->group, 200ms), "");
  EXPECT_EQ(next(everywhere, 200ms), "");
  EXPECT_EQ(next(peer->far, 200ms), "");

  // A plain request from the BBMD's own address is answered there, and one from this host too.
  ASSERT_TRUE(peer->bbmd.send_to(device_at, read_property_datagram(6, {0, 1}, 85)));
  EXPECT_TRUE(next(peer->bbmd, 2s).starts_with("81 0A 00 17 01 00 30 06 0C"));
  ASSERT_TRUE(everywhere.send_to(device_at, read_property_datagram(7, {0, 1}, 85)));
  EXPECT_TRUE(next(everywhere, 2s).starts_with("81 0A 00 17 01 00 30 07 0C"));
}

}  // namespace
}  // namespace pq_bacnet::device
