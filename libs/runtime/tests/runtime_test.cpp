/*
 * Tests that spawn_blocking runs its work on the runtime's blocking pool and resumes the awaiting
 * coroutine on a worker thread. They also check that it delivers a value, a void completion and a
 * thrown exception, the last as an error whose joined text reads "Task join: boom". A further test
 * checks that destroying a runtime whose only worker holds an hour-long sleep returns. Each
 * coroutine runs through run_sync on its own runtime.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "rt/rt.hpp"
#include "run_sync.hpp"

using namespace std::chrono_literals;
using rt::testing::run_sync;

// Coroutines take what they use as parameters: a capturing lambda would dangle once it returns.
namespace {

asio::awaitable<std::vector<bool>> where_it_runs(rt::Runtime* runtime) {
  // The lambda checks, from inside the pool thread, that it is on the blocking executor and not on
  // a worker; the second vector entry checks the thread again after the co_await has resumed.
  auto on_pool = co_await rt::spawn_blocking(*runtime, [runtime] {
    return runtime->blocking_executor().running_in_this_thread() && !runtime->executor().running_in_this_thread();
  });
  co_return std::vector<bool>{*on_pool, runtime->executor().running_in_this_thread()};
}

asio::awaitable<int> blocking_value(rt::Runtime* runtime) {
  auto r = co_await rt::spawn_blocking(*runtime, [] { return 42; });
  co_return r ? *r : -1;
}

asio::awaitable<bool> blocking_void(rt::Runtime* runtime) {
  auto side = std::make_shared<int>(0);
  auto work = [side] { *side = 7; };  // named: see rt/spawn_blocking.hpp
  auto r = co_await rt::spawn_blocking(*runtime, std::move(work));
  co_return r.has_value() && *side == 7;
}

asio::awaitable<std::string> blocking_throws(rt::Runtime* runtime) {
  auto r = co_await rt::spawn_blocking(*runtime, []() -> int { throw std::runtime_error("boom"); });
  co_return r ? std::string("no error") : rt::join_text(r.error());
}

asio::awaitable<void> sleep_long(std::atomic<bool>* started) {
  *started = true;
  co_await rt::sleep(1h);
}

}  // namespace

TEST(SpawnBlocking, RunsOnThePoolAndResumesOnAWorker) {
  rt::Runtime runtime(2, 2);
  auto where = run_sync(runtime, where_it_runs(&runtime));
  EXPECT_TRUE(where[0]);
  EXPECT_TRUE(where[1]);
}

TEST(SpawnBlocking, ValueVoidAndException) {
  rt::Runtime runtime(2, 2);
  EXPECT_EQ(run_sync(runtime, blocking_value(&runtime)), 42);
  EXPECT_TRUE(run_sync(runtime, blocking_void(&runtime)));
  EXPECT_EQ(run_sync(runtime, blocking_throws(&runtime)), "Task join: boom");
}

// Passes when the destructor returns: it drops the work guard and stops io_, so the worker leaves
// run() while the sleep is still pending.
TEST(Runtime, DestructionWithPendingWorkDoesNotHang) {
  std::atomic<bool> started = false;
  {
    rt::Runtime runtime(1, 1);
    runtime.spawn(sleep_long(&started));
    for (int i = 0; i < 5000 && !started; ++i) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(started);
  }
}
