// An async mutex over a value of type T. Waiters get the lock in the order in which they asked for
// it; a release hands the lock straight to the first waiter, so no later arrival can overtake.
// The guard may be held across co_await and releases on destruction.
//
//   auto g = co_await m.lock();                  // waits as long as it takes
//   auto g = co_await m.lock_for(500ms);         // std::nullopt when not granted in time
//   auto g = m.try_lock();                       // std::nullopt when held or waited for
//
// A waiter that times out, or whose operation is cancelled through Asio's per-operation
// cancellation, leaves the queue before the next release. A cancelled lock() completes with
// asio::error::operation_aborted (rethrown by use_awaitable); a cancelled lock_for() gives
// std::nullopt.
//
// The queue, the timers and the hand-over do not depend on T: they are compiled once, in
// fifo_lock.cpp, so that a file which only locks does not instantiate Asio's machinery.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>

#include <asio/awaitable.hpp>

namespace rt {

namespace detail {

class FifoLock;

// Holds a FifoLock; releasing (or destroying) it hands the lock to the first waiter.
class LockHold {
 public:
  LockHold() = default;
  explicit LockHold(std::shared_ptr<FifoLock> lock) : lock_(std::move(lock)) {}
  LockHold(LockHold&& o) noexcept = default;
  LockHold& operator=(LockHold&& o) noexcept {
    if (this != &o) {
      release();
      lock_ = std::move(o.lock_);
    }
    return *this;
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;
  ~LockHold() { release(); }

  explicit operator bool() const { return lock_ != nullptr; }
  void release();

 private:
  std::shared_ptr<FifoLock> lock_;
};

// The lock itself: a flag and the queue of waiters.
class FifoLock {
 public:
  FifoLock();
  virtual ~FifoLock();
  FifoLock(const FifoLock&) = delete;
  FifoLock& operator=(const FifoLock&) = delete;

  static std::optional<LockHold> try_lock(const std::shared_ptr<FifoLock>& self);
  // Waits in the queue; rethrows operation_aborted when cancelled.
  static asio::awaitable<LockHold> lock(std::shared_ptr<FifoLock> self);
  // An empty hold when not granted in time or cancelled.
  static asio::awaitable<LockHold> lock_for(std::shared_ptr<FifoLock> self,
                                            std::chrono::steady_clock::duration timeout);
  std::size_t waiting() const;

  struct Queue;  // the flag and the waiters (fifo_lock.cpp)

 private:
  friend class LockHold;
  static void release(const std::shared_ptr<FifoLock>& self);
  std::unique_ptr<Queue> q_;
};

inline void LockHold::release() {
  if (auto lock = std::move(lock_)) FifoLock::release(lock);
}

}  // namespace detail

template <class T>
class FifoMutex {
  struct State : detail::FifoLock {
    template <class... A>
    explicit State(A&&... a) : value(std::forward<A>(a)...) {}
    T value;
  };

 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) noexcept = default;
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    explicit operator bool() const { return static_cast<bool>(hold_); }
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

    // Releases early; the guard is empty afterwards.
    void release() {
      hold_.release();
      value_ = nullptr;
    }

   private:
    friend class FifoMutex;
    Guard(detail::LockHold hold, T* value) : hold_(std::move(hold)), value_(value) {}
    detail::LockHold hold_;
    T* value_ = nullptr;
  };

  template <class... A>
  explicit FifoMutex(A&&... initial) : s_(std::make_shared<State>(std::forward<A>(initial)...)) {}
  FifoMutex(const FifoMutex&) = delete;
  FifoMutex& operator=(const FifoMutex&) = delete;

  std::optional<Guard> try_lock() {
    auto hold = detail::FifoLock::try_lock(s_);
    if (!hold) return std::nullopt;
    return Guard(std::move(*hold), &s_->value);
  }

  asio::awaitable<Guard> lock();
  asio::awaitable<std::optional<Guard>> lock_for(std::chrono::steady_clock::duration timeout);

  // How many tasks wait for the lock right now.
  std::size_t waiting() const { return s_->waiting(); }

 private:
  std::shared_ptr<State> s_;
};

// Defined outside the class, so that an explicit instantiation declaration (extern template) of a
// FifoMutex keeps these coroutines out of every file that only locks it.
template <class T>
asio::awaitable<typename FifoMutex<T>::Guard> FifoMutex<T>::lock() {
  if (auto g = try_lock()) co_return std::move(*g);
  auto s = s_;
  // Built outside the co_await expression: GCC 12 mishandles temporaries living across it.
  auto waiting = detail::FifoLock::lock(s);
  auto hold = co_await std::move(waiting);
  co_return Guard(std::move(hold), &s->value);
}

template <class T>
asio::awaitable<std::optional<typename FifoMutex<T>::Guard>> FifoMutex<T>::lock_for(
    std::chrono::steady_clock::duration timeout) {
  if (auto g = try_lock()) co_return std::move(*g);
  auto s = s_;
  auto waiting = detail::FifoLock::lock_for(s, timeout);
  auto hold = co_await std::move(waiting);
  if (!hold) co_return std::nullopt;
  co_return Guard(std::move(hold), &s->value);
}

}  // namespace rt
