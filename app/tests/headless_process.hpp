// telvane-headless as a child process, for the tests that run the program itself: started on an
// ephemeral port of 127.0.0.1, its address read from the first line it prints. Needs
// TELVANE_HEADLESS_EXE, the program's path.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

namespace telvane::testing {

class HeadlessProcess {
 public:
  // `quiet`: its standard error goes to /dev/null.
  explicit HeadlessProcess(bool quiet = false) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      if (const int null = quiet ? open("/dev/null", O_WRONLY) : -1; null >= 0) dup2(null, 2);
      close(out[0]);
      close(out[1]);
      execl(TELVANE_HEADLESS_EXE, TELVANE_HEADLESS_EXE, "--port", "0", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    char ch = 0;
    while (pid_ > 0 && first_line_.size() < 200 && read(out[0], &ch, 1) == 1 && ch != '\n') first_line_ += ch;
    close(out[0]);
    const std::string prefix = "listening on http://127.0.0.1:";
    if (first_line_.starts_with(prefix))
      port_ = static_cast<std::uint16_t>(std::stoi(first_line_.substr(prefix.size())));
  }
  // Killed unless stop() saw it end.
  ~HeadlessProcess() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  pid_t pid() const { return pid_; }
  // 0 when it did not print its address.
  std::uint16_t port() const { return port_; }
  const std::string& first_line() const { return first_line_; }

  // SIGTERM, then at most 5 s for it to end: its wait status, or none when it did not end.
  std::optional<int> stop() {
    if (pid_ <= 0) return std::nullopt;
    kill(pid_, SIGTERM);
    int status = 0;
    for (int i = 0; i < 500; ++i) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::uint16_t port_ = 0;
  std::string first_line_;
};

}  // namespace telvane::testing
