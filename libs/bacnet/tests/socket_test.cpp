// Socket addresses and the UDP socket, on loopback only.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <cerrno>

#include <algorithm>
#include <array>
#include <fstream>

#include "bacnet/bvlc.hpp"
#include "bacnet/endpoint.hpp"
#include "bacnet/udp_socket.hpp"

namespace bacnet {
namespace {

using namespace std::chrono_literals;

// Only numeric hosts are accepted, and IPv6 addresses must be in brackets before the port.
TEST(Endpoint, ParsesNumericAddressesOnly) {
  auto v4 = Endpoint::parse("127.0.0.1:47808");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->to_string(), "127.0.0.1:47808");
  EXPECT_EQ(v4->address_text(), "127.0.0.1");
  EXPECT_EQ(v4->port(), 47808);
  auto v6 = Endpoint::parse("[::1]:5");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->to_string(), "[::1]:5");
  EXPECT_EQ(v6->address_text(), "::1");
  // These cover a host name, a missing or empty port, a port above 65535, an extra colon, IPv6
  // without brackets, a short IPv4 and a signed port.
  for (const char* bad : {"localhost:47808", "127.0.0.1", "127.0.0.1:65536", "127.0.0.1:", "127.0.0.1:47808:1", "::1:5",
                          "[::1]5", "1.2.3:4", "", "127.0.0.1:+80", "127.0.0.1:-1"}) {
    auto r = Endpoint::parse(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "invalid socket address syntax");
  }
  EXPECT_EQ(*Endpoint::parse("127.0.0.1:1"), Endpoint::ipv4(0x7F000001, 1));
  EXPECT_EQ(*Endpoint::parse("192.0.2.9:47809"), Endpoint::ipv4(std::array<std::uint8_t, 4>{192, 0, 2, 9}, 47809));
  EXPECT_FALSE(*Endpoint::parse("127.0.0.1:1") == *Endpoint::parse("127.0.0.1:2"));
  // A default Endpoint prints as a question mark.
  EXPECT_EQ(Endpoint{}.to_string(), "?");
}

// Each receive returns either an error or an optional datagram that is empty on timeout. This
// tries up to 20 times and returns nothing on an error or after 20 empty results.
std::optional<Bytes> receive_one(UdpSocket& socket) {
  std::array<std::uint8_t, 1500> buf{};
  for (int i = 0; i < 20; ++i) {
    auto r = socket.receive(buf);
    if (!r) return std::nullopt;
    if (*r) return Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>((*r)->size));
  }
  return std::nullopt;
}

TEST(UdpSocket, SendsDatagramsOnLoopback) {
  // Port 0 lets the kernel choose a free port.
  auto peer = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(peer) << peer.error();
  // No timeout is set at first, and a negative one is stored as zero.
  EXPECT_FALSE(peer->receive_timeout());
  ASSERT_TRUE(peer->set_receive_timeout(-5ms));
  EXPECT_EQ(peer->receive_timeout(), 0ms);
  ASSERT_TRUE(peer->set_receive_timeout(100ms));
  EXPECT_EQ(peer->receive_timeout(), 100ms);
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(socket) << socket.error();
  ASSERT_TRUE(socket->set_broadcast(true));
  const Endpoint to = peer->local_endpoint();

  // A registration with time-to-live 300, sent as 01 2C in the last two octets.
  ASSERT_TRUE(socket->send_to(to, encode_register_foreign_device(300)));
  std::array<std::uint8_t, 1500> buf{};
  std::optional<Received> got;
  for (int i = 0; i < 20 && !got; ++i) {
    auto r = peer->receive(buf);
    ASSERT_TRUE(r) << r.error();
    got = *r;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size)),
            (Bytes{0x81, 0x05, 0x00, 0x06, 0x01, 0x2C}));
  // The sender address seen by the peer is the sending socket's own endpoint.
  EXPECT_EQ(got->from, socket->local_endpoint());

  const Bytes npdu = {0x01, 0x00, 0x10, 0x08};
  ASSERT_TRUE(socket->send_to(to, *encode_bvlc(BvlcFunction::OriginalUnicastNpdu, npdu)));
  // 0A marks an original unicast, with a length of 8 octets in all.
  EXPECT_EQ(receive_one(*peer), (Bytes{0x81, 0x0A, 0x00, 0x08, 0x01, 0x00, 0x10, 0x08}));
}

