/*
 * Runs a node script as a child process, with its stdin and stdout on pipes. The constructor
 * spawns it; `wait_ready` reads until the script prints `READY\n`, and `read_line` hands out later
 * output one line at a time. Both share `pending_`, which holds bytes already read but not yet
 * returned. The destructor closes stdin, waits about two seconds for the child to exit, then kills
 * it. The free functions find a loopback port and check that the script's npm package is
 * installed.
 */
#include "peer_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "fake_device.hpp"

// `posix_spawnp` takes the environment explicitly, and the child gets this process's own.
extern char** environ;

namespace pq_bacnet::testing {

// If either pipe cannot be made, `pid_` stays -1 and `wait_ready` returns false.
PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0) return;
  if (::pipe2(from_child, O_CLOEXEC) != 0) {
    ::close(to_child[0]);
    ::close(to_child[1]);
    return;
  }
  // Only stdin and stdout are redirected, so the script's stderr still goes to the test's stderr.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, to_child[0], STDIN_FILENO);
  ::posix_spawn_file_actions_adddup2(&actions, from_child[1], STDOUT_FILENO);
  std::vector<std::string> words{"node", script};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // `data()` gives non-const pointers into `words`, which lives until the spawn returns.
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  // `posix_spawnp` looks `node` up on `PATH`. On failure, `pid_` = -1 marks the process as never
  // started.
  if (::posix_spawnp(&pid_, "node", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The child's ends are closed above, so end-of-file on stdout means the child has closed it or
  // exited.
  stdin_ = to_child[1];
  stdout_ = from_child[0];
}

PeerProcess::~PeerProcess() {
  if (stdin_ >= 0) ::close(stdin_);
  if (pid_ > 0) {
    bool ended = false;
    // 40 checks 50 ms apart give a grace period of about two seconds before `SIGKILL`.
    for (int i = 0; i < 40 && !ended; ++i) {
      ended = ::waitpid(pid_, nullptr, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  if (stdout_ >= 0) ::close(stdout_);
}

bool PeerProcess::wait_ready(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return false;
  std::string seen;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    pollfd p{stdout_, POLLIN, 0};
    // The poll waits at most 100 ms each time, so the loop checks the deadline at least that
    // often.
    if (::poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    const auto n = ::read(stdout_, buf, sizeof buf);
    // End-of-file or a read error before READY means the script will not become ready.
    if (n <= 0) return false;
    seen.append(buf, static_cast<std::size_t>(n));
    if (const auto at = seen.find("READY\n"); at != std::string::npos) {
      // Bytes read along with READY are kept for `read_line`.
      pending_ = seen.substr(at + 6);
      return true;
    }
  }
  return false;
}

std::optional<std::string> PeerProcess::read_line(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (true) {
    if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || stdout_ < 0) return std::nullopt;
    pollfd p{stdout_, POLLIN, 0};
    // On a timeout or interrupted poll the loop repeats, and the next remaining-time check ends
    // it.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const auto n = ::read(stdout_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

std::uint16_t free_loopback_port() {
  // Port 0 lets the system choose a port. The socket closes on return, so the port is only free
  // for the moment, and 0 means the bind failed.
  auto s = bacnet::UdpSocket::bind(loopback(0));
  return s ? s->local_port() : 0;
}

std::optional<std::string> peer_missing(const std::filesystem::path& dir) {
  if (std::filesystem::exists(dir / "node_modules" / "@bacnet-js" / "client")) return std::nullopt;
  return "@bacnet-js/client is not installed in " + dir.string() + " (npm ci there)";
}

}  // namespace pq_bacnet::testing
