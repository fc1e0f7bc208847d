#include "fitting/model/trials_ahead.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "fitting/control/fit_state.h"
#include "fitting/model/bootstrap.h"
#include "fitting/model/fit.h"
#include "fitting/model/restart_simplex.h"
#include "numerics/random.h"
#include "testing/model_test_data.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// A refit whose draws, restarts, result, console text and results are
// functions of its pseudo data and stream alone, as a real fit's are, but
// that takes no time: one uniform and one normal deviate for the simplex
// of each restart. Most fits end after the fewest restarts (NRNEED0 - 1);
// `longer` of them after one to three more, `replaced` of them at a bound
// of q, `stopped` of them in a fatal stop and `thrown` of them in another
// exception. `lane_fault` of them fail on a lane alone, as a lane whose
// memory ran out would, and not in the fit one after another. With
// `one_more`, every fit ends after one restart more than the fewest. On a lane, the fit tells its
// watch of every restart as FIT does, unless `tells_watch` is false. Each restart takes
// `restart_us` microseconds of processor time.
struct Script {
  double longer = 0.1;
  double replaced = 0.1;
  double stopped = 0;
  double thrown = 0;
  double lane_fault = 0;
  bool one_more = false;
  bool tells_watch = true;
  int restart_us = 0;
};

// The fractional part of x.
double frac(double x) { return x - std::floor(x); }

// A number in [0, 1) of the pseudo data.
double data_key(const FitState& s) {
  double h = 0;
  for (int j = 1; j <= s.NYR; ++j)
    for (int i = 1; i <= s.NQ; ++i)
      h += std::log(std::fabs(s.OBS(i, j)) + std::fabs(s.EFFORT(i, j)));
  return frac(1000 * h);
}

void simplex_draws(RandomState& rng, double& sum) {
  sum += ran_uniform(rng);
  sum += ran_normal(rng);
}

// The scheduling policy of the calling thread.
int thread_policy() {
  int policy = -1;
  sched_param param{};
  pthread_getschedparam(pthread_self(), &policy, &param);
  return policy;
}

// Where the fits of the script run, by thread: whether every stop signal
// was blocked on each, and whether each ran at a scheduling policy other
// than the main thread's (the lowest, SCHED_IDLE).
struct ThreadsSeen {
  std::atomic<int> off_main{0};
  std::atomic<int> off_main_unblocked{0};
  std::atomic<int> off_main_lowered{0};
  std::atomic<int> on_main_lowered{0};
  std::thread::id main = std::this_thread::get_id();
  int main_policy = thread_policy();

  void note() {
    const bool lowered = thread_policy() != main_policy;
    if (std::this_thread::get_id() == main) {
      if (lowered) ++on_main_lowered;
      return;
    }
    ++off_main;
    if (lowered) ++off_main_lowered;
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    const bool blocked = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGINT) == 1 &&
                         sigismember(&mask, SIGHUP) == 1 && sigismember(&mask, SIGQUIT) == 1;
    if (!blocked) ++off_main_unblocked;
  }
};

// A guard against a test that would hang, not a synchronisation: each
// wait below ends when its state comes, long before this.
constexpr auto kGuard = std::chrono::seconds(60);

// Holds the fits on the lanes where a test needs an order of events that
// the threads' timing would otherwise decide: that a draw run ahead from a
// wrong start is fitting, and so is cancelled, when the draw before it
// tells its watch that it goes on past the restarts that start was
// predicted with, and that its lane is made anew before it fits again.
//  - A fit whose pseudo data are none of the sequential run's
//    (true_keys), so that it started wrong and the commit will drop it,
//    holds at its restart 1 until the fit of longer_key has told its
//    watch of restart 2, then tells its watch again and again until the
//    watch ends it (FitCancelled, by the drop or by the end of the run):
//    of restart 1, or with `between_restarts` of its evaluations alone,
//    as a fit whose next restart is far away does.
//  - The fit of longer_key waits before its restart 2, where its watch
//    hears that it goes on past the fewest restarts, until a fit holds;
//    after it, it tells its watch of restart 2 again and again (where the
//    commit's own fit issues the draws whose lanes came free) until
//    `ended_after` more fits have ended since a fit held and the held
//    fit's lane has been made anew. (Counted from the hold, not from the
//    cancel that the held fit hears: its worker may hear it only after
//    every other draw has ended, on a loaded machine. Until its lane is
//    made anew for a later draw, which it is once its worker has heard.)
//  - With `stall`, the fit held, once the longer fit has told its watch,
//    reaches no restart until the run has written its results (`results`),
//    as a worker at the lowest priority beside other work gets no
//    processor; the longer fit goes on at once.
struct Gate {
  std::set<double> true_keys;  // of the sequential run's refits
  double longer_key = -1;
  int ended_after = 0;
  bool stall = false;
  bool between_restarts = false;

  std::mutex mutex;
  std::condition_variable changed;
  int holding = 0;           // fits that held for their cancel
  int told = 0;              // restarts 2 of the fit of longer_key told
  int cancels = 0;           // fits that their watch ended
  int ended = 0;             // fits that ended
  int ended_at_hold = -1;    // ended when the first fit held
  int made = 0;              // lane fits made
  int made_at_first_fit = -1;
  int results = 0;  // the run's results written

