// The host's connection threads: as many as there are busy connections, up to the cap.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>

#include "headless/connection_pool.hpp"

using namespace std::chrono_literals;
using telvane::headless::ConnectionPool;

namespace {

// Jobs that hold their thread until released, like open connections.
struct Gate {
  std::mutex m;
  std::condition_variable cv;
  std::size_t started = 0;
  std::size_t finished = 0;
  bool open = false;

  std::function<void()> job() {
    return [this] {
      std::unique_lock lock(m);
      ++started;
      cv.notify_all();
      cv.wait_for(lock, 10s, [this] { return open; });
      ++finished;
      cv.notify_all();
    };
  }
  // Waits (bounded) until `n` jobs have started; the count then.
  std::size_t started_at_least(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(m);
    cv.wait_for(lock, limit, [&] { return started >= n; });
    return started;
  }
  void release() {
    std::lock_guard lock(m);
    open = true;
    cv.notify_all();
  }
  bool all_finished(std::size_t n) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, 5s, [&] { return finished == n; });
  }
};

template <class F>
bool eventually(F done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

}  // namespace

TEST(ConnectionPool, RunsEveryBusyJobAtOnceUpToTheCap) {
  struct Case {
    std::size_t cap;
    std::size_t jobs;
  };
  for (const Case k : {Case{200, 150}, Case{8, 20}}) {
    SCOPED_TRACE(k.cap);
    Gate gate;
    ConnectionPool pool(k.cap);
    for (std::size_t i = 0; i < k.jobs; ++i) pool.enqueue(gate.job());
    const std::size_t at_once = std::min(k.cap, k.jobs);
    EXPECT_EQ(gate.started_at_least(at_once), at_once);
    if (k.jobs > k.cap) {
      // The rest wait for a thread, and get one as the first ones end.
      EXPECT_EQ(gate.started_at_least(at_once + 1, 200ms), at_once);
    }
    EXPECT_EQ(pool.threads(), at_once);
    gate.release();
    EXPECT_TRUE(gate.all_finished(k.jobs));
  }
}

TEST(ConnectionPool, ReusesIdleThreadsAndLetsThemGo) {
  ConnectionPool pool(16, 100ms);
  std::atomic<int> ran = 0;
  for (int i = 0; i < 20; ++i) {
    pool.enqueue([&] { ++ran; });
    ASSERT_TRUE(eventually([&] { return ran == i + 1; }));
  }
  EXPECT_EQ(pool.threads(), 1u);  // one job at a time needs one thread
  EXPECT_TRUE(eventually([&] { return pool.threads() == 0; }));
  pool.enqueue([&] { ++ran; });  // and starts one again when needed
  EXPECT_TRUE(eventually([&] { return ran == 21; }));
}

TEST(ConnectionPool, ShutdownRunsWhatIsQueuedAndJoins) {
  Gate gate;
  std::atomic<int> after = 0;
  {
    ConnectionPool pool(1);
    pool.enqueue(gate.job());
    ASSERT_EQ(gate.started_at_least(1), 1u);
    pool.enqueue([&] { ++after; });
    pool.enqueue([&] { ++after; });
    std::thread release([&] {
      std::this_thread::sleep_for(50ms);
      gate.release();
    });
    pool.shutdown();
    release.join();
    EXPECT_EQ(after, 2);
    EXPECT_EQ(pool.threads(), 0u);
  }
  EXPECT_TRUE(gate.all_finished(1));
}
