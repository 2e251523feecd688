// Runs telvane and its test builds that must not start (one whose context builder fails, one with
// a body that does not fit its row), where start-up must end with one line on standard error and
// a status of its own.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#if !defined(TELVANE_EXE) || !defined(TELVANE_CONTEXT_FAILS_EXE)
#error "TELVANE_EXE and TELVANE_CONTEXT_FAILS_EXE must name telvane and its test build"
#endif

namespace {

struct Ended {
  int status = 0;  // as waitpid gives it
  std::string err;
};

// `exe` under `env` (arguments of env(1)), its standard error kept, its output dropped.
Ended run(const std::string& env, const std::string& exe) {
  const std::string cmd = "env " + env + " timeout 20 " + exe + " 2>&1 >/dev/null";
  Ended ended;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return ended;
  std::array<char, 512> buf{};
  while (auto n = std::fread(buf.data(), 1, buf.size(), p)) ended.err.append(buf.data(), n);
  ended.status = pclose(p);
  return ended;
}

void expect_one_line_and_101(const Ended& ended, const std::string& says) {
  ASSERT_TRUE(WIFEXITED(ended.status)) << "ended by signal " << WTERMSIG(ended.status) << ": " << ended.err;
  EXPECT_EQ(WEXITSTATUS(ended.status), 101);
  ASSERT_FALSE(ended.err.empty());
  EXPECT_EQ(ended.err.back(), '\n');
  EXPECT_EQ(ended.err.find('\n'), ended.err.size() - 1) << ended.err;  // exactly one line
  EXPECT_NE(ended.err.find(says), std::string::npos) << ended.err;
}

}  // namespace

TEST(Startup, FailedContextExitsWith101AndOneStderrLine) {
  // No display: a window would need one, so reaching the event loop would fail differently.
  expect_one_line_and_101(run("-u DISPLAY -u WAYLAND_DISPLAY", TELVANE_CONTEXT_FAILS_EXE), "context");
}

// Without a display the program says which one it tried instead of crashing in WebKit.
TEST(Startup, WithoutADisplayExitsWith101AndNamesTheDisplay) {
  struct Case {
    std::string env;
    std::string says;
  };
  // GDK_BACKEND keeps a Wayland session's default socket out of it.
  const Case cases[] = {
      {"-u DISPLAY -u WAYLAND_DISPLAY GDK_BACKEND=x11",
       "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set"},
      {"-u WAYLAND_DISPLAY DISPLAY=:999 GDK_BACKEND=x11", "cannot open X display :999"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.env);
    expect_one_line_and_101(run(k.env, TELVANE_EXE), k.says);
  }
}

#ifdef TELVANE_MISFIT_BODY_EXE
TEST(Startup, MisfitBodyExitsWith101AndOneStderrLineNamingIt) {
  const auto ended = run("-u DISPLAY -u WAYLAND_DISPLAY", TELVANE_MISFIT_BODY_EXE);
  ASSERT_TRUE(WIFEXITED(ended.status)) << "ended by signal " << WTERMSIG(ended.status) << ": " << ended.err;
  EXPECT_EQ(WEXITSTATUS(ended.status), 101);
  EXPECT_EQ(ended.err,
            "command bodies that do not fit the command table: body of disconnect does not take the "
            "table's arguments\n");
}
#endif