  bool holds() {
    const std::lock_guard<std::mutex> lock(mutex);
    if (stall) return false;
    return ended_at_hold < 0 || ended < ended_at_hold + ended_after || made <= made_at_first_fit;
  }
  template <class Pred>
  void wait(const char* what, Pred pred) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, kGuard, pred)) ADD_FAILURE() << "never came: " << what;
  }
  void note(int Gate::*counter) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      ++(this->*counter);
      if (counter == &Gate::holding && ended_at_hold < 0) ended_at_hold = ended;
    }
    changed.notify_all();
  }
};

// Paces the commit's own fits where a test needs the workers' fits to run
// whatever the machine's load, as on an idle machine: the commit's own
// thread ends its n-th fit, but those of the last trial (last_keys), only
// once n fits have ended on the workers. (When the commit begins a fit of
// an earlier trial, a draw after it is issued, or a worker fits one, which
// ends after that.)
struct Pace {
  std::set<double> last_keys;

  std::mutex mutex;
  std::condition_variable changed;
  int commit_fits = 0;   // fits begun on the commit's thread
  int worker_ended = 0;  // fits ended on the workers
};

// A machine for following the load whose processors a test sets and whose
// clock stands still or moves on by `step` at every reading, read under
// the trials ahead's mutex; the readings, and those of the thread that
// made it (the commit's), are counted for a test to wait on.
class ScriptedLoad final : public LoadProbe {
 public:
  explicit ScriptedLoad(std::int64_t step, int spare = 8) : step_(step), spare_(spare) {}
  std::int64_t now_ns() override {
    std::int64_t now;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      now = now_ += step_;
      ++readings;
      if (std::this_thread::get_id() == main_) ++main_readings;
    }
    changed.notify_all();
    return now;
  }
  int usable() override { return spare_; }
  int to_spare(int, int) override { return spare_; }

  std::mutex mutex;
  std::condition_variable changed;
  long readings = 0;
  long main_readings = 0;

 private:
  const std::thread::id main_ = std::this_thread::get_id();
  const std::int64_t step_;
  const int spare_;
  std::int64_t now_ = 0;
};

// Holds a worker's fit of the draw after the first (held_key) before it
// begins, until its worker would have lost its processor: the commit's
// own fit of the first draw (first_key) ends only once that worker's fit
// has begun, so that the draw held becomes the one the commit waits for
// while a worker fits it. The worker's fit goes on once the commit's own
// fit of the same draw has ended and the commit has read the clock after
// it (it has taken that fit then: until_copy), or once the load's clock
// has been read `readings` times more.
struct Hold {
  double first_key = -1, held_key = -1;
  ScriptedLoad* load = nullptr;
  bool until_copy = true;
  long readings = 5;

  std::mutex mutex;
  std::condition_variable changed;
  bool worker_began = false;
  bool copy_ended = false;
  long copy_ended_at = 0;  // the commit's readings of the clock then

  void before_fit(double key, bool on_main) {
    if (on_main && key == first_key) {
      std::unique_lock<std::mutex> lock(mutex);
      if (!changed.wait_for(lock, kGuard, [this] { return worker_began; }))
        ADD_FAILURE() << "never came: a worker's fit of the draw held";
    }
    if (on_main || key != held_key) return;
    long from = 0;
    {
      const std::lock_guard<std::mutex> lock(load->mutex);
      from = load->readings;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      worker_began = true;
    }
    changed.notify_all();
    if (until_copy) {
      long at = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        if (!changed.wait_for(lock, kGuard, [this] { return copy_ended; }))
          ADD_FAILURE() << "never came: the commit's fit of the draw held";
        at = copy_ended_at;
      }
      std::unique_lock<std::mutex> lock(load->mutex);
      if (!load->changed.wait_for(lock, kGuard, [&] { return load->main_readings > at; }))
        ADD_FAILURE() << "never came: the commit's look after its fit of the draw held";
    } else {
      std::unique_lock<std::mutex> lock(load->mutex);
      if (!load->changed.wait_for(lock, kGuard, [&] { return load->readings >= from + readings; }))
        ADD_FAILURE() << "never came: the commit's looks at the draw held";
    }
  }
  void after_fit(double key, bool on_main) {
    if (!on_main || key != held_key) return;
    long at = 0;
    {
      const std::lock_guard<std::mutex> lock(load->mutex);
      at = load->main_readings;
    }
    {
      const std::lock_guard<std::mutex> lock(mutex);
      copy_ended = true;
      copy_ended_at = at;
    }
    changed.notify_all();
  }
};

