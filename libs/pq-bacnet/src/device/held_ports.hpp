// The ports this process's device threads hold, so that a device started on the port of one
// that is stopping can wait for that thread to let go of it instead of moving to another port.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "inner.hpp"

namespace pq_bacnet::device {

class HeldPorts {
 public:
  // Never destroyed: detached device threads use it up to the end of the process.
  static HeldPorts& instance();

  void add(const detail::Inner* holder);
  void remove(const detail::Inner* holder);
  // Waits, at most `limit`, while a device that is no longer running holds `port`. A running
  // holder is not waited for: it will not let go.
  void wait_for_release(std::uint16_t port, std::chrono::milliseconds limit);

 private:
  std::mutex m_;
  std::condition_variable released_;
  std::vector<const detail::Inner*> holders_;
};

}  // namespace pq_bacnet::device
