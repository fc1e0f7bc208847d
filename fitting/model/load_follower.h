// How the trials ahead of a bootstrap follow the machine's load
// (TrialsAheadSettings::follow_load): how many draws may run ahead of the
// one the commit waits for, from the processors the run may use and those
// that other programs leave it, looked at now and then; and when a worker
// fitting the draw the commit waits for has lost its processor, so that
// the commit fits that draw on its own thread beside it. What the machine
// shows comes through a probe, which tests replace by one of their own.
#ifndef DOREK_FITTING_MODEL_LOAD_FOLLOWER_H_
#define DOREK_FITTING_MODEL_LOAD_FOLLOWER_H_

#include <array>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <vector>

namespace dorek {

// What the machine shows the load follower.
class LoadProbe {
 public:
  virtual ~LoadProbe() = default;
  // A steady clock, in nanoseconds.
  virtual std::int64_t now_ns() = 0;
  // The processors the run may use: its affinity, no more than its CPU
  // quota (usable_processors).
  virtual int usable() = 0;
  // Of the `usable` processors that usable() gave at this look, those
  // that other programs do not keep busy, `own` of the run's threads ready
  // to run counted as its own (processors_to_spare).
  virtual int to_spare(int own, int usable) = 0;
  // The processor time that the threads of these clocks (the workers')
  // have had in all, in nanoseconds; kNotRead where the probe does not
  // tell (then the limit follows the processors to spare alone).
  static constexpr std::int64_t kNotRead = -1;
  virtual std::int64_t cpu_ns(const std::vector<clockid_t>& clocks) {
    (void)clocks;
    return kNotRead;
  }
};

// The machine's own: the steady clock, usable_processors and
// processors_to_spare.
LoadProbe& machine_load();

// How often the processors to spare are looked at (nanoseconds): a look
// reads a few small files, far less than a fit, and load that comes or
// goes is seen within a few of the shortest fits.
inline constexpr std::int64_t kLookAtLoadNs = 25'000'000;
// How many of the last looks count: the most processors to spare that
// they saw. Other programs' work comes and goes (a build's compiler runs
// take a second or less): what a look sees for an instant is busy for a
// while only when every look sees it, and the fits run ahead take no
// processor from them meanwhile (they run at the lowest priority).
inline constexpr int kLooksThatCount = 4;

// What a worker's fit of the draw the commit waits for has done since it
// began: the wall time, and its thread's processor time; and the same
// since the commit began to wait for it (0 and 0 before).
struct FitProgress {
  std::int64_t wall_ns = 0;
  std::int64_t cpu_ns = 0;
  std::int64_t watched_wall_ns = 0;
  std::int64_t watched_cpu_ns = 0;
};

// The commit looks at a worker's fit of the draw it waits for once a
// quarter of a fit's processor time has passed: sooner, a fit that has
// just begun, or just got its processor back, shows no share worth
// judging.
inline constexpr double kFirstLookShare = 0.25;
// And not before this long (nanoseconds): the scheduler gives a woken
// thread its processor within a fraction of that.
inline constexpr std::int64_t kLeastWatchNs = 500'000;
// The share of the wall time that a worker got since the commit began to
// wait for it counts once the commit has waited a quarter of a fit, or
// this long (nanoseconds) when that is shorter: a thread that another
// program at the program's priority took the processor from gets nothing
// of a scheduler's slice (a few milliseconds), and one that has its
// processor shows it within a fraction of that. So the commit's first
// wait is no longer: a long fit that lost its processor is seen at once.
inline constexpr std::int64_t kWatchedShareNs = 2'000'000;
// The worker lost its processor when it is expected to end the fit more
// than this many fits' processor time from now: the commit, sure of a
// processor, would end it in one, with the fits' helper threads sooner.
inline constexpr double kTakeOver = 1.5;
// Before any fit has been timed: when its thread has had less than this
// share of the wall time.
inline constexpr double kLostShare = 0.25;
// The least share taken for a thread that got none (a share of 0 would
// predict no end at all).
inline constexpr double kLeastShare = 1e-3;
// A fit is taken to have at least this part of a fit's processor time
// left, however long it has run: its restarts may go on past the usual
// count.
inline constexpr double kLeastLeft = 1.0 / 8;
// How long the commit waits for a worker's fit before it looks at its
// progress again: this part of a fit's processor time, from
// kLeastWatchIntervalNs (a wake-up costs about as much as a short fit
// gains) to kMostWatchIntervalNs (a lost processor is seen within a
// scheduler's time slice or two).
inline constexpr double kWatchShare = 0.25;
inline constexpr std::int64_t kLeastWatchIntervalNs = 200'000;
inline constexpr std::int64_t kMostWatchIntervalNs = 20'000'000;

// Work that the processors to spare do not show (a virtual machine's
// neighbours, a container whose /proc/loadavg is its own) takes the
// processors of the workers, which run at the lowest priority. Their fits
// then cost the commit what a draw run ahead costs it (its start's
// replay, the draws raced and dropped, the waits) and give it nothing. So
// when, between two looks, the workers that fitted had less than this
// share of the wall time each, the draws ahead are no more than the
// processors they did get, rounded.
inline constexpr double kWorkersLostShare = 0.5;
// When that is none, none runs ahead for this long (nanoseconds); then
// one does, whose processor time at the next look shows whether the
// processors have come back: a fit or two, for a run that fits 10 to 100
// draws a second, and the look again within a fiftieth of the run's time.
inline constexpr std::int64_t kNoneAheadNs = 500'000'000;
// Each time that draw's worker too gets none, the pause before the next
// one is twice the last, up to this long (nanoseconds): while such load
// stays, a draw ahead costs the run (its worker, ready to run, takes the
// time the scheduler gives the program's session whenever the commit's
// thread or its helpers wait, and the draw is raced and dropped), less
// and less often; load that leaves is seen within this long, a small part
// of a run that long load has kept going one draw after another.
inline constexpr std::int64_t kMostNoneAheadNs = 8'000'000'000;

class LoadFollower {
 public:
  // Following the probe's machine, with at most `most_ahead` draws ahead
  // (the workers but one).
  LoadFollower(LoadProbe& probe, int most_ahead) : probe_(probe), most_ahead_(most_ahead) {}