// The scripted fit on the stores (s, rng, console); watch, when given, is
// told of every restart as FIT tells it (the runs before it that agreed
// in a row: the fewest last ones of the fit), and gate, when given, holds
// the fit as it says.
void scripted_fit(const Script& script, FitState& s, RandomState& rng, Console& console,
                  const FitChoice& choice, FitOutcome& fit, ThreadsSeen* seen,
                  FitWatch* watch = nullptr, Gate* gate = nullptr) {
  if (seen != nullptr) seen->note();
  const double key = data_key(s);
  double sum = 0;
  simplex_draws(rng, sum);
  const int fewest = std::max(s.NRNEED0 - 1, 1);
  int restarts = fewest;
  if (script.one_more) {
    restarts += 1;
  } else if (frac(7 * key) < script.longer) {
    restarts += 1 + static_cast<int>(frac(11 * key) * 3);
  }
  const bool held = gate != nullptr && gate->true_keys.count(key) == 0;
  const bool longer = gate != nullptr && key == gate->longer_key;
  for (int r = 1; r <= restarts; ++r) {
    const int nagree = std::max(0, r - 1 - (restarts - fewest));
    if (longer && r == 2) gate->wait("a fit holding", [gate] { return gate->holding > 0; });
    if (watch != nullptr) watch->restart(r, nagree);
    if (held && r == 1) {
      gate->note(&Gate::holding);
      gate->wait("the longer fit told", [gate] { return gate->told > 0; });
      if (gate->stall) gate->wait("the run's results", [gate] { return gate->results > 0; });
      const auto until = std::chrono::steady_clock::now() + kGuard;
      for (;;) {
        if (!gate->between_restarts) {
          watch->restart(r, nagree);
        } else if (std::chrono::steady_clock::now() < until) {
          watch->evaluating();
        } else {
          ADD_FAILURE() << "never came: the dropped fit ended between two evaluations";
          throw FitCancelled{};
        }
        std::this_thread::yield();
      }
    }
    if (longer && r == 2) {
      gate->note(&Gate::told);
      const auto until = std::chrono::steady_clock::now() + kGuard;
      while (gate->holds()) {
        if (std::chrono::steady_clock::now() > until) {
          ADD_FAILURE() << "never came: the fits after the cancel ended";
          break;
        }
        watch->restart(r, nagree);
        std::this_thread::yield();
      }
    }
    simplex_draws(rng, sum);
    const std::int64_t end = thread_cpu_ns() + 1000 * std::int64_t{script.restart_us};
    while (thread_cpu_ns() < end) {
    }
  }
  if (gate != nullptr) gate->note(&Gate::ended);
  console.write_line("Scripted fit, key " + std::to_string(key));
  // Trial 1, the fit to the data as read, always ends well.
  const bool refit = s.trial_counter > 1;
  if (refit && frac(13 * key) < script.stopped)
    fatal_stop(console, "FATAL: A scripted fit stopped.");
  if (refit && frac(17 * key) < script.thrown) throw std::runtime_error("a scripted fault");
  fit.objfn = 1 + key + 1e-3 * sum;
  fit.restarts = restarts;
  fit.evaluations = 100 + restarts;
  fit.result_code = refit && frac(19 * key) < script.replaced ? 21 : 0;
  fit.est.msy *= 1 + 0.1 * (key - 0.5);
  fit.est.fmsy *= 1 + 0.05 * frac(23 * key);
  for (int i = 1; i <= s.NQ; ++i) fit.est.q(i) *= 1 + 0.02 * frac(29 * key + i);
  fit.est.exponent = choice.exponent;
  s.BMSY = fit.est.msy / fit.est.fmsy;
  s.K = 2 * s.BMSY;
  for (int i = 1; i <= s.NQ; ++i) s.EMSY(i) = fit.est.fmsy / fit.est.q(i);
  for (int j = 1; j <= s.NYR + 1; ++j) s.BIOMASS(j) = s.K * (0.5 + 0.3 * frac(key + 0.01 * j));
  for (int j = 1; j <= s.NYR; ++j) s.FMORT(0, j) = fit.est.fmsy * (0.5 + frac(key * j));
  // The fitted values and residuals that the pseudo data sets are built
  // from after trial 1.
  for (int j = 1; j <= s.NYR; ++j) {
    for (int i = 1; i <= s.NQ; ++i) {
      s.EFFHAT(i, j) = std::fabs(s.EFFORT(i, j));
      s.EST(i, j) = std::fabs(s.OBS(i, j));
      s.RESID(i, j) = 0.2 * std::sin(i + 3.0 * j);
    }
  }
}

// What the scripted lanes of one run saw besides their fits' results.
struct LanesSeen {
  ThreadsSeen threads;
  std::atomic<int> handed_over{0};
  std::atomic<int> cancels{0};
  std::atomic<int> fits_after_cancel{0};  // fits asked of a lane fit that was cancelled
  // The lanes' fits on the commit's thread, with the run's helper threads
  // and without.
  std::atomic<int> commit_fits_helped{0};
  std::atomic<int> commit_fits_alone{0};
};

