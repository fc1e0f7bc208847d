#include "base/worker_pool.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>

namespace dorek {
namespace {

// Checks of the work word before a helper sleeps, a tenth of a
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

// The state of the work word that ends the pool.
constexpr std::uint64_t kEnd = ~std::uint64_t{0};

constexpr int parts_of(std::uint64_t work) { return static_cast<int>((work >> 16) & 0xffff); }
constexpr int next_of(std::uint64_t work) { return static_cast<int>(work & 0xffff); }

// A piece is held up when it took longer than twice its longest part's
// processor time and this much more (a helper's wake-up included).
constexpr std::int64_t kHoldUpSlackNs = 300000;
// How long the pool runs its work on the calling thread alone after a
// hold-up: a millisecond, or, while hold-ups are frequent (about three of
// the last sixteen pieces or more), twice as long as the last time, up to
// half a second.
constexpr std::int64_t kLeastBackoffNs = 1000000, kMostBackoffNs = 500000000;
constexpr double kOftenHeld = 0.15;

}  // namespace

WorkerPool::WorkerPool(int helpers) : backoff_ns_(kLeastBackoffNs) {
  helpers = std::clamp(helpers, 0, 255);
  // Without helpers every piece runs on the calling thread: nothing more
  // is needed.
  if (helpers == 0) return;
  {
    const SignalsBlockedForNewThreads blocked;
    try {
      threads_.reserve(static_cast<size_t>(helpers));
      for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { serve(); });
    } catch (...) {
      // Fewer threads than asked for: the pool works with those it has.
    }
  }
  errors_.resize(threads_.size() + 1);
  part_cpu_.resize(threads_.size() + 1);
}

