// Constant names copied as one block: the whole text and nothing after it, whatever the string
// held before, and the longer names by the general path.
#include "short_text.hpp"

#include <gtest/gtest.h>

namespace {

using pq_bacnet::text::PaddedText;

TEST(ShortText, PaddedNamesReplaceWhatTheStringHeld) {
  constexpr PaddedText<24> names[] = {
      "", "u", "presentValue", "multiStateValue", "relinquishDefault", "twenty-three characters"};
  const std::string before[] = {"", "abc", std::string(15, 'x'), std::string(40, 'y')};
  for (const auto& name : names)
    for (const auto& held : before) {
      std::string out = held;
      name.assign_to(out);
      EXPECT_EQ(out, name.view()) << held.size();
      EXPECT_EQ(out.c_str()[out.size()], '\0');
    }
}

}  // namespace
