// The text of answers: values dumped compactly with invalid UTF-8 replaced, written text as it is.
#include <gtest/gtest.h>

#include "wv/json.hpp"

namespace {

TEST(JsonText, ValuesAndWrittenText) {
  const wv::Value value{{"b", 1}, {"a", "x\xFFy"}};
  const std::string dumped = "{\"b\":1,\"a\":\"x\xEF\xBF\xBDy\"}";
  EXPECT_EQ(wv::to_json_text(value), dumped);
  EXPECT_EQ(wv::to_json_text(wv::AnswerValue(value)), dumped);
  // Written text is sent as it is, never read or rewritten: its escapes and key order stay.
  const std::string text = R"({"b":[1,2],"a":"\u0001 Grüße"})";
  EXPECT_EQ(wv::to_json_text(wv::AnswerValue(wv::JsonText{text})), text);
  // A string value that looks like JSON stays a string.
  EXPECT_EQ(wv::to_json_text(wv::AnswerValue(wv::Value(text))), wv::Value(text).dump());
}

}  // namespace
