/*
 * Checks the context that build_context makes from empty input: the grant's command list and which
 * windows it covers, the single main window, the identity and page source, and the decoded window
 * icon. It also runs build_on_thread with kContextStackBytes, reading the worker's own stack size
 * and checking that a thrown exception comes back as a Panicked error.
 */
#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include <wv/grant.hpp>

#include "config.hpp"
#include "context_thread.hpp"

TEST(Config, GrantAllowsItsCommandsInBothWindowsOnly) {
  const auto c = telvane::build_context({});
  // A set drops repeats, so equal sizes mean no command is listed twice; both counts are then 101.
  std::set<std::string> unique(c.grant.commands.begin(), c.grant.commands.end());
  EXPECT_EQ(unique.size(), c.grant.commands.size());
  EXPECT_EQ(unique.size(), 101u);

  struct Check {
    const char* command;
    const char* window;
    bool allowed;
  };
  // Granted commands pass in main and device-panel alike, commands left out of the grant fail even
  // in main, and a third window label is refused everything.
  const Check checks[] = {
      {"plugin:window|center", "main", true},
      {"plugin:window|set_size", "device-panel", true},
      {"plugin:event|listen", "device-panel", true},
      {"plugin:updater|download_and_install", "main", true},
      {"plugin:process|restart", "device-panel", true},
      {"plugin:window|internal_toggle_maximize", "main", true},
      {"plugin:window|set_title", "main", false},
      {"plugin:window|create", "main", false},
      {"plugin:window|minimize", "device-panel", false},
      {"plugin:webview|clear_all_browsing_data", "main", false},
      {"plugin:window|close", "other-window", false},
      {"plugin:event|listen", "other-window", false},
  };
  for (const auto& k : checks)
    EXPECT_EQ(wv::grant_allows(c.grant, k.command, k.window, true), k.allowed) << k.command << " " << k.window;
}

TEST(Config, MainWindow) {
  const auto c = telvane::build_context({});
  ASSERT_EQ(c.windows.size(), 1u);
  const auto& w = c.windows[0];
  EXPECT_EQ(w.label, "main");
  EXPECT_EQ(w.url, "index.html");
  EXPECT_EQ(w.title, "Telvane");
  EXPECT_EQ(std::pair(w.width, w.height), std::pair(1280, 820));
  // value_or(0) turns a missing minimum into 0, so the check fails instead of throwing.
  EXPECT_EQ(std::pair(w.min_width.value_or(0), w.min_height.value_or(0)), std::pair(960, 640));
  EXPECT_FALSE(w.center);
  EXPECT_EQ(c.updater.endpoints.size(), 1u);
  EXPECT_TRUE(c.updater.endpoints[0].ends_with("/update/{{target}}/{{arch}}/{{current_version}}"));
  EXPECT_TRUE(c.updater.endpoints[0].starts_with("https://"));
}

// The desktop entry and the icon are installed under the identifier (app/CMakeLists.txt): the
// desktop matches the running window to its entry by it.
TEST(Config, IdentityAndPageSource) {
  const auto c = telvane::build_context({});
  EXPECT_EQ(c.identifier, TV_APP_ID);
  EXPECT_EQ(c.version, "1.1.0");
#ifdef TELVANE_DEV_SERVER
  EXPECT_EQ(c.dev_url, "http://localhost:1420/");
#else
  EXPECT_EQ(c.dev_url, "");  // the embedded page, never the development server
#endif
}

// The default window icon is icons/32x32.png, 32 x 32 RGBA, byte for byte as another decoder
// (ImageMagick) reads it: straight alpha, red first.
TEST(Config, WindowIconIsTheFirstPngOfTheIconList) {
  const auto icon = telvane::build_context({}).icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  ASSERT_EQ(icon.rgba.size(), 4096u);
  // The size checks above run everywhere; only the byte-for-byte comparison needs convert.
  if (std::system("command -v convert >/dev/null") != 0) GTEST_SKIP() << "ImageMagick's convert is not installed";
  // The deleter pclose closes the pipe on every way out, including an ASSERT's early return.
  std::unique_ptr<FILE, decltype(&pclose)> convert(popen("convert '" TV_ICON_PNG "' -depth 8 rgba:-", "r"), &pclose);
  ASSERT_TRUE(convert);
  // 32 x 32 pixels x 4 bytes is 4096; reading up to 4097 lets output that is too long show as 4097
  // rather than being cut to the right size.
  std::vector<std::uint8_t> expected(4097);
  expected.resize(std::fread(expected.data(), 1, expected.size(), convert.get()));
  ASSERT_EQ(expected.size(), 4096u);
  EXPECT_TRUE(std::ranges::equal(icon.rgba, expected));
  // A real picture: transparent corners around an opaque middle.
  EXPECT_EQ(icon.rgba[3], 0);
  // Byte 3 is the top-left pixel's alpha; (16 * 32 + 16) * 4 + 3 = 2115 is the alpha of row 16,
  // column 16.
  EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
}

TEST(ContextThread, RunsWithAnEightMebibyteStack) {
  std::size_t stack = 0;
  auto c = telvane::build_on_thread(telvane::kContextStackBytes, [&stack] {
    pthread_attr_t attr;
    // pthread_getattr_np reads the attributes of the thread the lambda runs on, so the size is
    // that of the worker build_on_thread starts.
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
    return telvane::build_context({});
  });
  ASSERT_TRUE(c);
  EXPECT_EQ(c->product_name, "Telvane");
  // 8388608 is 8 x 1024 x 1024 bytes.
  EXPECT_GE(stack, std::size_t{8388608});
}

TEST(ContextThread, ExceptionIsThePanickedCase) {
  auto c =
      telvane::build_on_thread(telvane::kContextStackBytes, []() -> wv::Context { throw std::runtime_error("x"); });
  ASSERT_FALSE(c);
  EXPECT_EQ(c.error().kind, telvane::ContextThreadError::Kind::Panicked);
  EXPECT_EQ(c.error().text.find('\n'), std::string::npos);
}
