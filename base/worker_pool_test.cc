#include "base/worker_pool.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <stdexcept>
#include <thread>

#include "testing/test_files.h"

namespace dorek {
namespace {

// Every part runs once, and run() returns only when all have ended;
// repeated pieces of work of every size reuse the same threads.
TEST(WorkerPool, RunsEachPartOnceAndWaitsForAll) {
  WorkerPool pool(3);
  ASSERT_EQ(pool.width(), 4);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + round % 4;
    std::array<std::atomic<int>, 4> runs{};
    std::atomic<int> ended{0};
    auto part = [&](int i) {
      ++runs[i];
      // Some parts end long after the others.
      if (i == round % n) std::this_thread::sleep_for(std::chrono::microseconds(200));
      ++ended;
    };
    pool.run(n, part);
    EXPECT_EQ(ended.load(), n) << "round " << round;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(runs[i].load(), i < n ? 1 : 0) << "round " << round;
  }
}

// Parts that wait for each other: as many run at once as the pool is wide,
// each on a thread of its own, and the helpers block every signal, so that
// a stop signal reaches the program's own thread, which holds such signals
// while it puts its outputs in place.
TEST(WorkerPool, PartsRunSideBySideAndHelpersBlockEverySignal) {
  WorkerPool pool(3);
  std::atomic<int> started{0};
  std::array<std::thread::id, 4> thread{};
  std::array<bool, 4> blocked{}, met{};
  auto part = [&](int i) {
    thread[i] = std::this_thread::get_id();
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    blocked[i] = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                 sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGQUIT) == 1;
    ++started;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (started.load() < 4 && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    met[i] = started.load() == 4;
  };
  pool.run(4, part);
  int on_caller = 0;
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(met[i]) << "part " << i;
    for (int j = i + 1; j < 4; ++j) EXPECT_NE(thread[i], thread[j]);
    if (thread[i] == std::this_thread::get_id()) {
      ++on_caller;
      EXPECT_FALSE(blocked[i]);  // the caller's mask is its own
    } else {
      EXPECT_TRUE(blocked[i]) << "part " << i;
    }
  }
  EXPECT_EQ(on_caller, 1);
}

// A piece that takes much longer than its parts' processor time (here a
// part that sleeps, as a helper that lost its processor would) makes the
// pool run its work on the calling thread alone for a while; then it uses
// its helpers again.
TEST(WorkerPool, AHeldUpPieceMakesItRunAloneForAWhile) {
  WorkerPool pool(2);
  EXPECT_TRUE(pool.parallel());
  auto held = [](int i) {
    if (i == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  pool.run(2, held);
  EXPECT_FALSE(pool.parallel());
  std::array<std::thread::id, 3> thread{};
  auto where = [&](int i) { thread[i] = std::this_thread::get_id(); };
  pool.run(3, where);
  for (const std::thread::id& id : thread) EXPECT_EQ(id, std::this_thread::get_id());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // the longest wait
  EXPECT_TRUE(pool.parallel());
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

// A thread waiting on a doorbell sleeps until it rings, and wakes then; a
// wait for a ring it has not seen yet ends at once, and a wait with a limit
// ends without one.
TEST(WorkerPool, ADoorbellWakesTheThreadWaitingOnIt) {
  Doorbell bell;
  const std::uint32_t seen = bell.rung();
  std::atomic<pid_t> tid{0};
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    tid = gettid();
    bell.wait(seen);
    woke = true;
  });
  // Until the waiter sleeps in its wait (its state "S" in the kernel's
  // view), or has returned from it.
  auto state = [&] {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid.load()) + "/stat");
    std::string line;
    std::getline(stat, line);
    const size_t paren = line.rfind(')');
    return paren == std::string::npos || paren + 2 >= line.size() ? '?' : line[paren + 2];
  };
  while (tid == 0) std::this_thread::yield();
  while (!woke && state() != 'S') std::this_thread::yield();
  EXPECT_FALSE(woke) << "the wait ended before the bell rang";
  bell.ring();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_NE(bell.rung(), seen);
  bell.wait(seen);
  bell.wait(bell.rung(), 1'000'000);
}