  // The draws that may run ahead: one fewer than the processors to spare
  // (the one left fits the draw the commit waits for) and than those the
  // run may use, as the last looks saw them, at most most_ahead and at
  // least 0; the probe is looked at again once kLookAtLoadNs have passed
  // since the last look, `own` of the run's threads ready to run. The
  // processors the run may use count as the last look saw them: a quota
  // or an affinity cut holds until it is lifted.
  // workers: the clocks of the workers' processor time, read at a look
  // (LoadProbe::cpu_ns): where the workers that fitted since the last
  // look got less than kWorkersLostShare of the wall time each, the limit
  // is no more than the processors they got.
  int limit(int own, const std::vector<clockid_t>& workers = {});

  // Whether the limit is held to the processors the workers got (they got
  // less than kWorkersLostShare of the wall time each since a look): work
  // that the processors to spare do not show has taken theirs.
  bool workers_short() const { return got_cap_ != std::numeric_limits<int>::max(); }

  std::int64_t now_ns() { return probe_.now_ns(); }

  // Whether a worker whose fit has made `progress` lost its processor to
  // other work: it is expected to end the fit later than the commit would
  // on its own thread, at the share of the wall time it got since the
  // commit began to wait for it, once that is as long as the first look
  // waits (kFirstLookShare) or kWatchedShareNs, else since the fit began.
  // (A worker that had its processor before other work came shows the
  // loss in its last share: the share since it began stays high long
  // after.) fit_cpu_ns: what a fit takes of processor time (0: not known
  // yet).
  static bool lost_processor(FitProgress progress, std::int64_t fit_cpu_ns);

  // How long the commit waits for a worker's fit before it looks at its
  // progress again; the first time (`watched` false) at most
  // kWatchedShareNs.
  static std::chrono::nanoseconds watch_interval(std::int64_t fit_cpu_ns, bool watched = true);

 private:
  LoadProbe& probe_;
  const int most_ahead_;
  int limit_ = 0;
  bool looked_ = false;
  std::int64_t next_look_ns_ = 0;
  int usable_ = 1;
  std::array<int, kLooksThatCount> spare_seen_{};  // the last looks' processors to spare
  long looks_ = 0;
  // The draws ahead that the workers' own processor time allows, and
  // until when it allows none, after a pause of none_ahead_ns_ (probing:
  // the one draw ahead after it is fitting); at the last look, its time,
  // the workers' processor time and the workers fitting.
  int got_cap_ = std::numeric_limits<int>::max();
  std::int64_t none_until_ns_ = 0;
  std::int64_t none_ahead_ns_ = kNoneAheadNs;
  bool probing_ = false;
  std::int64_t last_look_ns_ = 0;
  std::int64_t last_workers_cpu_ns_ = LoadProbe::kNotRead;
  int last_fitting_ = 0;
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_LOAD_FOLLOWER_H_
