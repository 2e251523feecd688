// The host's threads: one per open connection. An event stream holds its connection (and so a
// thread) for as long as the page listens, so a fixed pool fills up with streams and leaves
// commands waiting; this one starts a thread whenever every thread is busy, up to a cap, and
// lets a thread go once it has idled for a while.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include <httplib.h>

namespace telvane::headless {

class ConnectionPool final : public httplib::TaskQueue {
 public:
  // Beyond `max_threads` busy threads a job waits for one to come free.
  explicit ConnectionPool(std::size_t max_threads, std::chrono::milliseconds idle_limit = std::chrono::seconds(10));
  ~ConnectionPool() override;  // shuts down
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Runs the jobs already queued, then joins every thread.
  void shutdown() override;

  std::size_t threads() const;

 private:
  using Threads = std::list<std::thread>;
  void work(Threads::iterator self);
  void join_finished(std::unique_lock<std::mutex>& lock);

  const std::size_t max_threads_;
  const std::chrono::milliseconds idle_limit_;
  mutable std::mutex m_;
  std::condition_variable wake_;   // a job came, or shutdown
  std::condition_variable ended_;  // a thread moved itself to finished_
  std::deque<std::function<void()>> jobs_;
  Threads running_;
  Threads finished_;      // ended, not yet joined
  std::size_t idle_ = 0;  // threads waiting for a job
  bool shutdown_ = false;
};

}  // namespace telvane::headless