WorkerPool::~WorkerPool() {
  if (threads_.empty()) return;
  work_.store(kEnd, std::memory_order_release);
  work_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void WorkerPool::run_parts(int n, void* target, Call call) {
  if (n <= 0) return;
  const std::int64_t start = now_ns();
  if (n == 1 || n > width() || start < serial_until_ns_.load(std::memory_order_relaxed) ||
      busy_.exchange(true, std::memory_order_acquire)) {
    for (int i = 0; i < n; ++i) call(target, i);
    return;
  }
  struct Free {
    std::atomic<bool>& busy;
    ~Free() { busy.store(false, std::memory_order_release); }
  } free_pool{busy_};
  // Every part of the last piece has ended: nothing reads these now.
  for (std::exception_ptr& e : errors_) e = nullptr;
  target_ = target;
  call_ = call;
  ended_.store(0, std::memory_order_relaxed);
  // Piece numbers run from 1 to 2^32 - 2.
  pieces_ = pieces_ >= 0xfffffffeu ? 1 : pieces_ + 1;
  const std::uint64_t work = (std::uint64_t{pieces_} << 32) | (static_cast<std::uint64_t>(n) << 16);
  work_.store(work, std::memory_order_release);
  work_.notify_all();
  take_parts(work);
  // Parts that helpers took may still run.
  for (std::uint32_t ended;
       (ended = ended_.load(std::memory_order_acquire)) != static_cast<std::uint32_t>(n);)
    ended_.wait(ended, std::memory_order_acquire);
  const std::int64_t end = now_ns();
  const std::int64_t longest = *std::max_element(part_cpu_.begin(), part_cpu_.begin() + n);
  const bool held = end - start > 2 * longest + kHoldUpSlackNs;
  held_share_ += ((held ? 1.0 : 0.0) - held_share_) / 16;
  if (held) {
    // A hold-up costs about a time slice of the scheduler, many times what
    // a piece gains: when they come often, the pool waits long before it
    // tries again.
    if (held_share_ > kOftenHeld) {
      backoff_ns_ = std::min(2 * backoff_ns_, kMostBackoffNs);
    } else {
      backoff_ns_ = kLeastBackoffNs;
    }
    serial_until_ns_.store(end + backoff_ns_, std::memory_order_relaxed);
  }
  for (int i = 0; i < n; ++i)
    if (errors_[i]) std::rethrow_exception(errors_[i]);
}

std::uint64_t WorkerPool::take_parts(std::uint64_t work) {
  for (;;) {
    // The settings of a piece stay as published with it until every part
    // has ended, and the part taken here has not.
    if (work == kEnd || next_of(work) >= parts_of(work)) return work;
    if (!work_.compare_exchange_weak(work, work + 1, std::memory_order_acq_rel,
                                     std::memory_order_acquire))
      continue;
    const int part = next_of(work);
    const int parts = parts_of(work);
    const std::int64_t cpu = thread_cpu_ns();
    try {
      call_(target_, part);
    } catch (...) {
      errors_[part] = std::current_exception();
    }
    part_cpu_[part] = thread_cpu_ns() - cpu;
    if (ended_.fetch_add(1, std::memory_order_acq_rel) + 1 == static_cast<std::uint32_t>(parts))
      ended_.notify_one();
    work = work_.load(std::memory_order_acquire);
  }
}

void WorkerPool::serve() {
  // The state of the work word when this helper last found nothing to
  // take; it waits for the next change.
  std::uint64_t seen = 0;
  for (;;) {
    // A short spin first: pieces of work follow each other closely while
    // a fit searches, and a sleep and wake-up cost more than the wait.
    std::uint64_t now = work_.load(std::memory_order_acquire);
    for (int k = 0; k < kSpins && now == seen; ++k) {
      spin_pause();
      now = work_.load(std::memory_order_acquire);
    }
    while (now == seen) {
      work_.wait(seen, std::memory_order_acquire);
      now = work_.load(std::memory_order_acquire);
    }
    if (now == kEnd) return;
    seen = take_parts(now);
    if (seen == kEnd) return;
  }
}

bool WorkerPool::parallel() const {
  return !threads_.empty() && !busy_.load(std::memory_order_relaxed) &&
         now_ns() >= serial_until_ns_.load(std::memory_order_relaxed);
}

std::int64_t now_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t thread_cpu_ns() { return cpu_ns_of(CLOCK_THREAD_CPUTIME_ID); }

clockid_t thread_cpu_clock() {
  clockid_t clock = CLOCK_THREAD_CPUTIME_ID;
  if (pthread_getcpuclockid(pthread_self(), &clock) != 0) clock = CLOCK_THREAD_CPUTIME_ID;
  return clock;
}

std::int64_t cpu_ns_of(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return timespec_ns(t);
}

bool lower_thread_priority() {
#ifdef SCHED_IDLE
  sched_param p{};
  p.sched_priority = 0;
  return pthread_setschedparam(pthread_self(), SCHED_IDLE, &p) == 0;
#else
  return false;
#endif
}

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

void Doorbell::ring() {
  count_.fetch_add(1, std::memory_order_release);
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count_), FUTEX_WAKE_PRIVATE,
          std::numeric_limits<int>::max(), nullptr, nullptr, 0);
}

void Doorbell::wait(std::uint32_t seen, std::int64_t most_ns) {
  timespec most{static_cast<time_t>(most_ns / 1000000000), static_cast<long>(most_ns % 1000000000)};
  // The kernel compares the count with `seen` and sleeps in one step: a
  // ring between the caller's rung() and this wait is never missed.
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&count_), FUTEX_WAIT_PRIVATE, seen,
          most_ns < 0 ? nullptr : &most, nullptr, 0);
}

int quota_processors(long long quota, long long period) {
  if (quota <= 0 || period <= 0) return 0;
  const long long n = quota / period + (quota % period != 0 ? 1 : 0);
  return static_cast<int>(std::min<long long>(n, 1 << 20));
}

namespace {

// The whole of text as a number; false for anything else.
bool whole_number(std::string_view text, long long& n) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, n);
  return error == std::errc{} && at == end;
}

