#include "headless/connection_pool.hpp"

#include <utility>

namespace telvane::headless {

ConnectionPool::ConnectionPool(std::size_t max_threads, std::chrono::milliseconds idle_limit)
    : max_threads_(max_threads > 0 ? max_threads : 1), idle_limit_(idle_limit) {}

ConnectionPool::~ConnectionPool() { shutdown(); }

void ConnectionPool::enqueue(std::function<void()> job) {
  std::unique_lock lock(m_);
  jobs_.push_back(std::move(job));
  // Every queued job beyond the waiting threads needs a thread of its own.
  if (jobs_.size() > idle_ && running_.size() < max_threads_) {
    auto self = running_.emplace(running_.end());
    *self = std::thread([this, self] { work(self); });
  } else {
    wake_.notify_one();
  }
  join_finished(lock);
}

void ConnectionPool::shutdown() {
  std::unique_lock lock(m_);
  shutdown_ = true;
  wake_.notify_all();
  ended_.wait(lock, [this] { return running_.empty(); });
  join_finished(lock);
}

std::size_t ConnectionPool::threads() const {
  std::lock_guard lock(m_);
  return running_.size();
}

void ConnectionPool::work(Threads::iterator self) {
  std::unique_lock lock(m_);
  for (;;) {
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      job = nullptr;  // whatever the job holds goes before the thread waits again
      lock.lock();
      continue;
    }
    if (shutdown_) break;
    ++idle_;
    const bool woken = wake_.wait_for(lock, idle_limit_, [this] { return shutdown_ || !jobs_.empty(); });
    --idle_;
    if (!woken) break;  // idled long enough
  }
  // `self` stays valid across the splice; whoever joins next takes it from finished_.
  finished_.splice(finished_.end(), running_, self);
  ended_.notify_all();
}

void ConnectionPool::join_finished(std::unique_lock<std::mutex>& lock) {
  if (finished_.empty()) return;
  Threads done;
  done.swap(finished_);
  lock.unlock();
  for (auto& t : done) t.join();  // each has left work() or is about to
  lock.lock();
}

}  // namespace telvane::headless
