// The value texts the COV and schedule walks share, and the two rules where they differ.
#include "value_texts.hpp"

#include <gtest/gtest.h>

#include <bacnet/tags.hpp>

namespace {

using pq_bacnet::walk::application_value_text;
using pq_bacnet::walk::kCovValueTexts;
using pq_bacnet::walk::kScheduleValueTexts;

// Each case runs through both walks' tables with the same tag, length/value/type and content. The
// walks differ only in two cases: a boolean whose length is 2 still reads "true" for COV but
// nothing for schedules, and tag 12 content gives "object_2:3" only for schedules. Content shorter
// than its type needs, such as a two-byte tag 4, gives nothing in both. A tag 7 string with a
// leading 0x00 loses that byte. One with 0x04 first keeps all three raw bytes, embedded zero
// included. An empty tag 7 gives nothing.
TEST(ValueTexts, SharedTableAndTheRulesOfEachWalk) {
  struct Case {
    std::uint8_t tag;
    std::uint8_t lvt;
    bacnet::Bytes content;
    std::optional<std::string> cov, schedule;
  };
  const std::vector<Case> cases = {
      {0, 0, {}, "Null", "Null"},
      {1, 0, {}, "false", "false"},
      {1, 1, {}, "true", "true"},
      {1, 2, {}, "true", std::nullopt},
      {2, 2, {0x01, 0x00}, "256", "256"},
      {2, 0, {}, "0", "0"},
      {2, 5, {1, 2, 3, 4, 5}, "16909060", "16909060"},
      {3, 1, {0xFD}, "-3", "-3"},
      {4, 4, {0x41, 0xAC, 0x00, 0x00}, "21.5000", "21.5000"},
      {4, 2, {0x41, 0xAC}, std::nullopt, std::nullopt},
      {5, 8, {0x40, 0x35, 0x80, 0, 0, 0, 0, 0}, "21.500000", "21.500000"},
      {7, 4, {0x00, 'e', 'c', 'o'}, "eco", "eco"},
      {7,
       3,
       {0x04, 0x00, 'A'},
       std::string("\x04\x00"
                   "A",
                   3),
       std::string("\x04\x00"
                   "A",
                   3)},
      {7, 0, {}, std::nullopt, std::nullopt},
      {9, 1, {0x03}, "3", "3"},
      {10, 4, {0x7C, 0x03, 0x05, 0xFF}, "7C0305FF", "7C0305FF"},
      {12, 4, {0x00, 0x80, 0x00, 0x03}, std::nullopt, "object_2:3"},
      {12, 3, {0x00, 0x80, 0x00}, std::nullopt, std::nullopt},
      {13, 1, {0x00}, std::nullopt, std::nullopt},
  };
  // The streamed tag number identifies the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(application_value_text(c.tag, c.lvt, c.content, kCovValueTexts), c.cov) << int{c.tag};
    EXPECT_EQ(application_value_text(c.tag, c.lvt, c.content, kScheduleValueTexts), c.schedule) << int{c.tag};
  }
  // unknown_tag_text formats any tag number, whether or not the table covers it.
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(0), "unknown_tag_0");
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(8), "unknown_tag_8");
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(15), "unknown_tag_15");
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(16), "unknown_tag_16");
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(13), "unknown_tag_13");
  EXPECT_EQ(pq_bacnet::walk::unknown_tag_text(254), "unknown_tag_254");
}

}  // namespace