// The first line of a small file, without its line end; empty when it
// cannot be read.
std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (in) std::getline(in, line);
  return line;
}

// The quota of a v1 cgroup directory (0: none).
int cfs_quota_processors(const std::string& dir) {
  long long quota = 0, period = 0;
  if (!whole_number(first_line(dir + "/cpu.cfs_quota_us"), quota) ||
      !whole_number(first_line(dir + "/cpu.cfs_period_us"), period))
    return 0;
  return quota_processors(quota, period);
}

// The strictest of two quotas, 0 being none.
int stricter(int a, int b) { return a == 0 ? b : b == 0 ? a : std::min(a, b); }

// The strictest quota of the cgroup at `path` under the directory `root`
// and of its parents, read by `quota_of` (a directory's quota, 0: none).
template <class QuotaOf>
int quota_up_from(const std::string& root, std::string_view path, QuotaOf quota_of) {
  int quota = 0;
  for (;;) {
    while (!path.empty() && path.back() == '/') path.remove_suffix(1);
    quota = stricter(quota, quota_of(root + std::string(path)));
    if (path.empty()) return quota;
    path = path.substr(0, path.rfind('/') + 1);
  }
}

}  // namespace

int cpu_max_processors(std::string_view text) {
  const size_t space = text.find(' ');
  if (space == std::string_view::npos) return 0;
  long long quota = 0, period = 0;
  if (!whole_number(text.substr(space + 1), period)) return 0;
  if (!whole_number(text.substr(0, space), quota)) return 0;  // "max" among them
  return quota_processors(quota, period);
}

int cgroup_quota_processors(std::string_view proc_cgroup, const std::string& mount_root) {
  int quota = 0;
  std::istringstream lines{std::string(proc_cgroup)};
  for (std::string line; std::getline(lines, line);) {
    // "hierarchy:controllers:path"
    const size_t first = line.find(':');
    const size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string_view path = std::string_view(line).substr(second + 1);
    if (line.compare(0, first, "0") == 0 && controllers.empty()) {
      quota = stricter(quota, quota_up_from(mount_root, path, [](const std::string& dir) {
                         return cpu_max_processors(first_line(dir + "/cpu.max"));
                       }));
      continue;
    }
    // A v1 hierarchy of the cpu controller, mounted under its own name
    // ("cpu,cpuacct") or under "cpu".
    const std::string listed = "," + controllers + ",";
    if (listed.find(",cpu,") == std::string::npos) continue;
    for (const std::string& name : {controllers, std::string("cpu")})
      quota = stricter(quota, quota_up_from(mount_root + "/" + name, path, cfs_quota_processors));
  }
  return quota;
}

int usable_processors() {
  cpu_set_t cpus;
  int usable = 0;
  if (sched_getaffinity(0, sizeof cpus, &cpus) == 0) usable = CPU_COUNT(&cpus);
  if (usable <= 0) usable = static_cast<int>(std::thread::hardware_concurrency());
  std::ifstream in("/proc/self/cgroup");
  std::ostringstream text;
  text << in.rdbuf();
  const int quota = cgroup_quota_processors(text.str(), "/sys/fs/cgroup");
  if (quota > 0) usable = std::min(usable, quota);
  return std::max(usable, 1);
}

int processors_to_spare(int own, int usable) {
  // Processors that other programs keep busy now are not to spare: the
  // tasks ready to run, from the fourth field of /proc/loadavg
  // ("running/all"), the program's own not counted.
  int others = 0;
  if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
    double a, b, c;
    int running, all;
    if (std::fscanf(f, "%lf %lf %lf %d/%d", &a, &b, &c, &running, &all) == 5)
      others = std::max(running - own, 0);
    std::fclose(f);
  }
  return std::max(usable - others, 0);
}

int helper_threads(int most) {
  return std::clamp(processors_to_spare(1) - 1, 0, std::max(most, 0));
}

}  // namespace dorek
