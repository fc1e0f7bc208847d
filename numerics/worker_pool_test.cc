#include "numerics/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <array>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace dorek {
namespace {

// Every part runs once, each on its own thread, and run() returns only
// when all have ended; repeated pieces of work of every size reuse the
// same threads.
TEST(WorkerPool, RunsEachPartOnceOnItsOwnThreadAndWaitsForAll) {
  WorkerPool pool(3);
  ASSERT_EQ(pool.width(), 4);
  for (int round = 0; round < 200; ++round) {
    const int n = 1 + round % 4;
    std::array<int, 4> runs{};
    std::array<std::thread::id, 4> thread{};
    auto part = [&](int i) {
      ++runs[i];
      thread[i] = std::this_thread::get_id();
      // Some parts end long after the others.
      if (i == round % n) std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    pool.run(n, part);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(runs[i], i < n ? 1 : 0) << "round " << round;
    EXPECT_EQ(thread[0], std::this_thread::get_id());
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) EXPECT_NE(thread[i], thread[j]) << "round " << round;
  }
}

// More parts than the pool is wide run in their order on the caller.
TEST(WorkerPool, PartsBeyondItsWidthRunOneAfterAnotherOnTheCaller) {
  for (int helpers : {0, 2}) {
    WorkerPool pool(helpers);
    EXPECT_EQ(pool.width(), helpers + 1);
    int order = 0;
    std::array<int, 5> seen{};
    std::array<std::thread::id, 5> thread{};
    auto part = [&](int i) {
      seen[i] = order++;
      thread[i] = std::this_thread::get_id();
    };
    pool.run(5, part);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(seen[i], i);
      EXPECT_EQ(thread[i], std::this_thread::get_id());
    }
  }
}

// A part's exception reaches the caller after every part has ended; the
// lowest part's when several throw, and the pool still works afterwards.
TEST(WorkerPool, ExceptionOfAPartIsThrownToTheCaller) {
  WorkerPool pool(3);
  std::atomic<int> ended{0};
  auto part = [&](int i) {
    std::this_thread::sleep_for(std::chrono::microseconds(100 * (4 - i)));
    ++ended;
    if (i == 2) throw std::runtime_error("part 2");
    if (i == 3) throw std::runtime_error("part 3");
  };
  try {
    pool.run(4, part);
    ADD_FAILURE() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "part 2");
  }
  EXPECT_EQ(ended.load(), 4);
  int sum = 0;
  std::array<int, 4> value{};
  auto add = [&](int i) { value[i] = i + 1; };
  pool.run(4, add);
  for (int v : value) sum += v;
  EXPECT_EQ(sum, 10);
}

// A part that asks the pool for more parts gets them one after another on
// its own thread (a part must not wait for threads that are busy with the
// piece of work it belongs to).
TEST(WorkerPool, NestedWorkRunsOnTheCallingThread) {
  WorkerPool pool(3);
  std::array<std::array<std::thread::id, 4>, 4> inner{};
  std::array<std::thread::id, 4> outer{};
  auto part = [&](int i) {
    outer[i] = std::this_thread::get_id();
    auto sub = [&](int j) { inner[i][j] = std::this_thread::get_id(); };
    pool.run(4, sub);
  };
  pool.run(4, part);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(inner[i][j], outer[i]);
}

// Stop signals must reach the program's own thread, which holds them
// while it puts its outputs in place: the helpers block every signal.
TEST(WorkerPool, HelpersBlockEverySignal) {
  WorkerPool pool(2);
  std::array<bool, 3> blocked{};
  auto part = [&](int i) {
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    blocked[i] = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                 sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGQUIT) == 1;
  };
  pool.run(3, part);
  EXPECT_FALSE(blocked[0]);  // the caller's mask is its own
  EXPECT_TRUE(blocked[1]);
  EXPECT_TRUE(blocked[2]);
}

}  // namespace
}  // namespace dorek
