// Where the simulated device's answers may go, for a host with a loopback and one interface
// 10.250.0.1/24. A request whose origin is not its source is a forwarded one.
#include <gtest/gtest.h>

#include "device/reply_target.hpp"

namespace pq_bacnet::device {
namespace {

constexpr std::uint16_t kOwnPort = 47808;
int g_lookups = 0;

HostAddresses test_host() {
  ++g_lookups;
  return {{0x7F000001, 0x0AFA0001}, {0x0AFA00FF}, {{0x7F000000, 0xFF000000}, {0x0AFA0000, 0xFFFFFF00}}};
}

bacnet::Endpoint at(std::string_view text) { return *bacnet::Endpoint::parse(text); }

TEST(ReplyTarget, WhereAnAnswerMayGo) {
  const struct {
    std::string to, from;
    bool allowed;
    bool looked_up;  // the host's addresses are asked only where they can matter
  } cases[] = {
      {"10.250.0.2:50000", "10.250.0.2:50000", true, true},
      {"127.0.0.1:50000", "127.0.0.1:50000", true, false},
      {"10.250.0.2:47808", "10.250.0.2:47808", true, true},  // another device at the standard port
      {"10.250.0.3:47808", "10.250.0.2:47808", true, true},  // a Who-Is forwarded from a third host
      {"10.251.0.3:47808", "10.250.0.2:47808", true, true},  // from another network, by a BBMD here
      {"10.252.0.7:47808", "10.250.0.1:50000", true, true},  // by a BBMD on this host
      {"10.252.0.7:47808", "127.0.0.1:50000", true, true},
      {"10.251.0.9:47808", "10.251.0.9:47808", true, true},   // a plain request from another network
      {"10.250.0.3:47808", "10.251.0.2:47808", false, true},  // forwarded by a host on no subnet of this one
      {"10.250.0.2:47808", "10.251.0.2:47808", false, true},
      {"10.250.0.1:47809", "10.250.0.2:47808", false, true},  // this host, not the device, for another host
      {"10.250.0.1:5353", "10.251.0.2:47808", false, true},
      {"10.250.0.1:47809", "10.250.0.1:50000", true, true},  // this host, asked from this host
      {"10.250.0.1:47809", "127.0.0.1:50000", true, true},
      {"10.250.0.1:50000", "10.250.0.1:50000", true, true},  // a plain request from this host
      {"127.0.0.9:47809", "127.0.0.1:40000", true, false},   // loopback, asked over loopback
      {"127.0.0.9:47809", "10.250.0.2:47808", false, false},
      {"127.0.0.1:47808", "127.0.0.1:40000", false, false},  // the device itself
      {"127.0.0.1:47808", "127.0.0.1:47808", false, false},
      {"10.250.0.1:47808", "10.250.0.2:47808", false, true},
      {"10.250.0.1:47808", "10.250.0.1:47808", false, true},
      {"10.250.0.255:47808", "10.250.0.2:47808", false, true},
      {"10.250.0.255:50000", "10.250.0.255:50000", false, true},  // a plain request from a forged source
      {"255.255.255.255:47808", "10.250.0.2:47808", false, false},
      {"224.0.0.1:47808", "10.250.0.2:47808", false, false},
      {"239.255.255.250:1900", "10.250.0.2:47808", false, false},
      {"0.0.0.0:47808", "10.250.0.2:47808", false, false},
      {"10.250.0.3:0", "10.250.0.2:47808", false, false},
  };
  const auto now = std::chrono::steady_clock::now();
  for (const auto& c : cases) {
    HostAddressCache host(test_host);
    g_lookups = 0;
    EXPECT_EQ(may_answer(at(c.to), at(c.from), kOwnPort, host, now), c.allowed) << c.to << " from " << c.from;
    EXPECT_EQ(g_lookups, c.looked_up ? 1 : 0) << c.to << " from " << c.from;
  }
}

// The interface list is read again only once a second has passed since the last reading.
TEST(ReplyTarget, TheHostsAddressesAreReadAtMostOnceASecond) {
  HostAddressCache host(test_host);
  const auto start = std::chrono::steady_clock::now();
  const auto peer = at("10.250.0.2:47808");
  g_lookups = 0;
  for (const auto after : {0, 1, 999})
    EXPECT_TRUE(may_answer(peer, peer, kOwnPort, host, start + std::chrono::milliseconds(after)));
  EXPECT_EQ(g_lookups, 1);
  EXPECT_FALSE(may_answer(at("10.250.0.1:47808"), peer, kOwnPort, host, start + std::chrono::milliseconds(1000)));
  EXPECT_EQ(g_lookups, 2);
}

// The real lookup holds at least the loopback address, which has no broadcast.
TEST(ReplyTarget, TheHostsOwnAddresses) {
  const HostAddresses host = host_addresses();
  EXPECT_NE(std::find(host.own.begin(), host.own.end(), 0x7F000001u), host.own.end());
  EXPECT_EQ(std::find(host.broadcast.begin(), host.broadcast.end(), 0x7F000001u), host.broadcast.end());
}

}  // namespace
}  // namespace pq_bacnet::device