// A thread that lowers its priority runs at the lowest policy there is,
// alone: the thread that started it keeps its own, and so does a thread
// started after it.
TEST(WorkerPool, LoweringAThreadLowersThatThreadAlone) {
  auto policy = [] {
    int p = -1;
    sched_param param{};
    pthread_getschedparam(pthread_self(), &p, &param);
    return p;
  };
  const int before = policy();
  int lowered = -1;
  bool lowered_ok = false;
  std::thread([&] {
    lowered_ok = lower_thread_priority();
    lowered = policy();
  }).join();
  int later = -1;
  std::thread([&] { later = policy(); }).join();
  EXPECT_TRUE(lowered_ok);
  EXPECT_EQ(lowered, SCHED_IDLE);
  EXPECT_EQ(policy(), before);
  EXPECT_EQ(later, before);
}

// With the program's own ready threads counted as many as there can be,
// no processor is another program's: every one it may use is to spare.
TEST(WorkerPool, ProcessorsToSpareLeaveOutTheProgramsOwnThreads) {
  EXPECT_GE(usable_processors(), 1);
  EXPECT_EQ(processors_to_spare(1 << 20), usable_processors());
  EXPECT_GE(processors_to_spare(1), 0);
  EXPECT_LE(processors_to_spare(1), usable_processors());
}

// A CPU quota gives its processors rounded up; none, or a text that is
// not a quota, gives 0 (no limit).
TEST(WorkerPool, AQuotaGivesItsProcessorsRoundedUp) {
  EXPECT_EQ(quota_processors(200000, 100000), 2);
  EXPECT_EQ(quota_processors(150000, 100000), 2);
  EXPECT_EQ(quota_processors(50000, 100000), 1);
  EXPECT_EQ(quota_processors(-1, 100000), 0);
  EXPECT_EQ(quota_processors(100000, 0), 0);
  EXPECT_EQ(cpu_max_processors("200000 100000"), 2);
  EXPECT_EQ(cpu_max_processors("250000 100000"), 3);
  EXPECT_EQ(cpu_max_processors("max 100000"), 0);
  EXPECT_EQ(cpu_max_processors(""), 0);
  EXPECT_EQ(cpu_max_processors("200000"), 0);
  EXPECT_EQ(cpu_max_processors("2e5 100000"), 0);
}

// The quota of a process's cgroups is the strictest of its own cgroup's
// and its parents', in the unified hierarchy (cpu.max) and in a v1
// hierarchy of the cpu controller (cpu.cfs_quota_us over
// cpu.cfs_period_us, mounted under its own name or under "cpu"); a cgroup
// without the files, or a process whose cgroups set none, has none.
TEST(WorkerPool, TheStrictestQuotaOfTheCgroupsAndTheirParents) {
  namespace fs = std::filesystem;
  const testing::ScopedTempDir tmp;
  const fs::path& root = tmp.path();
  fs::create_directories(root / "run/job");
  testing::write_file(root / "cpu.max", "max 100000\n");
  testing::write_file(root / "run/cpu.max", "300000 100000\n");
  testing::write_file(root / "run/job/cpu.max", "max 100000\n");
  EXPECT_EQ(cgroup_quota_processors("0::/run/job\n", root.string()), 3);
  EXPECT_EQ(cgroup_quota_processors("0::/\n", root.string()), 0);
  EXPECT_EQ(cgroup_quota_processors("0::/elsewhere\n", root.string()), 0);
  testing::write_file(root / "run/job/cpu.max", "150000 100000\n");
  EXPECT_EQ(cgroup_quota_processors("0::/run/job\n", root.string()), 2);

  fs::create_directories(root / "cpu,cpuacct/box");
  testing::write_file(root / "cpu,cpuacct/box/cpu.cfs_quota_us", "100000\n");
  testing::write_file(root / "cpu,cpuacct/box/cpu.cfs_period_us", "100000\n");
  testing::write_file(root / "cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
  testing::write_file(root / "cpu,cpuacct/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(cgroup_quota_processors("4:memory:/box\n2:cpu,cpuacct:/box\n", root.string()), 1);
  EXPECT_EQ(cgroup_quota_processors("2:cpu,cpuacct:/\n", root.string()), 0);
  EXPECT_EQ(cgroup_quota_processors("4:memory:/box\n", root.string()), 0);
  fs::create_directories(root / "cpu/box");
  testing::write_file(root / "cpu/box/cpu.cfs_quota_us", "400000\n");
  testing::write_file(root / "cpu/box/cpu.cfs_period_us", "100000\n");
  EXPECT_EQ(cgroup_quota_processors("1:cpu:/box\n", root.string()), 4);
  // Both hierarchies: the stricter.
  EXPECT_EQ(cgroup_quota_processors("1:cpu:/box\n0::/run/job\n", root.string()), 2);
  EXPECT_EQ(cgroup_quota_processors("", root.string()), 0);
}

}  // namespace
}  // namespace dorek
