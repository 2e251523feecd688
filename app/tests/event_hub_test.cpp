// The event hub's per-stream queue cap: a stream whose reader stalls is closed and its queue
// dropped, while a stream that reads keeps every event.
#include <gtest/gtest.h>

#include <string>

#include "headless/event_hub.hpp"

using namespace std::chrono_literals;
using telvane::headless::EventHub;
using telvane::headless::kMaxQueuedBytes;
using telvane::headless::kMaxQueuedEvents;

namespace {

// The message of an event "e" whose payload is a string of x: `size` bytes in all.
constexpr std::string_view kHead = "event: e\ndata: \"", kTail = "\"\n\n";
std::string text_for(std::size_t size) { return std::string(size - kHead.size() - kTail.size(), 'x'); }
std::string message_of(std::size_t size) { return std::string(kHead) + text_for(size) + std::string(kTail); }

}  // namespace

TEST(EventHub, ClosesAStalledStreamAtTheCapAndKeepsTheReadingOne) {
  struct Case {
    const char* name;
    std::size_t message_bytes;
    std::size_t fit;  // messages a stalled stream holds before the next one closes it
  };
  const Case cases[] = {
      {"small events, by count", 64, kMaxQueuedEvents},
      {"large events, by bytes", kMaxQueuedBytes / 4, 4},
      {"one event above the byte cap", kMaxQueuedBytes + 1, 1},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    EventHub hub;
    auto stalled = hub.open(2);
    auto reading = hub.open(2);
    ASSERT_TRUE(stalled && reading);
    const wv::Value payload(text_for(k.message_bytes));
    for (std::size_t i = 0; i < k.fit; ++i) {
      hub.emit("e", payload);
      auto got = reading->next(0ms);
      ASSERT_TRUE(got);
      ASSERT_EQ(*got, message_of(k.message_bytes));
    }
    EXPECT_EQ(stalled->queued(), k.fit);
    EXPECT_FALSE(stalled->closed());
    ASSERT_EQ(hub.streams(), 2u);

    hub.emit("e", payload);
    EXPECT_TRUE(stalled->closed());
    EXPECT_EQ(stalled->queued(), 0u);  // dropped at once, not when its connection ends
    EXPECT_FALSE(stalled->next(0ms));
    EXPECT_EQ(hub.streams(), 1u);

    EXPECT_FALSE(reading->closed());
    ASSERT_TRUE(reading->next(0ms));
    hub.emit("e", wv::Value(text_for(64)));
    auto after = reading->next(0ms);
    ASSERT_TRUE(after);
    EXPECT_EQ(*after, message_of(64));
  }
}
