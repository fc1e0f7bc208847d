/*
 * Works out how many bootstrap draws may run ahead of the one the commit waits for. It also judges
 * whether a worker fitting that draw has lost its processor, and how long the commit waits before
 * looking again. limit() reads the probe at most once per kLookAtLoadNs and keeps the looks in
 * members, so the order of its calls matters. lost_processor() and watch_interval() are pure
 * functions of their arguments.
 */
#include "fitting/model/load_follower.h"

#include <algorithm>
#include <cmath>

#include "base/worker_pool.h"

namespace dorek {
namespace {

// Answers each probe call from the machine's own functions; cpu_ns adds up the processor time of
// every clock given.
class MachineLoad final : public LoadProbe {
 public:
  std::int64_t now_ns() override { return dorek::now_ns(); }
  int usable() override { return usable_processors(); }
  int to_spare(int own, int usable) override { return processors_to_spare(own, usable); }
  std::int64_t cpu_ns(const std::vector<clockid_t>& clocks) override {
    std::int64_t sum = 0;
    for (clockid_t clock : clocks) sum += cpu_ns_of(clock);
    return sum;
  }
};

}  // namespace

LoadProbe& machine_load() {
  // A function-local static, so every caller shares one instance, built on first use.
  static MachineLoad machine;
  return machine;
}

int LoadFollower::limit(int own, const std::vector<clockid_t>& workers) {
  const std::int64_t now = probe_.now_ns();
  // Between looks the cached limit is returned and the probe is not read.
  if (looked_ && now < next_look_ns_) return limit_;
  const std::int64_t workers_cpu = workers.empty() ? LoadProbe::kNotRead : probe_.cpu_ns(workers);
  // The workers that fitted from the last look to this one.
  const int fitting = std::min(own - 1, last_fitting_);
  // The workers are judged only when both looks read their time, some worker fitted through the
  // whole interval, and the clock moved.
  if (workers_cpu != LoadProbe::kNotRead && last_workers_cpu_ns_ != LoadProbe::kNotRead &&
      fitting > 0 && now > last_look_ns_) {
    const double got = static_cast<double>(workers_cpu - last_workers_cpu_ns_) /
                       static_cast<double>(now - last_look_ns_);
    // Example: with six fitting, got 2.4 is below 0.5 × 6, so the cap is lround(2.4) = 2.
    if (got < kWorkersLostShare * fitting) {
      got_cap_ = static_cast<int>(std::lround(got));
      if (got_cap_ == 0) {
        // After a draw ahead that got none either, twice the last pause.
        none_ahead_ns_ = probing_ ? std::min(2 * none_ahead_ns_, kMostNoneAheadNs) : kNoneAheadNs;
        none_until_ns_ = now + none_ahead_ns_;
      }
    } else {
      got_cap_ = std::numeric_limits<int>::max();
    }
    probing_ = false;
  } else if (got_cap_ == 0 && now >= none_until_ns_) {
    got_cap_ = 1;
    probing_ = true;
  }
  last_look_ns_ = now;
  last_workers_cpu_ns_ = workers_cpu;
  last_fitting_ = own - 1;
  looked_ = true;
  next_look_ns_ = now + kLookAtLoadNs;
  usable_ = probe_.usable();
  // The last kLooksThatCount looks form a ring, so the maximum falls only once every look in it
  // saw fewer.
  spare_seen_[static_cast<size_t>(looks_++ % kLooksThatCount)] = probe_.to_spare(own, usable_);
  const int spare = std::min(*std::max_element(spare_seen_.begin(), spare_seen_.end()), usable_);
  limit_ = std::clamp(std::min(spare - 1, got_cap_), 0, std::max(most_ahead_, 0));
  return limit_;
}

bool LoadFollower::lost_processor(FitProgress progress, std::int64_t fit_cpu_ns) {
  const auto expected = static_cast<double>(fit_cpu_ns);
  const std::int64_t judged =
      std::max<std::int64_t>(static_cast<std::int64_t>(kFirstLookShare * expected), kLeastWatchNs);
  if (progress.wall_ns < judged) return false;
  const auto cpu = static_cast<double>(progress.cpu_ns);
  const bool watched = progress.watched_wall_ns >= std::min(judged, kWatchedShareNs);
  const double share = std::max(
      watched ? static_cast<double>(progress.watched_cpu_ns) /
                    static_cast<double>(progress.watched_wall_ns)
              : cpu / static_cast<double>(progress.wall_ns),
      kLeastShare);
  if (fit_cpu_ns == 0) return share < kLostShare;
  const double left = std::max(expected - cpu, kLeastLeft * expected);
  // Example: fit 4 ms, cpu 0.8 ms in 4 ms wall gives share 0.2 and left 3.2 ms; 3.2 / 0.2 = 16 ms
  // exceeds 6 ms, so the processor is lost.
  return left / share > kTakeOver * expected;
}

std::chrono::nanoseconds LoadFollower::watch_interval(std::int64_t fit_cpu_ns, bool watched) {
  const std::int64_t interval =
      std::clamp(static_cast<std::int64_t>(kWatchShare * static_cast<double>(fit_cpu_ns)),
                 kLeastWatchIntervalNs, kMostWatchIntervalNs);
  return std::chrono::nanoseconds(watched ? interval : std::min(interval, kWatchedShareNs));
}

}  // namespace dorek
