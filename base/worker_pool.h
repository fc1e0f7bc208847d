// Threads that run the independent parts of one piece of work side by
// side, for work whose result must not depend on how it was split: each
// part writes only its own data, and the caller reads them after run()
// returns, as if the parts had run one after another.
//
// The pool belongs to one run (the program's run record holds it); the
// threads wait between pieces of work and end with the pool. They are
// started with every signal blocked, so that a stop signal always reaches
// the program's own thread, which holds such signals while it puts its
// outputs in place.
#ifndef DOREK_BASE_WORKER_POOL_H_
#define DOREK_BASE_WORKER_POOL_H_

#include <atomic>
#include <cstdint>
#include <ctime>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/stop_signals.h"

namespace dorek {

class WorkerPool {
 public:
  // A pool of `helpers` threads besides the caller's (0: every part runs
  // on the calling thread).
  explicit WorkerPool(int helpers);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Parts that can run at once: the helpers and the calling thread.
  int width() const { return static_cast<int>(threads_.size()) + 1; }

  // Whether run() would now run parts side by side: the pool has helpers,
  // is not busy, and its last piece of work was not held up, or was so
  // long ago. A piece is held up when it takes much longer than its
  // longest part took of processor time: on a machine busy with other
  // work, a helper that took a part and then lost its processor makes the
  // caller wait. The pool then runs its work on the calling thread alone
  // for a while (a millisecond; while hold-ups are frequent, about three
  // of the last sixteen pieces or more, twice as long as the last time, up
  // to half a second) before it tries its helpers again. A caller
  // that can do its work either way (more points a round, or fewer) asks
  // this first.
  bool parallel() const;

  // Runs part(0) .. part(n - 1) and returns when all have ended. The
  // calling thread and the helpers take the parts in turn, in their order,
  // each the next one not yet taken: on a busy machine a helper that has
  // not woken up yet takes none, and the caller runs them itself. An
  // exception of a part is thrown here once every part has ended (that of
  // the lowest part when several throw). With more parts than width(),
  // called while the pool is busy (from a part, or from another thread),
  // or while parallel() is false, it runs the parts one after another on
  // the calling thread.
  template <class F>
  void run(int n, F& part) {
    run_parts(n, &part, [](void* p, int i) { (*static_cast<F*>(p))(i); });
  }

 private:
  using Call = void (*)(void*, int);
  void run_parts(int n, void* target, Call call);
  void serve();
  // Takes and runs parts while the current piece has any left, from the
  // state `work` of the work word on; returns the state in which none was
  // left.
  std::uint64_t take_parts(std::uint64_t work);

  std::vector<std::thread> threads_;
  std::vector<std::exception_ptr> errors_;
  // The piece of work: its number (bits 32 to 63; all bits set when the
  // pool ends), its parts (bits 16 to 31) and the next part to take (bits
  // 0 to 15). The helpers wait on it.
  std::atomic<std::uint64_t> work_{0};
  // Parts of the current piece that have ended; the caller waits on it.
  std::atomic<std::uint32_t> ended_{0};
  std::uint32_t pieces_ = 0;
  // Processor time of each part of the current piece, in nanoseconds.
  std::vector<std::int64_t> part_cpu_;
  // Until when (steady clock, nanoseconds) the pool runs its work on the
  // calling thread alone, and for how long the next hold-up sets it.
  std::atomic<std::int64_t> serial_until_ns_{0};
  std::int64_t backoff_ns_;
  // The share of recent pieces that were held up (a moving average).
  double held_share_ = 0;
  void* target_ = nullptr;
  Call call_ = nullptr;
  std::atomic<bool> busy_{false};
};

// The steady clock's reading, in nanoseconds.
std::int64_t now_ns();

// A clock's reading t in nanoseconds.
constexpr std::int64_t timespec_ns(const timespec& t) {
  return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// Processor time of the calling thread, in nanoseconds.
std::int64_t thread_cpu_ns();

// The clock of the calling thread's processor time, which other threads
// of the program read with cpu_ns_of.
clockid_t thread_cpu_clock();
std::int64_t cpu_ns_of(clockid_t clock);

// Lowers the scheduling of the calling thread, and of it alone, to the
// lowest there is (SCHED_IDLE): it runs on processors that nothing else
// wants, and a thread of normal priority beside it, the program's own or
// another's, takes the processor from it at once. Never raised back
// (that may need a privilege). Whether it could.
bool lower_thread_priority();

// A bell that one thread waits on until another rings it. The waiter
// reads rung() where it finds nothing to do (under the lock that guards
// what it waits for), lets the lock go and waits while the bell has not
// rung since; the other thread changes what is waited for and rings.
// Ringing never waits: a condition variable's notify may wait until the
// threads it woke before have run, which for a thread at the lowest
// priority beside other work can take most of a second, and so kept the
// program's own thread waiting on its idlest worker. A wait may also end
// without a ring: the waiter looks again at what it waits for.
class Doorbell {
 public:
  std::uint32_t rung() const { return count_.load(std::memory_order_acquire); }
  void ring();
  // Until the bell rings after `seen` was read from rung() (at once when
  // it has rung already), or at most `most_ns` nanoseconds (below 0: no
  // limit).
  void wait(std::uint32_t seen, std::int64_t most_ns = -1);

 private:
  std::atomic<std::uint32_t> count_{0};
};

// The processors that a CPU quota of `quota` microseconds every `period`
// gives, rounded up (a quota of 1.5 processors lets a second one run part
// of the time); 0 when there is no quota (either not above 0).
int quota_processors(long long quota, long long period);

// The processors of a cgroup's CPU quota: from the text of its cpu.max
// (cgroup v2: "max 100000", or "200000 100000"); 0 for none or a text
// that is not one.
int cpu_max_processors(std::string_view text);

// The processors of the strictest CPU quota over the cgroups of a
// process, given the text of its /proc/self/cgroup and where the cgroup
// file systems are mounted (/sys/fs/cgroup): each cgroup's and each of its
// parents' cpu.max (v2) or cpu.cfs_quota_us over cpu.cfs_period_us (v1),
// as far as they can be read; 0 when none sets a quota.
int cgroup_quota_processors(std::string_view proc_cgroup, const std::string& mount_root);

// The processors the program may use: those of its affinity mask, no more
// than its cgroups' CPU quota gives (as in a container given two cores on
// a large host). Read anew at every call.
int usable_processors();

// The processors the program may use that other programs do not keep
// busy at the moment, `own` of the program's threads ready to run (the
// caller's among them) counted as its own (at least 0); of `usable`
// processors, as usable_processors() gave them.
int processors_to_spare(int own, int usable);
inline int processors_to_spare(int own) { return processors_to_spare(own, usable_processors()); }

// Helper threads for a run's pool: one fewer than the processors to spare
// (at least 0), at most `most`.
int helper_threads(int most);

}  // namespace dorek

#endif  // DOREK_BASE_WORKER_POOL_H_
