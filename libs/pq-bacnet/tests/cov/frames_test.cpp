// The SubscribeCOV frames octet by octet, their refusals and their two counters.
#include <gtest/gtest.h>

#include <bacnet/npdu.hpp>

#include "cov/frames.hpp"
#include "golden_frames.hpp"
#include "pq_bacnet/cov.hpp"

namespace pq_bacnet::cov {
namespace {

using bacnet::Bytes;

// The first argument, 10, shows up at octet 8, the octet the invoke-id counters fill in
// EachKindTakesItsOwnCounterAndWraps; a missing lifetime drops only that field, while a missing
// confirmed flag turns the frame into a cancellation.
TEST(CovFrames, TableOfFrames) {
  const struct {
    const char* what;
    std::uint32_t process;
    const char* type;
    std::uint32_t instance;
    std::optional<bool> confirmed;
    std::optional<std::uint32_t> lifetime;
    Bytes frame;
  } cases[] = {
      {"unconfirmed, 3600 s", 1, "analogInput", 0, false, 3600, {0x81, 0x0A, 0x00, 0x16, 0x01, 0x04, 0x02, 0x05,
                                                                 0x0A, 0x05, 0x09, 0x01, 0x1C, 0x00, 0x00, 0x00,
                                                                 0x00, 0x29, 0x00, 0x3A, 0x0E, 0x10}},
      {"confirmed", 1, "analogInput", 0, true, 3600, {0x81, 0x0A, 0x00, 0x16, 0x01, 0x04, 0x02, 0x05,
                                                      0x0A, 0x05, 0x09, 0x01, 0x1C, 0x00, 0x00, 0x00,
                                                      0x00, 0x29, 0x01, 0x3A, 0x0E, 0x10}},
      {"the abbreviation names the same type", 1, "ai", 0, false, 3600, {0x81, 0x0A, 0x00, 0x16, 0x01, 0x04, 0x02, 0x05,
                                                                         0x0A, 0x05, 0x09, 0x01, 0x1C, 0x00, 0x00, 0x00,
                                                                         0x00, 0x29, 0x00, 0x3A, 0x0E, 0x10}},
      // Without a lifetime it is still a subscription (tag 2 present), not a cancellation.
      {"no lifetime",
       1,
       "analogInput",
       0,
       false,
       std::nullopt,
       {0x81, 0x0A, 0x00, 0x13, 0x01, 0x04, 0x02, 0x05, 0x0A, 0x05, 0x09, 0x01, 0x1C, 0x00, 0x00, 0x00, 0x00, 0x29,
        0x00}},
      {"cancellation",
       1,
       "analogInput",
       0,
       std::nullopt,
       std::nullopt,
       {0x81, 0x0A, 0x00, 0x11, 0x01, 0x04, 0x02, 0x05, 0x0A, 0x05, 0x09, 0x01, 0x1C, 0x00, 0x00, 0x00, 0x00}},
      {"process 0 in one octet",
       0,
       "binaryValue",
       4194303,
       std::nullopt,
       std::nullopt,
       {0x81, 0x0A, 0x00, 0x11, 0x01, 0x04, 0x02, 0x05, 0x0A, 0x05, 0x09, 0x00, 0x1C, 0x01, 0x7F, 0xFF, 0xFF}},
      {"process 70000 in three octets, lifetime in four",
       70000,
       "trend_log",
       5,
       false,
       16777216,
       {0x81, 0x0A, 0x00, 0x1A, 0x01, 0x04, 0x02, 0x05, 0x0A, 0x05, 0x0B, 0x01, 0x11,
        0x70, 0x1C, 0x05, 0x00, 0x00, 0x05, 0x29, 0x00, 0x3C, 0x01, 0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    auto frame = build_cov_frame(10, c.process, c.type, c.instance, c.confirmed, c.lifetime);
    ASSERT_TRUE(frame) << c.what << ": " << frame.error().display();
    EXPECT_EQ(*frame, c.frame) << c.what;
  }
}

TEST(CovFrames, SameAsTheFramesTheDissectorReads) {
  // The codec's golden frames are checked against Wireshark's BACnet dissector.
  EXPECT_EQ(build_cov_frame(10, 1, "analogInput", 0, false, 3600),
            bacnet::testing::golden("subscribe_cov_unconfirmed").datagram);
  // The cancellation golden frame is built with 50 as the first argument.
  EXPECT_EQ(build_cov_frame(50, 1, "analogInput", 0, std::nullopt, std::nullopt),
            bacnet::testing::golden("subscribe_cov_cancel").datagram);
}

// Both builders check the type name and the instance (at most 4194303, so 4294967295 fails too)
// and give the same InvalidConfig text for subscribe and cancel.
TEST(CovFrames, RefusedBeforeAnythingIsBuilt) {
  const struct {
    const char* type;
    std::uint32_t instance;
    const char* text;
  } cases[] = {
      {"Analog Inputs", 0, "Invalid config: Unknown object type: Analog Inputs"},
      {"Custom(0300)", 1, "Invalid config: Unknown object type: Custom(0300)"},
      {"analogInput", 4194304, "Invalid config: Object instance 4194304 is out of range (at most 4194303)"},
      {"av", 4294967295, "Invalid config: Object instance 4294967295 is out of range (at most 4194303)"},
  };
  for (const auto& c : cases) {
    auto subscribe = build_subscribe_cov_frame(1, c.type, c.instance, false, 60);
    ASSERT_FALSE(subscribe) << c.type;
    EXPECT_EQ(subscribe.error().kind(), ProtocolError::Kind::InvalidConfig);
    EXPECT_EQ(subscribe.error().display(), c.text);
    auto cancel = build_cancel_cov_frame(1, c.type, c.instance);
    ASSERT_FALSE(cancel) << c.type;
    EXPECT_EQ(cancel.error().display(), c.text);
  }
}

// Each counter holds the next id and wraps past 255: subscribe gives 255, then 0; the refused
// frame takes 1, so the next is 2, while the cancel counter moves from 77 to 78 on its own.
TEST(CovFrames, EachKindTakesItsOwnCounterAndWraps) {
  COV_INVOKE_ID.store(255);
  UNSUB_INVOKE_ID.store(77);
  EXPECT_EQ(build_subscribe_cov_frame(1, "ai", 1, false, 0)->at(8), 255);
  EXPECT_EQ(build_cancel_cov_frame(1, "ai", 1)->at(8), 77);
  EXPECT_EQ(build_subscribe_cov_frame(1, "ai", 1, false, 0)->at(8), 0);
  // A refused frame has used up its invoke id all the same.
  EXPECT_FALSE(build_subscribe_cov_frame(1, "nope", 1, false, 0));
  EXPECT_EQ(build_subscribe_cov_frame(1, "ai", 1, false, 0)->at(8), 2);
  EXPECT_EQ(build_cancel_cov_frame(1, "ai", 1)->at(8), 78);
  // A lifetime of 0 is left out.
  EXPECT_EQ(build_subscribe_cov_frame(1, "ai", 1, true, 0)->size(), 19u);
}

TEST(CovFrames, NotificationAckRoutesBackThroughARouter) {
  // With no source network address, the ack matches the golden frame byte for byte.
  EXPECT_EQ(notification_ack_frame(7, std::nullopt), bacnet::testing::golden("simple_ack_cov_notification").datagram);
  // From network 5, MAC 0x21: the answer names it as its destination, hop count 255.
  EXPECT_EQ(notification_ack_frame(9, bacnet::NetworkAddress{5, {0x21}}),
            (Bytes{0x81, 0x0A, 0x00, 0x0E, 0x01, 0x20, 0x00, 0x05, 0x01, 0x21, 0xFF, 0x20, 0x09, 0x01}));
}

}  // namespace
}  // namespace pq_bacnet::cov
