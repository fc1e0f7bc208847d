#include "fitting/model/load_follower.h"

#include <algorithm>

#include "base/worker_pool.h"

namespace dorek {
namespace {

class MachineLoad final : public LoadProbe {
 public:
  std::int64_t now_ns() override { return dorek::now_ns(); }
  int usable() override { return usable_processors(); }
  int to_spare(int own) override { return processors_to_spare(own); }
};

}  // namespace

LoadProbe& machine_load() {
  static MachineLoad machine;
  return machine;
}

int LoadFollower::limit(int own) {
  const std::int64_t now = probe_.now_ns();
  if (looked_ && now < next_look_ns_) return limit_;
  looked_ = true;
  next_look_ns_ = now + kLookAtLoadNs;
  usable_ = probe_.usable();
  spare_seen_[static_cast<size_t>(looks_++ % kLooksThatCount)] = probe_.to_spare(own);
  const int spare = std::min(*std::max_element(spare_seen_.begin(), spare_seen_.end()), usable_);
  limit_ = std::clamp(spare - 1, 0, std::max(most_ahead_, 0));
  return limit_;
}

bool LoadFollower::lost_processor(FitProgress progress, std::int64_t fit_cpu_ns) {
  const auto expected = static_cast<double>(fit_cpu_ns);
  const auto wall = static_cast<double>(progress.wall_ns);
  if (progress.wall_ns <
      std::max<std::int64_t>(static_cast<std::int64_t>(kFirstLookShare * expected), kLeastWatchNs))
    return false;
  const auto cpu = static_cast<double>(progress.cpu_ns);
  const double share = std::max(cpu / wall, kLeastShare);
  if (fit_cpu_ns == 0) return share < kLostShare;
  const double left = std::max(expected - cpu, kLeastLeft * expected);
  return left / share > kTakeOver * expected;
}

std::chrono::nanoseconds LoadFollower::watch_interval(std::int64_t fit_cpu_ns) {
  return std::chrono::nanoseconds(
      std::clamp(static_cast<std::int64_t>(kWatchShare * static_cast<double>(fit_cpu_ns)),
                 kLeastWatchIntervalNs, kMostWatchIntervalNs));
}

}  // namespace dorek
