#include <gtest/gtest.h>

#include "wv/builtin.hpp"
#include "wv/channel_messages.hpp"

namespace {

TEST(BuiltinName, SplitsComponentAndCommand) {
  const auto name = wv::parse_builtin("plugin:updater|download_and_install");
  ASSERT_TRUE(name.has_value());
  EXPECT_EQ(name->component, "updater");
  EXPECT_EQ(name->command, "download_and_install");
  EXPECT_EQ(name->permission(), "updater|download_and_install");
}

TEST(BuiltinName, RefusesMalformedNames) {
  for (const char* text : {"connect", "", "plugin:", "plugin:window", "plugin:|close", "plugin:window|", "plugin:a|b|c",
                           "Plugin:window|close", "window|close", " plugin:window|close"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(wv::parse_builtin(text).has_value());
  }
  EXPECT_TRUE(wv::is_builtin("plugin:"));
  EXPECT_FALSE(wv::is_builtin("read_tags"));
}

TEST(ChannelMessages, HaveTheBridgeShape) {
  EXPECT_EQ(wv::download_started(1000).dump(), R"({"event":"Started","data":{"contentLength":1000}})");
  EXPECT_EQ(wv::download_started(std::nullopt).dump(), R"({"event":"Started","data":{"contentLength":null}})");
  EXPECT_EQ(wv::download_progress(333).dump(), R"({"event":"Progress","data":{"chunkLength":333}})");
  EXPECT_EQ(wv::download_finished().dump(), R"({"event":"Finished","data":{}})");
}

}  // namespace