class ScriptedLane : public LaneFit {
 public:
  ScriptedLane(const Script& script, FitState& s, RandomState& rng, Console& console,
               FitWatch* watch, LanesSeen& seen, Gate* gate, Pace* pace, Hold* hold)
      : script_(script),
        s_(s),
        rng_(rng),
        console_(console),
        watch_(watch),
        seen_(seen),
        gate_(gate),
        pace_(pace),
        hold_(hold) {}
  void fit(const FitChoice& choice, FitOutcome& fit) override {
    // A fit that was cancelled left its stores part way: its lane is
    // made anew before it fits again.
    if (cancelled_) ++seen_.fits_after_cancel;
    if (gate_ != nullptr) {
      const std::lock_guard<std::mutex> lock(gate_->mutex);
      if (gate_->made_at_first_fit < 0) gate_->made_at_first_fit = gate_->made;
    }
    if (s_.trial_counter > 1 && frac(31 * data_key(s_)) < script_.lane_fault)
      throw std::bad_alloc();
    const bool on_main = std::this_thread::get_id() == seen_.threads.main;
    if (on_main) ++(helped_ ? seen_.commit_fits_helped : seen_.commit_fits_alone);
    int nth = 0;
    if (pace_ != nullptr && on_main) {
      const std::lock_guard<std::mutex> lock(pace_->mutex);
      nth = ++pace_->commit_fits;
    }
    const double key = data_key(s_);
    if (hold_ != nullptr) hold_->before_fit(key, on_main);
    try {
      scripted_fit(script_, s_, rng_, console_, choice, fit, &seen_.threads, watch_, gate_);
      if (hold_ != nullptr) hold_->after_fit(key, on_main);
    } catch (const FitCancelled&) {
      cancelled_ = true;
      ++seen_.cancels;
      if (gate_ != nullptr) gate_->note(&Gate::cancels);
      throw;
    }
    if (pace_ == nullptr) return;
    std::unique_lock<std::mutex> lock(pace_->mutex);
    if (!on_main) {
      ++pace_->worker_ended;
      pace_->changed.notify_all();
    } else if (pace_->last_keys.count(data_key(s_)) == 0 &&
               !pace_->changed.wait_for(lock, kGuard, [&] { return pace_->worker_ended >= nth; })) {
      ADD_FAILURE() << "never came: as many fits ended on the workers";
    }
  }
  void replay_draws(const FitChoice&, const FitOutcome&, int restarts) override {
    double sum = 0;
    for (int r = 0; r <= restarts; ++r) simplex_draws(rng_, sum);
  }
  void hand_over() override { ++seen_.handed_over; }
  void use_helpers(bool use) override { helped_ = use; }

 private:
  Script script_;
  FitState& s_;
  RandomState& rng_;
  Console& console_;
  FitWatch* watch_;
  LanesSeen& seen_;
  Gate* gate_;
  Pace* pace_;
  Hold* hold_;
  bool cancelled_ = false;
  bool helped_ = false;
};

// What a bootstrap of the script leaves: everything the run writes and
// everything of its state that a later step reads; and what its lanes saw.
struct Ended {
  int status = -1;  // of the stop; -1: none
  std::string error;
  std::string console;
  std::string det, bio;
  BootCounters counters;
  BootTable bootres;
  FitOutcome fit;
  RandomState random;
  FitState s;
  TrialsAheadCounts counts;
  std::vector<double> refit_keys;    // of the refits on the run's own stores, in order
  std::set<double> last_trial_keys;  // of those of the last trial
  int handed_over = 0;
  int off_main = 0, off_main_unblocked = 0;
  int cancels = 0, fits_after_cancel = 0;
  int off_main_lowered = 0, on_main_lowered = 0;
  int commit_fits_helped = 0, commit_fits_alone = 0;
  bool main_policy_kept = false;  // after the run
};

void expect_same_bits(double a, double b, const char* what) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << what << ": " << a << " " << b;
}

void expect_same(const Ended& a, const Ended& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.error, b.error);
  EXPECT_EQ(a.console, b.console);
  EXPECT_EQ(a.det, b.det);
  EXPECT_EQ(a.bio, b.bio);
  EXPECT_EQ(a.counters.N_NOCONV, b.counters.N_NOCONV);
  EXPECT_EQ(a.counters.N_Q, b.counters.N_Q);
  EXPECT_EQ(std::memcmp(&a.bootres, &b.bootres, sizeof a.bootres), 0) << "statistics";
  expect_same_bits(a.fit.objfn, b.fit.objfn, "objective");
  expect_same_bits(a.fit.est.msy, b.fit.est.msy, "MSY");
  EXPECT_EQ(a.fit.restarts, b.fit.restarts);
  EXPECT_EQ(a.fit.result_code, b.fit.result_code);
  EXPECT_EQ(a.random.z1, b.random.z1);
  EXPECT_EQ(a.random.z2, b.random.z2);
  EXPECT_EQ(a.random.z3, b.random.z3);
  EXPECT_EQ(a.random.z4, b.random.z4);
  EXPECT_EQ(a.random.have_spare_normal, b.random.have_spare_normal);
  expect_same_bits(a.random.spare_w2, b.random.spare_w2, "waiting deviate");
  EXPECT_EQ(a.s.trial_counter, b.s.trial_counter);
  EXPECT_EQ(std::memcmp(&a.s.OBS, &b.s.OBS, sizeof a.s.OBS), 0) << "pseudo data";
  EXPECT_EQ(std::memcmp(&a.s.EFFORT, &b.s.EFFORT, sizeof a.s.EFFORT), 0) << "pseudo data";
  EXPECT_EQ(std::memcmp(&a.s.BIOMASS, &b.s.BIOMASS, sizeof a.s.BIOMASS), 0) << "trajectory";
  expect_same_bits(a.s.BMSY, b.s.BMSY, "BMSY");
}

