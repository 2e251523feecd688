#include <gtest/gtest.h>

#include "wv/grant.hpp"

namespace {

// A part of the program's grant: the window actions, events, updater and process, and a
// query, for the two windows.
const wv::Grant& grant() {
  static const wv::Grant g{
      {"main", "device-panel"},
      {"event|listen", "event|unlisten", "event|emit", "event|emit_to", "window|center", "window|close",
       "window|set_size", "window|inner_size", "updater|check", "updater|download_and_install", "process|exit",
       "process|restart"},
  };
  return g;
}

TEST(Grant, AllowsListedCommandsFromOwnPagesOfBothWindows) {
  for (const char* label : {"main", "device-panel"}) {
    for (const char* command :
         {"plugin:window|center", "plugin:window|close", "plugin:window|set_size", "plugin:event|listen",
          "plugin:event|unlisten", "plugin:updater|check", "plugin:updater|download_and_install",
          "plugin:process|restart", "process|exit", "window|inner_size"}) {
      SCOPED_TRACE(std::string(label) + " " + command);
      EXPECT_TRUE(wv::grant_allows(grant(), command, label, true));
      EXPECT_FALSE(wv::grant_allows(grant(), command, label, false));
    }
  }
}

TEST(Grant, RefusesCommandsNotListed) {
  for (const char* command :
       {"plugin:window|set_title", "plugin:window|maximize", "plugin:window|minimize", "plugin:window|show",
        "plugin:window|hide", "plugin:window|set_position", "plugin:webview|create_webview_window",
        "plugin:webview|clear_all_browsing_data", "plugin:fs|read_file", "plugin:window|Close", "plugin:window|close ",
        "plugin:window", "window", "", "plugin:", "plugin:|close"}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(wv::grant_allows(grant(), command, "main", true));
  }
}

TEST(Grant, RefusesOtherWindowLabels) {
  for (const char* label : {"", "Main", "main ", "device_panel", "devicepanel", "sim", "other"}) {
    SCOPED_TRACE(label);
    EXPECT_FALSE(wv::grant_allows(grant(), "plugin:window|close", label, true));
  }
}

TEST(Grant, EmptyGrantAllowsNothing) {
  EXPECT_FALSE(wv::grant_allows(wv::Grant{}, "plugin:window|close", "main", true));
  EXPECT_FALSE(wv::grant_allows(wv::Grant{{"main"}, {}}, "plugin:window|close", "main", true));
  EXPECT_FALSE(wv::grant_allows(wv::Grant{{}, {"window|close"}}, "plugin:window|close", "main", true));
}

}  // namespace
