/*
 * A process-wide list of device threads' shared states, used to wait until a stopped device lets
 * go of its port.
 */
#include "held_ports.hpp"

#include <algorithm>

namespace pq_bacnet::device {

HeldPorts& HeldPorts::instance() {
  static auto* ports = new HeldPorts();
  return *ports;
}

void HeldPorts::add(const detail::Inner* holder) {
  std::lock_guard lock(m_);
  holders_.push_back(holder);
}

void HeldPorts::remove(const detail::Inner* holder) {
  {
    std::lock_guard lock(m_);
    std::erase(holders_, holder);
  }
  // Notifying after the lock is released lets waiters recheck the holders at once.
  released_.notify_all();
}

void HeldPorts::wait_for_release(std::uint16_t port, std::chrono::milliseconds limit) {
  std::unique_lock lock(m_);
  released_.wait_for(lock, limit, [&] {
    return std::ranges::none_of(holders_, [port](const detail::Inner* h) {
      // Waiting ends when no stopped holder of `port` is left, or when the limit runs out.
      return h->port == port && !h->running.load(std::memory_order_relaxed);
    });
  });
}

}  // namespace pq_bacnet::device