// The bootstrap's settings besides its script, trials and workers.
struct RunSetup {
  int nrneed = 5;
  ModelShape shape = ModelShape::kLogistic;
  int isearch = 1;     // of the run; its refits search one mode lower
  bool check = false;  // the checking mode of the trials ahead
  bool follow_load = false;
  Gate* gate = nullptr;
  Pace* pace = nullptr;
  LoadProbe* load = nullptr;  // following the load: the machine's, or this
  Hold* hold = nullptr;
};

// A bootstrap of the logistic (or Fox) model of a small data set, its
// fits the script's, with `workers` threads for its trials, the calling
// one among them.
Ended run_script(const Script& script, int nboot, int workers, const RunSetup& setup = {}) {
  const testing::ScopedTempDir tmp;
  const ModelType model = setup.shape == ModelShape::kFox ? ModelType::kFox : ModelType::kLogistic;
  auto s = testing_data::make_state(model, CondType::kYield, ObjFnType::kSSE, 15,
                                    {SeriesType::kCC, SeriesType::kI1});
  s->RUNTYPE = RunType::kBot;
  s->NBOOT = nboot;
  s->IPCTL = 60;
  s->VERBOSE = 1;
  s->NRNEED0 = setup.nrneed;
  s->ISEARCH = setup.isearch;
  s->NSEARCH = setup.isearch > 0 ? 100 : 0;
  s->TITLE = "Scripted bootstrap";
  for (int i = 1; i <= s->NQ; ++i) {
    int n = 0;
    for (int y = 1; y <= s->NYR; ++y) n += s->CPUE(i, y) > 0;
    s->NOBS(i, i) = n;
    s->NOBS(0, 0) += n;
  }
  testing_data::prepare(*s);
  RunFileNames files;
  files.DETFILE = (tmp.path() / "run.det").string();
  files.BIOFILE = (tmp.path() / "run.bio").string();
  StringConsole file_messages;
  OutputFile report;
  report.open((tmp.path() / "run.bot").string(), file_messages);
  BootFiles trial_files;
  auto ended = std::make_unique<Ended>();
  Ended& e = *ended;
  ran_seed(e.random, 9360214u, 3535945074u, 128850317u, 4123163889u);
  LanesSeen seen;
  StringConsole console;
  BootstrapRoutines routines;
  routines.fit = [&](const FitChoice& choice, FitOutcome& fit) {
    if (s->trial_counter > 1) e.refit_keys.push_back(data_key(*s));
    if (s->trial_counter == s->NBOOT) e.last_trial_keys.insert(data_key(*s));
    scripted_fit(script, *s, e.random, console, choice, fit, nullptr);
  };
  routines.lane_fit = [&](FitState& ls, RandomState& rng, Console& lc, FitWatch* watch) {
    if (setup.gate != nullptr) setup.gate->note(&Gate::made);
    // The lanes of the trials ahead watch their fits; the checker's fit
    // has no watch, and no pace.
    Pace* pace = watch != nullptr ? setup.pace : nullptr;
    Hold* hold = watch != nullptr ? setup.hold : nullptr;
    if (!script.tells_watch) watch = nullptr;
    return std::unique_ptr<LaneFit>(
        std::make_unique<ScriptedLane>(script, ls, rng, lc, watch, seen, setup.gate, pace, hold));
  };
  routines.write_aborted_summary = [&] { console.write_line("ABORTED summary"); };
  if (setup.gate != nullptr)
    routines.write_boot_results = [&](const BootTable&, double, double) {
      setup.gate->note(&Gate::results);
    };
  FitOutcome& fit = e.fit;
  fit.est.b1k = 0.8, fit.est.msy = 120, fit.est.fmsy = 0.25;
  fit.est.q(1) = 0.0011, fit.est.q(2) = 0.0009;
  BootstrapRun run{*s,
                   files,
                   e.counters,
                   e.random,
                   report,
                   trial_files,
                   {workers, setup.check, &e.counts, setup.follow_load, setup.load}};
  try {
    run_bootstrap(run, console, routines, fit, 0, e.bootres);
    trial_files.bio.commit();
    trial_files.det.commit();
  } catch (const ProgramStop& stop) {
    e.status = stop.status();
  } catch (const std::exception& x) {
    e.error = x.what();
  }
  if (trial_files.bio.is_open()) trial_files.bio.discard();
  if (trial_files.det.is_open()) trial_files.det.discard();
  e.console = console.output();
  if (fs::exists(files.DETFILE)) e.det = read_file(files.DETFILE);
  if (fs::exists(files.BIOFILE)) e.bio = read_file(files.BIOFILE);
  e.s = *s;
  e.handed_over = seen.handed_over;
  e.off_main = seen.threads.off_main;
  e.off_main_unblocked = seen.threads.off_main_unblocked;
  e.cancels = seen.cancels;
  e.fits_after_cancel = seen.fits_after_cancel;
  e.off_main_lowered = seen.threads.off_main_lowered;
  e.on_main_lowered = seen.threads.on_main_lowered;
  e.commit_fits_helped = seen.commit_fits_helped;
  e.commit_fits_alone = seen.commit_fits_alone;
  e.main_policy_kept = thread_policy() == seen.threads.main_policy;
  return std::move(*ended);
}

