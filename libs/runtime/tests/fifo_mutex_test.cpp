#include <gtest/gtest.h>

#include <asio/experimental/awaitable_operators.hpp>
#include <atomic>
#include <thread>
#include <vector>

#include "rt/rt.hpp"
#include "run_sync.hpp"

using namespace std::chrono_literals;
using namespace asio::experimental::awaitable_operators;
using rt::testing::run_sync;

namespace {

using Log = rt::FifoMutex<std::vector<int>>;

// Polls (bounded) until `n` tasks wait on `m`.
template <class T>
bool wait_until_waiting(const rt::FifoMutex<T>& m, std::size_t n) {
  for (int i = 0; i < 5000; ++i) {
    if (m.waiting() == n) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

bool wait_for_flag(const std::atomic<bool>& flag) {
  for (int i = 0; i < 5000 && !flag; ++i) std::this_thread::sleep_for(1ms);
  return flag;
}

// Coroutines take what they use as parameters: a capturing lambda would dangle once it returns.
asio::awaitable<void> append_twice(Log* m, int i, std::atomic<int>* done) {
  {
    auto g = co_await m->lock();
    g->push_back(i);
    co_await rt::sleep(1ms);  // the guard is held across an await
    g->push_back(i);
  }  // released before it counts as done, so that the test can take the lock then
  ++*done;
}

asio::awaitable<bool> got_within(Log* m, std::chrono::milliseconds d) {
  auto g = co_await m->lock_for(d);
  co_return g.has_value();
}

asio::awaitable<void> note_timeout(Log* m, std::chrono::milliseconds d, std::atomic<bool>* out) {
  auto g = co_await m->lock_for(d);
  *out = !g.has_value();
}

asio::awaitable<void> append_one(Log* m, int value, std::atomic<bool>* out) {
  (co_await m->lock())->push_back(value);  // released before the flag is set
  *out = true;
}

// Each lock races a short sleep, which wins; the operator cancels the lock operation.
asio::awaitable<std::size_t> lose_both_races(Log* m) {
  auto a = co_await (m->lock() || rt::sleep(20ms));
  auto b = co_await (m->lock_for(1h) || rt::sleep(20ms));
  co_return a.index() * 10 + b.index();
}

}  // namespace

TEST(FifoMutex, WaitersAreServedInArrivalOrderAndNobodyBarges) {
  rt::Runtime runtime(4, 1);
  Log m;
  auto held = m.try_lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE(m.try_lock());

  constexpr int kWaiters = 8;
  std::atomic<int> done = 0;
  for (int i = 0; i < kWaiters; ++i) {
    runtime.spawn(append_twice(&m, i, &done));
    ASSERT_TRUE(wait_until_waiting(m, static_cast<std::size_t>(i + 1)));
  }
  held->release();
  // The lock went straight to the first waiter: an outsider cannot take it in between.
  EXPECT_FALSE(m.try_lock());
  for (int i = 0; i < 5000 && done < kWaiters; ++i) std::this_thread::sleep_for(1ms);
  ASSERT_EQ(done, kWaiters);

  auto g = m.try_lock();
  ASSERT_TRUE(g);
  std::vector<int> expected;
  for (int i = 0; i < kWaiters; ++i) expected.insert(expected.end(), {i, i});
  EXPECT_EQ(**g, expected);
}

TEST(FifoMutex, TimedLock) {
  rt::Runtime runtime(2, 1);
  Log m;

  EXPECT_TRUE(run_sync(runtime, got_within(&m, 10ms)));  // free: granted at once

  auto held = m.try_lock();
  ASSERT_TRUE(held);
  std::thread releaser([&] {
    wait_until_waiting(m, 1);
    held->release();
  });
  EXPECT_TRUE(run_sync(runtime, got_within(&m, 10s)));  // released while waiting
  releaser.join();

  held = m.try_lock();
  ASSERT_TRUE(held);
  EXPECT_FALSE(run_sync(runtime, got_within(&m, 20ms)));  // held throughout
  EXPECT_EQ(m.waiting(), 0u);
  held->release();
  EXPECT_TRUE(m.try_lock());
}

TEST(FifoMutex, TimedOutWaiterDoesNotTakeTheNextTurn) {
  rt::Runtime runtime(2, 1);
  Log m;
  auto held = m.try_lock();
  ASSERT_TRUE(held);

  std::atomic<bool> timed_out = false, later_got_it = false;
  runtime.spawn(note_timeout(&m, 30ms, &timed_out));
  ASSERT_TRUE(wait_until_waiting(m, 1));
  runtime.spawn(append_one(&m, 2, &later_got_it));
  ASSERT_TRUE(wait_for_flag(timed_out));
  EXPECT_EQ(m.waiting(), 1u);
  EXPECT_FALSE(later_got_it);

  held->release();
  ASSERT_TRUE(wait_for_flag(later_got_it));
  auto g = m.try_lock();
  ASSERT_TRUE(g);
  EXPECT_EQ(**g, std::vector<int>{2});
}

TEST(FifoMutex, CancelledWaitersLeaveTheQueue) {
  rt::Runtime runtime(2, 1);
  Log m;
  auto held = m.try_lock();
  ASSERT_TRUE(held);

  EXPECT_EQ(run_sync(runtime, lose_both_races(&m)), 11u);
  EXPECT_EQ(m.waiting(), 0u);

  held->release();
  EXPECT_TRUE(m.try_lock());  // no abandoned waiter kept the lock
}

TEST(FifoMutex, MovedGuardReleasesOnce) {
  rt::FifoMutex<int> m(5);
  auto g = m.try_lock();
  ASSERT_TRUE(g);
  rt::FifoMutex<int>::Guard moved = std::move(*g);
  EXPECT_FALSE(*g);
  EXPECT_EQ(*moved, 5);
  g.reset();
  EXPECT_FALSE(m.try_lock());
  moved = rt::FifoMutex<int>::Guard();
  EXPECT_TRUE(m.try_lock());
}
