// The application as the COV listener sees it, for tests and benchmarks: a target and a wanted
// list that can be made busy, the running flag, and the notifications emitted. The listener runs
// on a thread of its own on a loopback socket.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <bacnet/udp_socket.hpp>

#include "cov/listener.hpp"
#include "pq_bacnet/cov.hpp"

namespace pq_bacnet::testing {

class ListenerHarness {
 public:
  ListenerHarness() {
    hooks_.keep_running = [this] { return running_.load(); };
    hooks_.bind_failed = [this] { bind_failed_ = true; };
    hooks_.try_target = [this]() -> std::optional<bacnet::Endpoint> {
      std::lock_guard lock(m_);
      if (target_busy_) return std::nullopt;
      return target_;
    };
    hooks_.try_wanted = [this]() -> std::optional<std::vector<cov::CovSubscriptionInfo>> {
      std::lock_guard lock(m_);
      if (wanted_busy_) return std::nullopt;
      return wanted_;
    };
    hooks_.emit = [this](cov::CovNotification n) {
      std::lock_guard lock(m_);
      emitted_.push_back(std::move(n));
      cv_.notify_all();
    };
  }
  ~ListenerHarness() { stop(); }
  ListenerHarness(const ListenerHarness&) = delete;
  ListenerHarness& operator=(const ListenerHarness&) = delete;

  // Starts the listener on 127.0.0.1 with an ephemeral port; its address.
  bacnet::Endpoint start_on_loopback() {
    auto socket = bacnet::UdpSocket::bind(bacnet::Endpoint::ipv4(0x7F000001, 0));
    if (!socket) std::abort();
    const auto endpoint = socket->local_endpoint();
    thread_ = std::thread([this, s = std::move(*socket)]() mutable {
      cov::listen_on(std::move(s), hooks_);
      ended_ = true;
    });
    return endpoint;
  }
  // Starts run_listener, which binds a port of its own choosing.
  void start_bound() {
    thread_ = std::thread([this] {
      cov::run_listener(hooks_);
      ended_ = true;
    });
  }
  // Clears the flag and waits (bounded) for the thread; false when it did not end in time.
  bool stop(std::chrono::milliseconds limit = std::chrono::seconds(2)) {
    running_ = false;
    if (!thread_.joinable()) return true;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!ended() && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const bool in_time = ended();
    thread_.join();
    return in_time;
  }
  // The thread has returned from the listener.
  bool ended() const { return ended_.load(); }

  void set_target(std::optional<bacnet::Endpoint> target) {
    std::lock_guard lock(m_);
    target_ = target;
  }
  void set_wanted(std::vector<cov::CovSubscriptionInfo> wanted) {
    std::lock_guard lock(m_);
    wanted_ = std::move(wanted);
  }
  void set_busy(bool target, bool wanted) {
    std::lock_guard lock(m_);
    target_busy_ = target;
    wanted_busy_ = wanted;
  }
  bool bind_failed() const { return bind_failed_.load(); }

  // Waits (bounded) until at least `n` notifications were emitted; all emitted so far.
  std::vector<cov::CovNotification> wait_emitted(std::size_t n,
                                                 std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, limit, [&] { return emitted_.size() >= n; });
    return emitted_;
  }
  std::size_t emitted_count() {
    std::lock_guard lock(m_);
    return emitted_.size();
  }
  const cov::ListenerHooks& hooks() const { return hooks_; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::optional<bacnet::Endpoint> target_;
  std::vector<cov::CovSubscriptionInfo> wanted_;
  bool target_busy_ = false;
  bool wanted_busy_ = false;
  std::vector<cov::CovNotification> emitted_;
  std::atomic<bool> running_{true};
  std::atomic<bool> bind_failed_{false};
  std::atomic<bool> ended_{false};
  cov::ListenerHooks hooks_;
  std::thread thread_;
};

}  // namespace pq_bacnet::testing