TEST(UdpSocket, ReceiveTimesOut) {
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(socket);
  // A zero timeout also returns with no datagram instead of blocking.
  for (auto timeout : {100ms, 0ms}) {
    ASSERT_TRUE(socket->set_receive_timeout(timeout));
    std::array<std::uint8_t, 16> buf{};
    auto r = socket->receive(buf);
    ASSERT_TRUE(r) << r.error();
    EXPECT_FALSE(r->has_value()) << timeout.count();
  }
}

// A datagram longer than the buffer is dropped whole, even when the part that fits reads as a
// frame of its own (BVLC length 1,500); the next datagram is then taken as usual.
TEST(UdpSocket, DatagramLongerThanTheBufferIsDroppedWhole) {
  auto peer = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(peer && socket);
  ASSERT_TRUE(peer->set_receive_timeout(2000ms));
  const Bytes marker = {0x81, 0x0A, 0x00, 0x04};
  // Sizes are exactly the buffer, one octet over, and the largest UDP payload over IPv4.
  for (const std::size_t size : {std::size_t{1500}, std::size_t{1501}, std::size_t{65507}}) {
    Bytes datagram(size, 0x00);
    datagram[0] = 0x81;
    datagram[1] = 0x0A;
    datagram[2] = 1500 >> 8;
    datagram[3] = 1500 & 0xFF;
    ASSERT_TRUE(socket->send_to(peer->local_endpoint(), datagram)) << size;
    ASSERT_TRUE(socket->send_to(peer->local_endpoint(), marker));
    std::array<std::uint8_t, 1500> buf{};
    auto first = peer->receive(buf);
    ASSERT_TRUE(first) << first.error();
    if (size <= buf.size()) {
      ASSERT_TRUE(first->has_value()) << size;
      EXPECT_EQ((*first)->size, size);
      EXPECT_EQ(receive_one(*peer), marker);
    } else {
      // A datagram too long for the buffer is reported as nothing received.
      EXPECT_FALSE(first->has_value()) << size << " octets taken as " << (*first)->size;
      // The marker that follows still arrives intact.
      auto next = peer->receive(buf);
      ASSERT_TRUE(next && *next) << size;
      EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>((*next)->size)), marker) << size;
    }
  }
}

// The kernel grants up to its limit (and doubles that for its bookkeeping), beyond it with
// CAP_NET_ADMIN; either way more than its default.
TEST(UdpSocket, ReceiveBufferGrowsForBursts) {
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(socket);
  // Reads back the receive buffer size the kernel actually applied.
  const auto granted = [&] {
    int size = 0;
    socklen_t len = sizeof size;
    EXPECT_EQ(::getsockopt(socket->native_handle(), SOL_SOCKET, SO_RCVBUF, &size, &len), 0);
    return static_cast<std::size_t>(size);
  };
  const auto before = granted();
  std::size_t limit = 0;
  // If the file cannot be read, the limit stays 0 and the last check is trivially met.
  std::ifstream("/proc/sys/net/core/rmem_max") >> limit;
  ASSERT_TRUE(socket->set_receive_buffer(kBurstReceiveBufferSize));
  EXPECT_GT(granted(), before);
  EXPECT_GE(granted(), std::min(kBurstReceiveBufferSize, limit));
}

TEST(UdpSocket, FailuresAreSystemTexts) {
  auto first = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(first);
  // Binding the endpoint already in use fails with EADDRINUSE, whose text and number both appear
  // in the message.
  auto second = UdpSocket::bind(first->local_endpoint());
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
  EXPECT_NE(second.error().find("(os error " + std::to_string(EADDRINUSE) + ")"), std::string::npos) << second.error();
}

TEST(UdpSocket, TakenPortFallsBackToAnEphemeralOne) {
  auto holder = UdpSocket::bind_any_ipv4(0);
  ASSERT_TRUE(holder);
  const auto taken = holder->local_port();
  // The port is held by the first socket, so a different, nonzero port is expected.
  auto fallback = UdpSocket::bind_any_ipv4_or_ephemeral(taken);
  ASSERT_TRUE(fallback) << fallback.error();
  EXPECT_NE(fallback->local_port(), taken);
  EXPECT_NE(fallback->local_port(), 0);
}

TEST(UdpSocket, MovesOwnershipOfTheSocket) {
  auto socket = UdpSocket::bind(Endpoint::ipv4(0x7F000001, 0));
  ASSERT_TRUE(socket);
  const int fd = socket->native_handle();
  UdpSocket moved = std::move(*socket);
  EXPECT_EQ(moved.native_handle(), fd);
  // The moved-from socket gives up its descriptor and reports -1.
  EXPECT_EQ(socket->native_handle(), -1);
}

}  // namespace
}  // namespace bacnet
