#include "fitting/model/load_follower.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <vector>

namespace dorek {
namespace {

// A machine whose clock and processors a test sets; it counts its looks.
class SetLoad final : public LoadProbe {
 public:
  std::int64_t now_ns() override { return now; }
  int usable() override { return usable_now; }
  int to_spare(int own, int) override {
    ++looks;
    last_own = own;
    return spare;
  }
  std::int64_t cpu_ns(const std::vector<clockid_t>& clocks) override {
    (void)clocks;
    return workers_cpu;
  }

  std::int64_t now = 0;
  int usable_now = 8;
  int spare = 8;
  int looks = 0;
  int last_own = 0;
  std::int64_t workers_cpu = LoadProbe::kNotRead;
};

// The limit, once the clock has moved to the next look.
int next_look(LoadFollower& follower, SetLoad& load, int own = 1) {
  load.now += kLookAtLoadNs;
  return follower.limit(own);
}

// The draws that may run ahead follow the processors to spare, one fewer
// than they are (the one left fits the draw the commit waits for), at
// most the workers but one: up at once, down once every one of the last
// kLooksThatCount looks saw fewer (a busy instant is not a busy while),
// to none when no processor is to spare; a quota or an affinity cut of
// the processors the run may use holds at the next look. Between looks
// the limit stays, and the probe is not asked.
TEST(LoadFollower, TheLimitFollowsTheProcessors) {
  SetLoad load;
  LoadFollower follower(load, 6);
  EXPECT_EQ(follower.limit(3), 6);  // 8 to spare, 6 workers but one at most
  EXPECT_EQ(load.last_own, 3);
  load.spare = 2;
  load.now += kLookAtLoadNs - 1;
  EXPECT_EQ(follower.limit(1), 6);
  EXPECT_EQ(load.looks, 1);
  // Down only when every counted look saw it.
  for (int look = 1; look < kLooksThatCount; ++look) EXPECT_EQ(next_look(follower, load), 6);
  EXPECT_EQ(next_look(follower, load), 1);
  load.spare = 0;
  for (int look = 1; look < kLooksThatCount; ++look) EXPECT_EQ(next_look(follower, load), 1);
  EXPECT_EQ(next_look(follower, load), 0);
  // Up at once.
  load.spare = 4;
  EXPECT_EQ(next_look(follower, load), 3);
  // A quota of two processors, or an affinity cut to one, at once.
  load.spare = 8;
  EXPECT_EQ(next_look(follower, load), 6);
  load.usable_now = 2;
  EXPECT_EQ(next_look(follower, load), 1);
  load.usable_now = 1;
  EXPECT_EQ(next_look(follower, load), 0);
  load.usable_now = 8;
  EXPECT_EQ(next_look(follower, load), 6);
  EXPECT_EQ(load.looks, 2 * kLooksThatCount + 6);
  // One worker: none ahead, whatever is to spare.
  LoadFollower alone(load, 0);
  EXPECT_EQ(alone.limit(1), 0);
}

// Work that the processors to spare do not show: where the workers that
// fitted from one look to the next got less than kWorkersLostShare of the
// wall time each, the draws ahead are no more than the processors they
// got, rounded; none, for kNoneAheadNs, when they got none to speak of,
// then one, whose processor time at the next look lifts the cap when it
// had its processor; the workers are short of processors while the cap
// holds. A probe that does not tell the workers' processor time leaves
// the limit to the processors to spare.
TEST(LoadFollower, WorkersThatGetNoProcessorRunNoneAhead) {
  SetLoad load;
  load.workers_cpu = 0;
  LoadFollower follower(load, 6);
  const std::vector<clockid_t> workers(6, CLOCK_THREAD_CPUTIME_ID);
  EXPECT_EQ(follower.limit(7, workers), 6);  // no look before to judge by
  EXPECT_FALSE(follower.workers_short());
  // Six fitting from look to look, 2.4 processors got: 2 ahead.
  load.workers_cpu += 24 * kLookAtLoadNs / 10;
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(7, workers), 2);
  EXPECT_TRUE(follower.workers_short());
  // Two fitting, about none got: none ahead for kNoneAheadNs.
  load.workers_cpu += kLookAtLoadNs / 100;
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(3, workers), 0);
  load.now += kNoneAheadNs - kLookAtLoadNs;
  EXPECT_EQ(follower.limit(1, workers), 0);
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(1, workers), 1);
  EXPECT_TRUE(follower.workers_short());
  // Its worker began after that look: not judged yet.
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(2, workers), 1);
  // It had its processor: the cap is lifted.
  load.workers_cpu += kLookAtLoadNs;
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(2, workers), 6);
  EXPECT_FALSE(follower.workers_short());
  // Four fitting, each with its processor more than half the time: kept.
  load.workers_cpu += 3 * kLookAtLoadNs;
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(5, workers), 6);
  // A probe that does not tell.
  SetLoad blind;
  LoadFollower follows_spare(blind, 6);
  EXPECT_EQ(follows_spare.limit(7, workers), 6);
  blind.now += kLookAtLoadNs;
  EXPECT_EQ(follows_spare.limit(7, workers), 6);
}

