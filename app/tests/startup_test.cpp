// Runs the test builds of telvane that must not start: one whose context builder fails, one with a
// body that does not fit its row.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef TELVANE_CONTEXT_FAILS_EXE
#error "TELVANE_CONTEXT_FAILS_EXE must name the test build of telvane"
#endif

namespace {

struct Ended {
  int status = -1;  // as pclose gives it
  std::string err;
};

Ended run_without_display(const std::string& exe) {
  // No display: a window would need one, so reaching the event loop would fail differently.
  const std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 " + exe + " 2>&1 >/dev/null";
  Ended ended;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return ended;
  std::array<char, 512> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) ended.err.append(buf.data(), n);
  ended.status = pclose(p);
  return ended;
}

}  // namespace

TEST(Startup, FailedContextExitsWith101AndOneStderrLine) {
  const auto [status, err] = run_without_display(TELVANE_CONTEXT_FAILS_EXE);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  ASSERT_FALSE(err.empty());
  EXPECT_EQ(err.back(), '\n');
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;  // exactly one line
  EXPECT_NE(err.find("context"), std::string::npos) << err;
}

#ifdef TELVANE_MISFIT_BODY_EXE
TEST(Startup, MisfitBodyExitsWith101AndOneStderrLineNamingIt) {
  const auto [status, err] = run_without_display(TELVANE_MISFIT_BODY_EXE);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 101);
  EXPECT_EQ(err,
            "command bodies that do not fit the command table: body of disconnect does not take the "
            "table's arguments\n");
}
#endif
