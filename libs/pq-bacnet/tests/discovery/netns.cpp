/*
 * Sets up network namespaces for tests and runs `ip` commands for them. `isolate_process` moves
 * the whole process into a fresh namespace with loopback up. `isolate_test_process` stores any
 * failure reason, which `isolation_failure` later returns. `run` forks and execs a command,
 * collects its output onto one line and returns its exit status. `PeerNamespace::create` chains
 * `ip` commands through `run`, stopping at the first that fails. Once the named namespace exists,
 * the object's destructor removes the veth pair and the namespace on every later exit path.
 */
#include "netns.hpp"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

namespace pq_bacnet::testing::netns {

namespace {

// Stays empty when isolation succeeded or was never tried. It is set only by
// `isolate_test_process`.
std::optional<std::string> g_isolation_failure;

// Reads `errno` at the moment of the call, so it has to run before any other system call can
// overwrite it.
std::string os_text(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Reads the current flags of `lo` and writes them back with `IFF_UP` added, so any other flags
// stay as they were.
Result<void> loopback_up() {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return tv::unexpected(os_text("socket"));
  ifreq req{};
  std::strncpy(req.ifr_name, "lo", IFNAMSIZ - 1);
  int rc = ::ioctl(fd, SIOCGIFFLAGS, &req);
  if (rc == 0) {
    req.ifr_flags = static_cast<short>(req.ifr_flags | IFF_UP);
    rc = ::ioctl(fd, SIOCSIFFLAGS, &req);
  }
  // The text is built before `close`, so an `errno` set by `close` cannot replace the ioctl's
  // error.
  const auto text = os_text("lo up");
  ::close(fd);
  if (rc != 0) return tv::unexpected(text);
  return {};
}

}  // namespace

// The root check comes first, so a non-root run gets a clear reason instead of an `unshare`
// permission error.
Result<void> isolate_process() {
  if (::geteuid() != 0) return tv::unexpected(std::string("network namespaces need root"));
  if (::unshare(CLONE_NEWNET) != 0) return tv::unexpected(os_text("unshare(CLONE_NEWNET)"));
  return loopback_up();
}

void isolate_test_process() {
  auto isolated = isolate_process();
  if (!isolated) g_isolation_failure = std::move(isolated.error());
}

const std::optional<std::string>& isolation_failure() { return g_isolation_failure; }

// The `char*` pointers point into `argv`'s strings, which outlive the `execvp` call.
RunResult run(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int out[2];
  // `O_CLOEXEC` keeps the pipe out of other programs. In the child, `dup2` gives stdout and stderr
  // copies without that flag.
  if (::pipe2(out, O_CLOEXEC) != 0) return {-1, os_text("pipe")};
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {-1, os_text("fork")};
  }
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(out[1], STDERR_FILENO);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(out[1]);
  // A few lines at most; the rest is read and dropped so that the program cannot block on a
  // full pipe.
  std::string text;
  char buf[512];
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // The collected text stops growing once it reaches 2048 bytes; it can go past that by at most
    // one 512-byte read. Reading continues to the end of the output anyway.
    if (text.size() < 2048) text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  for (auto& c : text)
    if (c == '\n') c = ' ';
  // A child ended by a signal reports -1. A child whose exec failed reports 127 through `_exit`.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::move(text)};
}

// The pid plus a per-process counter gives unique names. For example, pid 4100 makes
// "tvdisc4100n0", then "tvdisc4100n1".
Result<PeerNamespace> PeerNamespace::create(int peer_addresses) {
  static std::atomic<int> serial{0};
  const std::string name = "tvdisc" + std::to_string(::getpid()) + "n" + std::to_string(serial++);
  // The failed command and what ip said about it.
  auto failed = [](const std::vector<std::string>& argv, const RunResult& r) {
    std::string text = "namespace set-up failed at:";
    for (const auto& a : argv) text += " " + a;
    if (r.status == 127 && r.output.empty())  // what run() answers where exec finds no program
      text += ": `ip` (iproute2) was not found";
    else
      text += r.output.empty() ? " (exit " + std::to_string(r.status) + ")" : ": " + r.output;
    return tv::unexpected(std::move(text));
  };
  const std::vector<std::string> add = {"ip", "netns", "add", name};
  if (auto r = run(add); r.status != 0) return failed(add, r);
  PeerNamespace ns(name);  // deletes the namespace from here on, whatever fails next
  std::vector<std::vector<std::string>> steps = {
      {"ip", "link", "add", "tvA", "type", "veth", "peer", "name", "tvB", "netns", name},
      {"ip", "addr", "add", std::string(kOwnAddress) + "/24", "broadcast", kBroadcast, "dev", "tvA"},
      {"ip", "link", "set", "tvA", "up"},
      {"ip", "route", "add", "default", "dev", "tvA"},
      {"ip", "-n", name, "link", "set", "lo", "up"},
      {"ip", "-n", name, "link", "set", "tvB", "up"},
      {"ip", "-n", name, "route", "add", "default", "dev", "tvB"},
  };
  for (int i = 0; i < peer_addresses; ++i)
    steps.push_back({"ip", "-n", name, "addr", "add", peer_address(i) + "/24", "broadcast", kBroadcast, "dev", "tvB"});
  for (const auto& step : steps)
    if (auto r = run(step); r.status != 0) return failed(step, r);
  return ns;
}

// The moved-from object is left with an empty name, so its destructor deletes nothing.
PeerNamespace::PeerNamespace(PeerNamespace&& other) noexcept : name_(std::exchange(other.name_, {})) {}

// Both commands are run and their results ignored, so a failed first step still lets the second
// one run.
PeerNamespace::~PeerNamespace() {
  if (name_.empty()) return;
  run({"ip", "link", "del", "tvA"});  // also removes the peer end
  run({"ip", "netns", "del", name_});
}

Result<void> PeerNamespace::enter_on_this_thread() const {
  // `ip netns add` creates named namespaces under this directory, and `setns` joins one through an
  // open descriptor.
  const std::string path = "/var/run/netns/" + name_;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return tv::unexpected(os_text("open netns"));
  const int rc = ::setns(fd, CLONE_NEWNET);
  // As in `loopback_up`, the error text is captured before `close` can touch `errno`.
  const auto text = os_text("setns");
  ::close(fd);
  if (rc != 0) return tv::unexpected(text);
  return {};
}

}  // namespace pq_bacnet::testing::netns