// While the workers get no processor, the one draw ahead after each pause
// finds none either, and the next pause is twice the last, from
// kNoneAheadNs up to kMostNoneAheadNs; once a worker has had its processor
// the pauses begin again at kNoneAheadNs.
TEST(LoadFollower, PausesGrowWhileTheWorkersGetNoProcessor) {
  SetLoad load;
  load.workers_cpu = 0;
  LoadFollower follower(load, 6);
  const std::vector<clockid_t> workers(6, CLOCK_THREAD_CPUTIME_ID);
  EXPECT_EQ(follower.limit(7, workers), 6);
  // How long none runs ahead from a look that finds `fitting` workers
  // that got nothing: the limit is 0 until the pause has passed, then 1;
  // the draw ahead's worker then begins (judged at the next look).
  auto pause_after = [&](int fitting) {
    load.now += kLookAtLoadNs;
    EXPECT_EQ(follower.limit(fitting + 1, workers), 0);
    std::int64_t paused = 0;
    for (;;) {
      load.now += kLookAtLoadNs;
      paused += kLookAtLoadNs;
      const int limit = follower.limit(1, workers);
      if (limit != 0) {
        EXPECT_EQ(limit, 1);
        break;
      }
      if (paused > 2 * kMostNoneAheadNs) {
        ADD_FAILURE() << "no draw ahead after the pause";
        break;
      }
    }
    load.now += kLookAtLoadNs;
    EXPECT_EQ(follower.limit(2, workers), 1);  // its worker began after that look
    return paused;
  };
  EXPECT_EQ(pause_after(6), kNoneAheadNs);
  std::vector<std::int64_t> pauses;
  for (int probe = 0; probe < 6; ++probe) pauses.push_back(pause_after(1));
  EXPECT_EQ(pauses, (std::vector<std::int64_t>{2 * kNoneAheadNs, 4 * kNoneAheadNs,
                                                8 * kNoneAheadNs, kMostNoneAheadNs,
                                                kMostNoneAheadNs, kMostNoneAheadNs}));
  // The last draw ahead had its processor: the cap is lifted, and the
  // next pause is the first again.
  load.workers_cpu += kLookAtLoadNs;
  load.now += kLookAtLoadNs;
  EXPECT_EQ(follower.limit(2, workers), 6);
  EXPECT_EQ(pause_after(1), kNoneAheadNs);
}

// A worker that fits the draw the commit waits for has lost its processor
// when it is expected to end the fit more than kTakeOver fits' processor
// time from now, judged once a quarter of a fit (and kLeastWatchNs) has
// passed, at its share of the wall time since the commit began to watch it
// once that watch is as long (or kWatchedShareNs, for a long fit), else
// since it began; before any fit was timed, when that share is below
// kLostShare. A fit that took its processor all along is kept, however
// long it runs.
TEST(LoadFollower, AWorkerLostItsProcessor) {
  const std::int64_t fit = 4'000'000;  // 4 ms of processor time a fit
  struct Case {
    const char* what;
    FitProgress progress;
    std::int64_t fit_cpu_ns;
    bool lost;
  };
  const Case cases[] = {
      {"too early to judge", {fit / 4 - 1, 0}, fit, false},
      {"too early even for a short fit", {kLeastWatchNs - 1, 0}, 1000, false},
      {"no processor since it began", {fit / 4, 0}, fit, true},
      {"its processor all along", {fit / 2, fit / 2}, fit, false},
      {"its processor all along, past a fit", {3 * fit, 3 * fit}, fit, false},
      {"half a processor, half done", {fit, fit / 2}, fit, false},
      {"a fifth of a processor", {fit, fit / 5}, fit, true},
      {"no fit timed yet, a fair share", {kLeastWatchNs, kLeastWatchNs / 2}, 0, false},
      {"no fit timed yet, little share", {kLeastWatchNs, kLeastWatchNs / 5}, 0, true},
      {"its processor until watched, none since", {fit, fit / 2, fit / 4, 0}, fit, true},
      {"none since, watched too briefly", {fit, fit / 2, fit / 4 - 1, 0}, fit, false},
      {"slow before, its processor since watched", {2 * fit, fit / 2, fit / 2, fit / 2}, fit,
       false},
      {"a long fit, none since watched for a while",
       {100 * fit, 50 * fit, kWatchedShareNs, 0},
       100 * fit,
       true},
      {"a long fit, none since watched too briefly",
       {100 * fit, 50 * fit, kWatchedShareNs - 1, 0},
       100 * fit,
       false},
      {"no fit timed yet, none since watched",
       {2 * kLeastWatchNs, kLeastWatchNs, kLeastWatchNs, 0},
       0,
       true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LoadFollower::lost_processor(c.progress, c.fit_cpu_ns), c.lost) << c.what;
}

// The commit looks at a worker's progress again after a quarter of a
// fit, within 0.2 to 20 ms; the first time after kWatchedShareNs at most.
TEST(LoadFollower, TheWatchIntervalIsAQuarterOfAFit) {
  EXPECT_EQ(LoadFollower::watch_interval(4'000'000).count(), 1'000'000);
  EXPECT_EQ(LoadFollower::watch_interval(0).count(), kLeastWatchIntervalNs);
  EXPECT_EQ(LoadFollower::watch_interval(1'000'000'000).count(), kMostWatchIntervalNs);
  EXPECT_EQ(LoadFollower::watch_interval(4'000'000, false).count(), 1'000'000);
  EXPECT_EQ(LoadFollower::watch_interval(1'000'000'000, false).count(), kWatchedShareNs);
}

}  // namespace
}  // namespace dorek
