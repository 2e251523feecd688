// A node script of tests/peer run as a BACnet peer: started with fixed arguments, ready once it
// prints READY, stopped by closing its stdin (killed if it lingers).
#pragma once

#include <sys/types.h>

#include <chrono>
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
  // Waits until the peer has printed `text` (since it started).
  bool wait_for_output(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(10));
  // What the peer has printed so far, as far as a wait has read it.
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int stdin_ = -1;
  int stdout_ = -1;
  std::string output_;
};

// A loopback UDP port nobody holds right now.
std::uint16_t free_loopback_port();

}  // namespace pq_bacnet::testing
