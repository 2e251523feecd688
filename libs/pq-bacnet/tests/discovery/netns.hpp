// Network namespaces for tests that broadcast: the test process moves into a namespace of its
// own, and devices live in a second, named one joined to it by a veth pair. Nothing reaches a
// real interface. Needs root; callers skip with the reason where it fails.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <tv/expected.hpp>

namespace pq_bacnet::testing::netns {

template <class T>
using Result = tv::TextResult<T>;

// Moves the whole process into a new network namespace and brings its loopback up. Call from
// main() before any thread starts.
Result<void> isolate_process();

// isolate_process() for a test program's main(), before gtest or any thread starts: where it
// fails, keeps the reason for isolation_failure(). It prints nothing, since main() also runs when
// ctest only lists the tests: each test that needs the namespace skips with the reason.
void isolate_test_process();

// Why isolate_test_process() could not move the process; none when it did.
const std::optional<std::string>& isolation_failure();

// Runs a program with fixed arguments (no shell) and waits for it.
struct RunResult {
  int status;          // its exit status; -1 where it did not exit
  std::string output;  // what it wrote (standard output and error), on one line
};
RunResult run(const std::vector<std::string>& argv);

// A named namespace joined to the process's own by a veth pair:
//   here: veth 10.250.0.1/24, broadcast 10.250.0.255, default route through it
//   peer: veth 10.250.0.2/24 .. 10.250.0.(1 + peer_addresses)/24
class PeerNamespace {
 public:
  static Result<PeerNamespace> create(int peer_addresses = 1);
  PeerNamespace(PeerNamespace&& other) noexcept;
  PeerNamespace& operator=(PeerNamespace&&) = delete;
  ~PeerNamespace();

  const std::string& name() const { return name_; }
  static std::string peer_address(int i) { return "10.250.0." + std::to_string(2 + i); }  // i from 0
  static constexpr const char* kOwnAddress = "10.250.0.1";
  static constexpr const char* kBroadcast = "10.250.0.255";

  // Moves the calling thread into the peer namespace (sockets it makes afterwards live there).
  Result<void> enter_on_this_thread() const;

 private:
  explicit PeerNamespace(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

}  // namespace pq_bacnet::testing::netns
