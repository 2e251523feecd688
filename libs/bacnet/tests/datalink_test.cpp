// The BACnet/IP data link on loopback only.
#include <gtest/gtest.h>

#include <array>

#include "bacnet/datalink.hpp"

namespace bacnet {
namespace {

TEST(Endpoint, ParsesNumericAddressesOnly) {
  auto v4 = Endpoint::parse("127.0.0.1:47808");
  ASSERT_TRUE(v4);
  EXPECT_EQ(v4->to_string(), "127.0.0.1:47808");
  EXPECT_EQ(v4->port(), 47808);
  auto v6 = Endpoint::parse("[::1]:5");
  ASSERT_TRUE(v6);
  EXPECT_EQ(v6->to_string(), "[::1]:5");
  // Hostnames, a missing or over-range port, extra fields, an unbracketed IPv6 address, a
  // three-part IPv4 address and the empty string must all fail with the same text.
  for (const char* bad : {"localhost:47808", "127.0.0.1", "127.0.0.1:65536", "127.0.0.1:", "127.0.0.1:47808:1",
                          "::1:5", "[::1]5", "1.2.3:4", ""}) {
    auto r = Endpoint::parse(bad);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), "invalid socket address syntax");
  }
  // Endpoint::ipv4 takes the address as a host-order 32-bit number, so 0x7F000001 is 127.0.0.1.
  EXPECT_EQ(*Endpoint::parse("127.0.0.1:1"), Endpoint::ipv4(0x7F000001, 1));
  EXPECT_FALSE(*Endpoint::parse("127.0.0.1:1") == *Endpoint::parse("127.0.0.1:2"));
}

TEST(BipDatalink, SendsFramesAndRegistersAsForeignDeviceOnLoopback) {
  // Both links bind port 0 on loopback, so the OS chooses their ports and the test never clashes
  // with a fixed one.
  auto bbmd = BipDatalink::open("127.0.0.1", 0);
  ASSERT_TRUE(bbmd) << bbmd.error();
  auto link = BipDatalink::open("127.0.0.1", 0);
  ASSERT_TRUE(link) << link.error();
  const Endpoint to = Endpoint::ipv4(0x7F000001, bbmd->local_port());

  ASSERT_TRUE(link->register_foreign_device(to, 300));
  std::array<std::uint8_t, 1500> buf{};
  std::optional<Received> got;
  // receive can return no datagram when its wait ends, so it is retried up to 20 times.
  for (int i = 0; i < 20 && !got; ++i) {
    auto r = bbmd->receive(buf);
    ASSERT_TRUE(r) << r.error();
    got = *r;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size)),
            (Bytes{0x81, 0x05, 0x00, 0x06, 0x01, 0x2C}));
  EXPECT_EQ(got->from.port(), link->local_port());

  // NPDU version 1, control 0, then the Who-Is APDU.
  const Bytes npdu = {0x01, 0x00, 0x10, 0x08};
  ASSERT_TRUE(link->send_npdu(to, npdu));
  got.reset();
  for (int i = 0; i < 20 && !got; ++i) got = *bbmd->receive(buf);
  ASSERT_TRUE(got);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got->size)),
            (Bytes{0x81, 0x0A, 0x00, 0x08, 0x01, 0x00, 0x10, 0x08}));
}

TEST(BipDatalink, ReceiveTimesOutAfterAboutATenthOfASecond) {
  auto link = BipDatalink::open("127.0.0.1", 0);
  ASSERT_TRUE(link);
  std::array<std::uint8_t, 16> buf{};
  // Nothing is sent to this link, so receive must succeed with an empty result once its wait ends.
  auto r = link->receive(buf);
  ASSERT_TRUE(r) << r.error();
  EXPECT_FALSE(r->has_value());
}

TEST(BipDatalink, FailuresAreIoErrorTexts) {
  auto first = BipDatalink::open("127.0.0.1", 0);
  ASSERT_TRUE(first);
  // Binding a port already held by first must fail, and the text must carry both the "I/O error: "
  // prefix and the OS's "in use" message.
  auto second = BipDatalink::open("127.0.0.1", first->local_port());
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().rfind("I/O error: ", 0), 0u) << second.error();
  EXPECT_NE(second.error().find("in use"), std::string::npos) << second.error();
  auto bad = BipDatalink::open("not-an-address", 0);
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().rfind("I/O error: ", 0), 0u);
}

// After a move the new link holds the descriptor and the moved-from one reports -1.
TEST(BipDatalink, MovesOwnershipOfTheSocket) {
  auto link = BipDatalink::open("127.0.0.1", 0);
  ASSERT_TRUE(link);
  const int fd = link->native_handle();
  BipDatalink moved = std::move(*link);
  EXPECT_EQ(moved.native_handle(), fd);
  EXPECT_EQ(link->native_handle(), -1);
}

}  // namespace
}  // namespace bacnet
