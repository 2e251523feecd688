// Runs the test build of telvane whose context builder fails.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef TELVANE_CONTEXT_FAILS_EXE
#error "TELVANE_CONTEXT_FAILS_EXE must name the test build of telvane"
#endif

TEST(Startup, FailedContextExitsWith101AndOneStderrLine) {
  // No display: a window would need one, so reaching the event loop would fail differently.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " +
                          std::string(TELVANE_CONTEXT_FAILS_EXE) + " 2>&1 >/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string err;
  std::array<char, 512> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) err.append(buf.data(), n);
  const int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // exactly one line
  EXPECT_NE(err.find("context"), std::string::npos) << err;
}