// The trials ahead give the sequential run's files, console, counters,
// statistics, last fit, stream and fit state, with any number of workers,
// for scripts that run ahead well, that miss often, that end in a stop
// after kMaxRedraws replaced draws, a fatal stop or another exception, and
// draws that fail on a lane alone. Fits run ahead on the worker threads,
// where every signal is blocked; their lanes are made anew after a fit was
// cancelled. Refits that search (the Fox model in search mode 2, whose
// refits search in mode 1) stay one after another.
TEST(TrialsAhead, SameRunAsOneAfterAnother) {
  struct Case {
    const char* what;
    Script script;
    int nboot;
    bool ahead = true;  // the draws run ahead
    RunSetup setup = {};
  };
  const Case cases[] = {
      {"few longer fits", {0.1, 0.1}, 120},
      {"many replaced", {0.1, 0.6}, 80},
      {"unpredictable restarts", {0.9, 0.1}, 80},
      {"every draw replaced", {0.1, 1.0}, 20},
      {"a fatal stop", {0.1, 0.1, 0.02}, 200},
      {"an exception", {0.1, 0.1, 0, 0.02}, 200},
      // The run goes on one draw after another from the draw that failed.
      {"a fault of a lane alone", {0.1, 0.1, 0, 0, 0.05}, 200},
      {"refits that search", {0.3, 0.1}, 120, false, {5, ModelShape::kFox, 2}},
  };
  // The commit's own thread fits the draw it waits for when no worker has
  // begun it: which draws the workers fit depends on the timing.
  int off_main = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script script = c.script;
    script.restart_us = 5;
    const Ended one = run_script(script, c.nboot, 1, c.setup);
    EXPECT_EQ(one.counts.workers, 0);
    EXPECT_EQ(one.handed_over, 0);
    for (int workers : {2, 3, 7}) {
      SCOPED_TRACE(workers);
      const Ended ahead = run_script(script, c.nboot, workers, c.setup);
      expect_same(one, ahead);
      EXPECT_EQ(ahead.fits_after_cancel, 0);
      EXPECT_EQ(ahead.off_main_unblocked, 0);
      if (c.ahead) {
        EXPECT_EQ(ahead.counts.workers, workers);
        EXPECT_GT(ahead.counts.taken, 0);
        off_main += ahead.off_main;
        EXPECT_EQ(ahead.handed_over, 1);
      } else {
        EXPECT_EQ(ahead.counts.workers, 0);
        EXPECT_EQ(ahead.off_main, 0);
        EXPECT_EQ(ahead.handed_over, 0);
      }
    }
  }
  EXPECT_GT(off_main, 0);
  // The draw that failed on a lane alone ended the running ahead there.
  const Ended lane_fault = run_script({0.1, 0.1, 0, 0, 0.05}, 200, 3);
  EXPECT_GT(lane_fault.counts.taken, 0);
  EXPECT_LT(lane_fault.counts.taken, 199);
}

// The counts of the draws run ahead: a script whose fits mostly end after
// the fewest restarts keeps running ahead, every draw the commit takes
// comes from a lane, and the draws dropped are at least those that started
// wrong; one whose restarts are unpredictable gives up soon. Both in the
// checking mode, which fits every draw taken again and finds no
// difference. Their fits tell no watch, so that every draw run ahead is
// judged when the commit comes to it (a fit that tells its watch has a
// draw after it that started wrong dropped before: see
// CancelsADrawFittingFromAWrongStart). Running ahead is given up on the
// processor time of the fits dropped, which a loaded machine's workers
// may not have spent: the unpredictable script's commit paces its own fits
// by the workers', which then fit a draw ahead beside each.
TEST(TrialsAhead, GivesUpWhereItDoesNotPay) {
  RunSetup checked;
  checked.check = true;
  Script good_script{0.1, 0.1};
  good_script.tells_watch = false;
  good_script.restart_us = 30;
  const Ended good = run_script(good_script, 120, 3, checked);
  EXPECT_FALSE(good.counts.gave_up);
  EXPECT_EQ(good.counts.taken, 119 + good.counters.N_Q);
  EXPECT_GE(good.counts.dropped, good.counts.missed);
  EXPECT_GE(good.counts.fitted, good.counts.taken);
  Script bad_script = good_script;
  bad_script.longer = 0.9;
  const Ended bad_one = run_script(bad_script, 120, 1);
  Pace pace;
  pace.last_keys = bad_one.last_trial_keys;
  RunSetup paced = checked;
  paced.pace = &pace;
  const Ended bad = run_script(bad_script, 120, 2, paced);
  EXPECT_TRUE(bad.counts.gave_up);
  EXPECT_LT(bad.counts.taken, 40);
  expect_same(bad, bad_one);
}

