// The text of answers: values dumped compactly with invalid UTF-8 replaced, prewritten text as it is.
#include <gtest/gtest.h>

#include "wv/json.hpp"

namespace {

TEST(JsonText, ValuesAndPrewrittenText) {
  EXPECT_EQ(wv::to_json_text(wv::Value{{"b", 1}, {"a", "x\xFFy"}}), "{\"b\":1,\"a\":\"x\xEF\xBF\xBDy\"}");
  const std::string text = R"({"b":[1,2],"a":"\u0001 Grüße"})";
  EXPECT_EQ(wv::to_json_text(wv::prewritten_json(text)), text);
  // Binary values of other kinds stay values.
  EXPECT_EQ(wv::to_json_text(wv::Value::binary({1, 2}, 7)), wv::Value::binary({1, 2}, 7).dump());
}

}  // namespace
