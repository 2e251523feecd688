/*
 * Tests `browse_objects_blocking` against the fake `ObjectListDevice`, and a silent `FakeDevice`,
 * on loopback. The cases cover a single answer, a segmented answer and the element-by-element
 * fallback. They also cover its limits on count and time, a refusing abort and no answer at all.
 * The device counters show how many reads or segments actually went over the wire. The exact error
 * texts are part of what is checked.
 */
#include <gtest/gtest.h>

#include <bacnet/services/object_list.hpp>

#include "discovery/object_list.hpp"
#include "object_list_device.hpp"
#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {
namespace {

using testing::ObjectListDevice;
using Mode = ObjectListDevice::Mode;

// Builds the expected result: analog inputs 0..count-1 with no names. The Device entry of
// `device_and_inputs` does not appear in it.
std::vector<types::BacnetObjectInfo> inputs(std::uint32_t count) {
  std::vector<types::BacnetObjectInfo> out;
  for (std::uint32_t i = 0; i < count; ++i) out.push_back({"analogInput", i, std::nullopt});
  return out;
}

TEST(BrowseObjects, ThreeObjectsAndTheDevice) {
  // The `{8, 100}` entry is missing from the expected result, while the other three keep their
  // order.
  ObjectListDevice device(100, {{0, 1}, {8, 100}, {19, 4}, {12, 2}}, Mode::Whole);
  auto got = browse_objects_blocking(device.endpoint(), 100);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(*got,
            (std::vector<types::BacnetObjectInfo>{
                {"analogInput", 1, std::nullopt}, {"multiStateValue", 4, std::nullopt}, {"Loop", 2, std::nullopt}}));
}

TEST(BrowseObjects, RequestFrame) {
  // Pins the encoded request for instance 100 byte for byte.
  EXPECT_EQ(*bacnet::encode_object_list_request(100),
            (bacnet::Bytes{0x0C, 0x02, 0x00, 0x00, 0x64, 0x1E, 0x09, 0x4C, 0x1F}));
}

// Instance 196 puts the byte 0xC4 into the acknowledgement's header; nothing is made of it.
TEST(BrowseObjects, DeviceInstance196) {
  // `{8, 196}` is dropped but `{0, 196}` is kept as analogInput 196. The dropping is therefore
  // decided by type, not by instance number.
  ObjectListDevice device(196, {{8, 196}, {0, 196}, {3, 0}, {2, 7}}, Mode::Whole);
  auto got = browse_objects_blocking(device.endpoint(), 196);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(*got, (std::vector<types::BacnetObjectInfo>{{"analogInput", 196, std::nullopt},
                                                        {"binaryInput", 0, std::nullopt},
                                                        {"analogValue", 7, std::nullopt}}));
}

TEST(BrowseObjects, TwoThousandObjectsSegmented) {
  // 2000 entries make an ack larger than one 1400-byte segment, so the segmented path runs more
  // than once.
  ObjectListDevice device(5, testing::device_and_inputs(5, 2000), Mode::Segmented);
  auto got = browse_objects_blocking(device.endpoint(), 5);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_GT(device.segments_sent(), 1u);
  EXPECT_EQ(*got, inputs(2000));
}

TEST(BrowseObjects, TwoThousandObjectsElementByElement) {
  // Reasons 4 and 1 both lead to the element-by-element fallback. `OtherAbortIsAnError` shows that
  // reason 0 does not.
  for (std::uint8_t reason : {std::uint8_t{4}, std::uint8_t{1}}) {
    ObjectListDevice device(5, testing::device_and_inputs(5, 2000), Mode::Elements, {.abort_reason = reason});
    auto got = browse_objects_blocking(device.endpoint(), 5);
    ASSERT_TRUE(got) << got.error().display();
    EXPECT_EQ(device.element_reads(), 2002u);  // the count, then the Device and the 2,000 others
    EXPECT_EQ(*got, inputs(2000));
  }
}

TEST(BrowseObjects, ListCutShortIsAnError) {
  // The device stops answering after 10 of its 21 elements. The missing answer surfaces as a
  // timeout, not as a shorter list.
  ObjectListDevice device(5, testing::device_and_inputs(5, 20), Mode::Elements, {.silent_after = 10});
  auto got = browse_objects_blocking(device.endpoint(), 5);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().display(), "Read failed: Object list: Request timeout");
}

// A count no device has is refused at once with what the device said, not read for days.
TEST(BrowseObjects, ElementByElementRefusesAHugeCount) {
  // 4294967295 is above the 65535 limit, so only the count is read before the error.
  ObjectListDevice device(5, testing::device_and_inputs(5, 3), Mode::Elements, {.reported_count = 4294967295u});
  auto got = browse_objects_blocking(device.endpoint(), 5);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().display(),
            "Read failed: Object list: the device reports 4294967295 objects, more than the 65535 read one by one");
  EXPECT_EQ(device.element_reads(), 1u);  // the count alone
}

// The whole element-by-element read has one deadline, however many elements are left.
TEST(BrowseObjects, ElementByElementEndsAtItsTimeLimit) {
  // At 20 ms per element, 201 elements take about 4 s, far beyond the 500 ms limit given below.
  ObjectListDevice device(5, testing::device_and_inputs(5, 200), Mode::Elements,
                          {.element_delay = std::chrono::milliseconds(20)});
  const auto start = std::chrono::steady_clock::now();
  auto got =
      browse_objects_blocking(device.endpoint(), 5, {.max_count = 65535, .time = std::chrono::milliseconds(500)});
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(got);
  const std::string text = got.error().display();
  EXPECT_TRUE(text.starts_with("Read failed: Object list: not read element by element within 500 ms (at element "))
      << text;
  EXPECT_TRUE(text.ends_with(" of 201)")) << text;
  // About 25 reads fit in 500 ms at 20 ms each. Below 60 leaves room for scheduling delays.
  EXPECT_LT(device.element_reads(), 60u);
  EXPECT_LT(elapsed, std::chrono::seconds(3));  // 201 elements at 20 ms would take 4 s
}

TEST(BrowseObjects, OtherAbortIsAnError) {
  // Abort reason 0 is an error in itself: no element read follows.
  ObjectListDevice device(5, testing::device_and_inputs(5, 3), Mode::Elements, {.abort_reason = 0 /* other */});
  auto got = browse_objects_blocking(device.endpoint(), 5);
  ASSERT_FALSE(got);
  EXPECT_TRUE(got.error().display().starts_with("Read failed: Object list: BACnet Abort")) << got.error().display();
  EXPECT_EQ(device.element_reads(), 0u);
}

TEST(BrowseObjects, SilentDevice) {
  // A null handler answers nothing, and it still records what it received.
  testing::FakeDevice silent(nullptr);
  auto got = browse_objects_blocking(silent.endpoint(), 5);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().display(), "Read failed: Object list: Request timeout");
  const auto rx = silent.received();
  // Exactly one datagram arrived, so no request was resent before the timeout.
  ASSERT_EQ(rx.size(), 1u);
  // The tail of this datagram matches the `RequestFrame` bytes with instance 5 in place of 100.
  EXPECT_EQ(rx[0].datagram, (bacnet::Bytes{0x81, 0x0A, 0x00, 19, 0x01, 0x04, 0x02, 0x05, 1, 14, 0x0C, 0x02, 0x00, 0x00,
                                           0x05, 0x1E, 0x09, 0x4C, 0x1F}));
}

}  // namespace
}  // namespace pq_bacnet::discovery
