// Worker threads for coroutines and a separate pool for blocking work. Destruction stops the
// workers, joins every thread and drops work that had not run.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/thread_pool.hpp>
#include <asio/use_awaitable.hpp>

namespace rt {

class Runtime {
 public:
  // 0 workers means one per hardware thread.
  explicit Runtime(std::size_t workers = 0, std::size_t blocking_threads = 32);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  asio::io_context::executor_type executor() { return io_.get_executor(); }
  asio::thread_pool::executor_type blocking_executor() { return blocking_.get_executor(); }

  // Starts a coroutine on the workers; its result and any exception are dropped.
  template <class Awaitable>
  void spawn(Awaitable&& a) {
    asio::co_spawn(executor(), std::forward<Awaitable>(a), asio::detached);
  }

  // Starts a coroutine on the workers and hands its outcome to `done(std::exception_ptr, R)`.
  template <class Awaitable, class Done>
  void spawn(Awaitable&& a, Done&& done) {
    asio::co_spawn(executor(), std::forward<Awaitable>(a), std::forward<Done>(done));
  }

 private:
  asio::io_context io_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keep_running_;
  asio::thread_pool blocking_;
  std::vector<std::thread> workers_;
};

// Waits on a steady_timer of the current executor.
inline asio::awaitable<void> sleep(std::chrono::steady_clock::duration d) {
  asio::steady_timer timer(co_await asio::this_coro::executor, d);
  co_await timer.async_wait(asio::use_awaitable);
}

}  // namespace rt
