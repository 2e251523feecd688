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
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

namespace rt {

template <class T>
class FifoMutex {
  struct State;

 public:
  class Guard {
   public:
    Guard() = default;
    Guard(Guard&& o) noexcept : s_(std::move(o.s_)) {}
    Guard& operator=(Guard&& o) noexcept {
      if (this != &o) {
        release();
        s_ = std::move(o.s_);
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { release(); }

    explicit operator bool() const { return s_ != nullptr; }
    T& operator*() const { return s_->value; }
    T* operator->() const { return &s_->value; }

    // Releases early; the guard is empty afterwards.
    void release() {
      if (auto s = std::move(s_)) State::release(s);
    }

   private:
    friend class FifoMutex;
    friend struct State;
    explicit Guard(std::shared_ptr<State> s) : s_(std::move(s)) {}
    std::shared_ptr<State> s_;
  };

  template <class... A>
  explicit FifoMutex(A&&... initial) : s_(std::make_shared<State>(std::forward<A>(initial)...)) {}
  FifoMutex(const FifoMutex&) = delete;
  FifoMutex& operator=(const FifoMutex&) = delete;

  std::optional<Guard> try_lock() {
    std::lock_guard lk(s_->m);
    if (s_->locked) return std::nullopt;
    s_->locked = true;
    return Guard(s_);
  }

  asio::awaitable<Guard> lock() {
    if (auto g = try_lock()) co_return std::move(*g);
    auto ex = co_await asio::this_coro::executor;
    co_return co_await acquire(ex, std::nullopt, asio::use_awaitable);
  }

  asio::awaitable<std::optional<Guard>> lock_for(std::chrono::steady_clock::duration timeout) {
    if (auto g = try_lock()) co_return std::move(*g);
    auto ex = co_await asio::this_coro::executor;
    std::error_code ec;
    auto g = co_await acquire(ex, timeout, asio::redirect_error(asio::use_awaitable, ec));
    if (ec) co_return std::nullopt;
    co_return std::move(g);
  }

  // How many tasks wait for the lock right now.
  std::size_t waiting() const {
    std::lock_guard lk(s_->m);
    return s_->queue.size();
  }

 private:
  using Complete = std::move_only_function<void(std::error_code, Guard)>;

  struct Waiter {
    Complete complete;
    std::function<void()> stop_timer;  // empty without a timeout
  };

  struct State {
    template <class... A>
    explicit State(A&&... a) : value(std::forward<A>(a)...) {}

    mutable std::mutex m;
    bool locked = false;
    std::list<std::shared_ptr<Waiter>> queue;
    T value;

    // True when `w` was still queued; it is not any more.
    bool remove(const std::shared_ptr<Waiter>& w) {
      std::lock_guard lk(m);
      for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (*it == w) {
          queue.erase(it);
          return true;
        }
      }
      return false;
    }

    static void release(const std::shared_ptr<State>& s) {
      std::shared_ptr<Waiter> next;
      {
        std::lock_guard lk(s->m);
        if (s->queue.empty()) {
          s->locked = false;
          return;
        }
        next = std::move(s->queue.front());
        s->queue.pop_front();
      }
      if (next->stop_timer) next->stop_timer();
      next->complete({}, Guard(s));
    }

    static void abandon(const std::shared_ptr<Waiter>& w, std::error_code why) {
      if (w->stop_timer) w->stop_timer();
      w->complete(why, Guard());
    }
  };

  template <class Token>
  auto acquire(asio::any_io_executor ex, std::optional<std::chrono::steady_clock::duration> timeout,
               Token&& token) {
    auto init = [s = s_, ex, timeout](auto handler) {
      auto resume_on = asio::get_associated_executor(handler, ex);
      auto slot = asio::get_associated_cancellation_slot(handler);
      auto w = std::make_shared<Waiter>();
      w->complete = [h = std::move(handler), resume_on](std::error_code ec, Guard g) mutable {
        asio::post(resume_on, [h = std::move(h), ec, g = std::move(g)]() mutable {
          asio::get_associated_cancellation_slot(h).clear();
          std::move(h)(ec, std::move(g));
        });
      };
      if (slot.is_connected()) {
        slot.assign([s, weak = std::weak_ptr<Waiter>(w)](asio::cancellation_type type) {
          if (type == asio::cancellation_type::none) return;
          auto waiter = weak.lock();
          if (waiter && s->remove(waiter)) State::abandon(waiter, asio::error::operation_aborted);
        });
      }
      std::unique_lock lk(s->m);
      if (!s->locked) {  // released between try_lock and here
        s->locked = true;
        lk.unlock();
        w->complete({}, Guard(s));
        return;
      }
      s->queue.push_back(w);
      if (timeout) {
        // Timer operations stay on one strand: the expiry wait is started before any release can
        // stop it, since both are posted in that order while the state is locked.
        auto strand = asio::make_strand(ex);
        auto timer = std::make_shared<asio::steady_timer>(strand, *timeout);
        w->stop_timer = [strand, timer] { asio::post(strand, [timer] { timer->cancel(); }); };
        asio::post(strand, [s, timer, weak = std::weak_ptr<Waiter>(w)] {
          timer->async_wait([s, timer, weak](std::error_code) {
            auto waiter = weak.lock();
            if (waiter && s->remove(waiter)) {
              waiter->complete(asio::error::timed_out, Guard());
            }
          });
        });
      }
    };
    return asio::async_initiate<Token, void(std::error_code, Guard)>(std::move(init), token);
  }

  std::shared_ptr<State> s_;
};

}  // namespace rt
