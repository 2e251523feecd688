// A node script of tests/peer run as a BACnet peer: started with fixed arguments, ready once it
// prints READY, stopped by closing its stdin (killed if it lingers).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pq_bacnet::testing {

class PeerProcess {
 public:
  PeerProcess(const std::string& script, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool wait_ready(std::chrono::milliseconds limit = std::chrono::seconds(10));
  // The next line the script prints after READY; none at its end or after `limit`.
  std::optional<std::string> read_line(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string pending_;  // printed, not yet read as a line
};

// Why the peers in `dir` (tests/peer) cannot run, in the words every peer test skips with; none
// when their npm packages are installed.
std::optional<std::string> peer_missing(const std::filesystem::path& dir);

// A loopback UDP port nobody holds right now.
std::uint16_t free_loopback_port();

}  // namespace pq_bacnet::testing
