// Runs a coroutine on a runtime and waits (bounded) for its result on the test thread.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <stdexcept>

#include "rt/runtime.hpp"

namespace rt::testing {

// Spawns `a` with a completion handler that puts its exception or its single result into a
// promise, then blocks the calling thread on the future; get rethrows an exception raised inside
// the coroutine.
template <class R>
R run_sync(Runtime& rt, asio::awaitable<R> a, std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::promise<R> p;
  auto f = p.get_future();
  rt.spawn(std::move(a), [&p](std::exception_ptr e, auto... r) {
    if (e)
      p.set_exception(e);
    else
      p.set_value(std::move(r)...);
  });
  // A coroutine still running after `limit` (ten seconds by default) becomes a runtime_error on
  // the test thread rather than a hung test.
  if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("coroutine did not finish");
  return f.get();
}

// The void form: the handler receives only the exception pointer, since a void awaitable completes
// with no value.
inline void run_sync(Runtime& rt, asio::awaitable<void> a, std::chrono::seconds limit = std::chrono::seconds(10)) {
  std::promise<void> p;
  auto f = p.get_future();
  rt.spawn(std::move(a), [&p](std::exception_ptr e) {
    if (e)
      p.set_exception(e);
    else
      p.set_value();
  });
  if (f.wait_for(limit) != std::future_status::ready) throw std::runtime_error("coroutine did not finish");
  f.get();
}

}  // namespace rt::testing
