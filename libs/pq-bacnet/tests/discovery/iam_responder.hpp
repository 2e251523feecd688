// Devices that answer Who-Is with I-Am, inside a peer namespace: one thread, one receiving
// socket on 0.0.0.0:47808 (shared with other devices there by SO_REUSEADDR), and one sending
// socket per device address, so each device answers from its own address. And a flood of I-Ams
// that asks nothing first.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <bacnet/error.hpp>

#include "netns.hpp"

namespace pq_bacnet::testing {

struct FakeIAm {
  std::string address;  // one of the peer namespace's addresses
  std::uint32_t instance = 0;
  std::uint16_t vendor = 0;
  std::chrono::milliseconds delay{0};     // after the first Who-Is
  std::optional<bacnet::Bytes> datagram;  // sent instead of a proper I-Am
};

struct WhoIsSeen {
  std::string to;  // the destination address the Who-Is was sent to
  bacnet::Bytes datagram;
};

class IAmResponder {
 public:
  IAmResponder(const netns::PeerNamespace& ns, std::vector<FakeIAm> devices);
  ~IAmResponder();
  IAmResponder(const IAmResponder&) = delete;
  IAmResponder& operator=(const IAmResponder&) = delete;

  // Empty once the thread is listening; the set-up failure otherwise.
  std::string wait_ready();
  std::vector<WhoIsSeen> who_is_seen() const;

 private:
  void run(const netns::PeerNamespace& ns);

  std::vector<FakeIAm> devices_;
  mutable std::mutex mutex_;
  std::vector<WhoIsSeen> seen_;
  std::atomic<int> state_{0};  // 0 starting, 1 ready, 2 failed
  std::string failure_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// I-Ams of `distinct` instances (from 1000 on) in turn, sent as fast as one thread can from the
// peer namespace to port 47808 of the process's own, until destroyed (at most 30 s).
class IAmFlood {
 public:
  IAmFlood(const netns::PeerNamespace& ns, std::uint32_t distinct);
  ~IAmFlood();
  IAmFlood(const IAmFlood&) = delete;
  IAmFlood& operator=(const IAmFlood&) = delete;
  // Waits (bounded) for the first datagram to go out.
  bool wait_started() const;

 private:
  void run(const netns::PeerNamespace& ns, std::uint32_t distinct);
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> sent_{0};
  std::thread thread_;
};

bacnet::Bytes i_am_datagram(std::uint32_t instance, std::uint16_t vendor);

}  // namespace pq_bacnet::testing