// The script of the gated runs: every fit ends after one restart more
// than the fewest, which the trials ahead guess until a draw has been
// taken, so that the draw run ahead of the first starts wrong. The fits
// taken outweigh the one held, which holds without work: running ahead is
// not given up.
Script one_more_script() {
  Script script{0, 0};
  script.one_more = true;
  script.restart_us = 200;
  return script;
}

// The gate of a run of that script, from its sequential run `one`: the
// refits' keys are the true ones, the first of them the longer fit's.
void gate_after(const Ended& one, Gate& gate) {
  gate.true_keys.insert(one.refit_keys.begin(), one.refit_keys.end());
  gate.longer_key = one.refit_keys[0];
}

// A draw run ahead from a wrong start is cancelled while it is fitting,
// as soon as the fit of the draw before it goes on past the restarts that
// start was predicted with, and its lane is made anew before its next
// draw. Every fit ends after one restart more than the fewest, which the
// trials ahead guess until a draw has been taken. The gate orders the
// events: the commit's own thread fits the first draw after trial 1, and
// a worker the draw after it (one draw at most runs ahead of the one
// waited for, with two workers), predicted to start after the fewest,
// which holds until it is cancelled; the first draw tells its watch at
// its restart 2 that it goes on, which drops the second and has it issued
// again from the right start (the first's at the restarts it will end
// after at the earliest), and a worker fits it and, once it has ended,
// the third from its very end, on the first lane that is free: the
// cancelled draw's, made anew. Not following the load, the commit never
// takes over a draw that a worker fits. The cancelled fit ends at its
// restart, or between two evaluations when it reaches no restart.
TEST(TrialsAhead, CancelsADrawFittingFromAWrongStart) {
  const Script script = one_more_script();
  const Ended one = run_script(script, 6, 1);
  ASSERT_EQ(one.refit_keys.size(), 5u);
  EXPECT_EQ(one.fit.restarts, 5);

  for (const bool between_restarts : {false, true}) {
    SCOPED_TRACE(between_restarts ? "between two evaluations" : "at its restart");
    Gate gate;
    gate_after(one, gate);
    gate.ended_after = 2;
    gate.between_restarts = between_restarts;
    RunSetup gated;
    gated.gate = &gate;
    const Ended ahead = run_script(script, 6, 2, gated);
    expect_same(one, ahead);
    EXPECT_EQ(ahead.counts.workers, 2);
    EXPECT_FALSE(ahead.counts.gave_up);
    EXPECT_EQ(ahead.counts.taken, 5);
    EXPECT_EQ(ahead.counts.fitted, 5);  // the cancelled fit not among them
    EXPECT_EQ(ahead.counts.missed, 1);
    EXPECT_EQ(ahead.counts.dropped, 1);  // the cancelled draw
    EXPECT_GE(ahead.counts.fitted_by_commit, 1);
    EXPECT_EQ(ahead.counts.taken_over, 0);
    EXPECT_EQ(ahead.cancels, 1);
    EXPECT_EQ(gate.holding, 1);
    EXPECT_EQ(ahead.fits_after_cancel, 0);
    // One lane made anew, the cancelled draw's, besides those made at the start.
    EXPECT_EQ(gate.made, gate.made_at_first_fit + 1);
    EXPECT_EQ(ahead.handed_over, 1);
  }
}

// Ending the trials ahead waits for no worker whose fit reaches no restart,
// as a worker at the lowest priority beside other work gets no processor:
// the run takes its last draws, writes its results, and the worker gives
// its fit up at its next restart and is joined as the trials ahead end.
// The gate holds the draw run ahead from a wrong start, once it has been
// dropped, until the results are written.
TEST(TrialsAhead, EndsWithoutWaitingForAWorkerThatGetsNoProcessor) {
  const Script script = one_more_script();
  const Ended one = run_script(script, 6, 1);
  ASSERT_EQ(one.refit_keys.size(), 5u);

  Gate gate;
  gate_after(one, gate);
  gate.stall = true;
  RunSetup gated;
  gated.gate = &gate;
  const Ended ahead = run_script(script, 6, 2, gated);
  expect_same(one, ahead);
  EXPECT_EQ(gate.holding, 1);
  EXPECT_EQ(gate.results, 1);
  EXPECT_EQ(ahead.cancels, 1);
  EXPECT_EQ(ahead.counts.taken, 5);
  EXPECT_EQ(ahead.counts.dropped, 1);  // the stalled draw, once its worker gave it up
  EXPECT_EQ(ahead.handed_over, 1);
}

// Following the load, the draws run ahead are fitted at the lowest
// priority, on the workers' threads alone: the main thread, which fits
// the draws it waits for, keeps its own during the run and after it. Not
// following it, the workers keep the program's. The results are the same.
// (How many draws run ahead depends on the machine's load.)
TEST(TrialsAhead, FollowingTheLoadLowersTheWorkersAlone) {
  Script script;
  script.restart_us = 20;
  const Ended one = run_script(script, 120, 1);
  RunSetup following;
  following.follow_load = true;
  const Ended follow = run_script(script, 120, 4, following);
  expect_same(one, follow);
  EXPECT_EQ(follow.counts.workers, 4);
  EXPECT_EQ(follow.off_main_lowered, follow.off_main);
  EXPECT_EQ(follow.on_main_lowered, 0);
  EXPECT_TRUE(follow.main_policy_kept);
  const Ended fixed = run_script(script, 120, 4);
  expect_same(one, fixed);
  EXPECT_EQ(fixed.off_main_lowered, 0);
  EXPECT_TRUE(fixed.main_policy_kept);
}

