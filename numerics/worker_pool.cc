#include "numerics/worker_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>

namespace dorek {
namespace {

// Checks of the generation before a helper sleeps, a tenth of a
// millisecond or so: the pieces of work of a fit follow each other that
// closely while it searches, but a longer spin takes the processor from
// the program's own thread when the helpers share its core.
constexpr int kSpins = 5000;

inline void spin_pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

WorkerPool::WorkerPool(int helpers) {
  helpers = std::max(helpers, 0);
  errors_.resize(static_cast<size_t>(helpers) + 1);
  if (helpers == 0) return;
  // The helpers inherit this mask: no signal is ever delivered to them.
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  try {
    threads_.reserve(static_cast<size_t>(helpers));
    for (int i = 1; i <= helpers; ++i) threads_.emplace_back([this, i] { serve(i); });
  } catch (...) {
    // Fewer threads than asked for: the pool works with those it has.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errors_.resize(threads_.size() + 1);
}

WorkerPool::~WorkerPool() {
  if (threads_.empty()) return;
  stopping_ = true;
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::run_parts(int n, void* target, Call call) {
  if (n <= 0) return;
  if (n == 1 || n > width() || busy_.exchange(true, std::memory_order_acquire)) {
    for (int i = 0; i < n; ++i) call(target, i);
    return;
  }
  struct Free {
    std::atomic<bool>& busy;
    ~Free() { busy.store(false, std::memory_order_release); }
  } free_pool{busy_};
  for (std::exception_ptr& e : errors_) e = nullptr;
  // Every helper takes part in every piece of work, those without a part
  // too: so none can still be reading the last piece's settings when the
  // next one is set.
  parts_ = n;
  target_ = target;
  call_ = call;
  pending_.store(static_cast<std::uint32_t>(threads_.size()), std::memory_order_relaxed);
  generation_.fetch_add(1, std::memory_order_release);
  generation_.notify_all();
  try {
    call(target, 0);
  } catch (...) {
    errors_[0] = std::current_exception();
  }
  for (std::uint32_t left; (left = pending_.load(std::memory_order_acquire)) != 0;)
    pending_.wait(left, std::memory_order_acquire);
  for (int i = 0; i < n; ++i)
    if (errors_[i]) std::rethrow_exception(errors_[i]);
}

void WorkerPool::serve(int index) {
  std::uint32_t seen = 0;
  for (;;) {
    // A short spin first: pieces of work follow each other closely while
    // a run is busy, and a sleep and wake-up cost more than the wait.
    std::uint32_t now = generation_.load(std::memory_order_acquire);
    for (int k = 0; k < kSpins && now == seen; ++k) {
      spin_pause();
      now = generation_.load(std::memory_order_acquire);
    }
    while (now == seen) {
      generation_.wait(seen, std::memory_order_acquire);
      now = generation_.load(std::memory_order_acquire);
    }
    seen = now;
    if (stopping_) return;
    if (index < parts_) {
      try {
        call_(target_, index);
      } catch (...) {
        errors_[index] = std::current_exception();
      }
    }
    if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) pending_.notify_one();
  }
}

int helper_threads(int most) {
  cpu_set_t cpus;
  int usable = 0;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) usable = CPU_COUNT(&cpus);
  if (usable <= 0) usable = static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(usable - 1, 0, std::max(most, 0));
}

}  // namespace dorek
