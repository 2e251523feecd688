#include <functional>
#include <list>
#include <mutex>
#include <system_error>

#include <asio/any_io_executor.hpp>
#include <asio/associated_cancellation_slot.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/error.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/strand.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>

#include "rt/fifo_mutex.hpp"

namespace rt::detail {

namespace {

using Complete = std::move_only_function<void(std::error_code, LockHold)>;

struct Waiter {
  Complete complete;
  std::function<void()> stop_timer;  // empty without a timeout
};

}  // namespace

struct FifoLock::Queue {
  mutable std::mutex m;
  bool locked = false;
  std::list<std::shared_ptr<Waiter>> waiters;

  // True when `w` was still queued; it is not any more.
  bool remove(const std::shared_ptr<Waiter>& w) {
    std::lock_guard lk(m);
    for (auto it = waiters.begin(); it != waiters.end(); ++it) {
      if (*it == w) {
        waiters.erase(it);
        return true;
      }
    }
    return false;
  }
};

namespace {

void abandon(const std::shared_ptr<Waiter>& w, std::error_code why) {
  if (w->stop_timer) w->stop_timer();
  w->complete(why, LockHold());
}

// Queues the caller unless the lock came free in the meantime; completes with a hold, or with
// an error and an empty hold (timed out, cancelled).
template <class Token>
auto acquire(std::shared_ptr<FifoLock> self, FifoLock::Queue& q, asio::any_io_executor ex,
             std::optional<std::chrono::steady_clock::duration> timeout, Token&& token) {
  auto init = [self = std::move(self), &q, ex, timeout](auto handler) {
    auto resume_on = asio::get_associated_executor(handler, ex);
    auto slot = asio::get_associated_cancellation_slot(handler);
    auto w = std::make_shared<Waiter>();
    w->complete = [h = std::move(handler), resume_on](std::error_code ec, LockHold hold) mutable {
      asio::post(resume_on, [h = std::move(h), ec, hold = std::move(hold)]() mutable {
        asio::get_associated_cancellation_slot(h).clear();
        std::move(h)(ec, std::move(hold));
      });
    };
    // The queue lives as long as `self`, which every callback below keeps.
    if (slot.is_connected()) {
      slot.assign([self, &q, weak = std::weak_ptr<Waiter>(w)](asio::cancellation_type type) {
        if (type == asio::cancellation_type::none) return;
        auto waiter = weak.lock();
        if (waiter && q.remove(waiter)) abandon(waiter, asio::error::operation_aborted);
      });
    }
    std::unique_lock lk(q.m);
    if (!q.locked) {  // released between try_lock and here
      q.locked = true;
      lk.unlock();
      w->complete({}, LockHold(self));
      return;
    }
    q.waiters.push_back(w);
    if (timeout) {
      // Timer operations stay on one strand: the expiry wait is started before any release can
      // stop it, since both are posted in that order while the queue is locked.
      auto strand = asio::make_strand(ex);
      auto timer = std::make_shared<asio::steady_timer>(strand, *timeout);
      w->stop_timer = [strand, timer] { asio::post(strand, [timer] { timer->cancel(); }); };
      asio::post(strand, [self, &q, timer, weak = std::weak_ptr<Waiter>(w)] {
        timer->async_wait([self, &q, timer, weak](std::error_code) {
          auto waiter = weak.lock();
          if (waiter && q.remove(waiter)) waiter->complete(asio::error::timed_out, LockHold());
        });
      });
    }
  };
  return asio::async_initiate<Token, void(std::error_code, LockHold)>(std::move(init), token);
}

}  // namespace

FifoLock::FifoLock() : q_(std::make_unique<Queue>()) {}
FifoLock::~FifoLock() = default;

std::optional<LockHold> FifoLock::try_lock(const std::shared_ptr<FifoLock>& self) {
  std::lock_guard lk(self->q_->m);
  if (self->q_->locked) return std::nullopt;
  self->q_->locked = true;
  return LockHold(self);
}

// Both are called after a failed try_lock; acquire looks at the flag again under the mutex.
asio::awaitable<LockHold> FifoLock::lock(std::shared_ptr<FifoLock> self) {
  auto ex = co_await asio::this_coro::executor;
  // Built outside the co_await expression: GCC 12 mishandles temporaries living across it.
  auto acquiring = acquire(self, *self->q_, ex, std::nullopt, asio::use_awaitable);
  co_return co_await std::move(acquiring);
}

asio::awaitable<LockHold> FifoLock::lock_for(std::shared_ptr<FifoLock> self,
                                             std::chrono::steady_clock::duration timeout) {
  auto ex = co_await asio::this_coro::executor;
  std::error_code ec;
  auto acquiring = acquire(self, *self->q_, ex, timeout, asio::redirect_error(asio::use_awaitable, ec));
  auto hold = co_await std::move(acquiring);
  if (ec) co_return LockHold();
  co_return hold;
}

std::size_t FifoLock::waiting() const {
  std::lock_guard lk(q_->m);
  return q_->waiters.size();
}

void FifoLock::release(const std::shared_ptr<FifoLock>& self) {
  std::shared_ptr<Waiter> next;
  {
    std::lock_guard lk(self->q_->m);
    if (self->q_->waiters.empty()) {
      self->q_->locked = false;
      return;
    }
    next = std::move(self->q_->waiters.front());
    self->q_->waiters.pop_front();
  }
  if (next->stop_timer) next->stop_timer();
  next->complete({}, LockHold(self));
}

}  // namespace rt::detail