// Following the load, the draw the commit waits for is the commit's own:
// with no processor to spare no draw runs ahead and every draw is fitted
// on the commit's thread, with the run's helper threads; with processors
// to spare the workers' draws are taken too, and the commit fits without
// the helpers, which would take the workers' processors (the scripted
// machine shows them whatever the real one's load; the clock stands
// still, so that the commit never takes a draw over). The results are the
// same.
TEST(TrialsAhead, FollowingTheLoadTheDrawWaitedForIsTheCommits) {
  Script script;
  script.restart_us = 20;
  const Ended one = run_script(script, 60, 1);
  for (int spare : {0, 1, 8}) {
    SCOPED_TRACE(spare);
    ScriptedLoad load(0, spare);
    RunSetup following;
    following.follow_load = true;
    following.load = &load;
    const Ended follow = run_script(script, 60, 4, following);
    expect_same(one, follow);
    EXPECT_EQ(follow.counts.workers, 4);
    EXPECT_EQ(follow.counts.taken,
              follow.counts.taken_from_workers + follow.counts.taken_from_commit);
    EXPECT_EQ(follow.counts.taken_over, 0);
    if (spare <= 1) {
      EXPECT_EQ(follow.off_main, 0);
      EXPECT_EQ(follow.counts.taken_from_workers, 0);
      EXPECT_GT(follow.commit_fits_helped, 0);
      EXPECT_EQ(follow.commit_fits_alone, 0);
    } else {
      EXPECT_EQ(follow.commit_fits_helped, 0);
    }
  }
}

// Following the load, a draw that a worker began ahead and that has
// become the one the commit waits for: kept while its worker may still
// make progress (the clock stands still: the commit looks at it again and
// again, then takes the worker's draw), and fitted on the commit's thread
// too once its worker has lost its processor (the clock runs on while the
// worker's fit holds): the commit's fit ends first and is taken, and the
// worker's gives up at its next restart. The results are the same.
TEST(TrialsAhead, ADrawWhoseWorkerLostItsProcessor) {
  Script script{0, 0};
  script.restart_us = 20;
  const Ended one = run_script(script, 8, 1);
  ASSERT_GE(one.refit_keys.size(), 2u);
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "lost its processor" : "making progress");
    ScriptedLoad load(lost ? 10'000'000 : 0);
    Hold hold;
    hold.first_key = one.refit_keys[0];
    hold.held_key = one.refit_keys[1];
    hold.load = &load;
    hold.until_copy = lost;
    RunSetup following;
    following.follow_load = true;
    following.load = &load;
    following.hold = &hold;
    const Ended follow = run_script(script, 8, 2, following);
    expect_same(one, follow);
    EXPECT_TRUE(hold.worker_began);
    if (lost) {
      EXPECT_TRUE(hold.copy_ended);
      EXPECT_GE(follow.counts.taken_over, 1);
      EXPECT_GE(follow.cancels, 1);
      EXPECT_GE(follow.counts.dropped, 1);
    } else {
      EXPECT_EQ(follow.counts.taken_over, 0);
      EXPECT_GE(follow.counts.taken_from_workers, 1);
    }
  }
}

// Draws run ahead only where no refit searches: the refits search a mode
// lower than the run, the first search at restart 3, the periodic ones
// every NRNEED0/2 restarts from mode 2 on. Refits that search could not
// run ahead after their fewest restarts either, for any NRNEED0 that the
// reader leaves (5 to kMaxNRNEED0): a search comes before the fewest
// restarts, NRNEED0 - 1.
TEST(TrialsAhead, OnlyWhereNoRefitSearches) {
  auto s = testing_data::make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 15,
                                    {SeriesType::kCC});
  for (ModelShape shape : {ModelShape::kLogistic, ModelShape::kFox}) {
    for (int refit_isearch : {0, 1, 2}) {
      FitChoice refit = run_choice(*s);
      refit.MODELSHAPE = shape;
      refit.ISEARCH = refit_isearch;
      for (int nrneed : {1, 2, 3, 5, 8, kMaxNRNEED0}) {
        s->NRNEED0 = nrneed;
        EXPECT_EQ(draws_can_run_ahead(*s, refit), refit_isearch == 0)
            << "search mode " << refit_isearch << ", NRNEED0 " << nrneed;
      }
      if (refit_isearch == 0) continue;
      const double inf = std::numeric_limits<double>::infinity();
      for (int nrneed = 5; nrneed <= kMaxNRNEED0; ++nrneed) {
        s->NRNEED0 = nrneed;
        bool searched = false;
        for (int r = 1; r <= nrneed - 1; ++r) searched |= searches_due(*s, refit, r, inf, 0).any();
        EXPECT_TRUE(searched) << "search mode " << refit_isearch << ", NRNEED0 " << nrneed;
      }
    }
  }
}

}  // namespace
}  // namespace dorek
