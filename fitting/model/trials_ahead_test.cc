#include "fitting/model/trials_ahead.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/worker_pool.h"
#include "fitting/model/bootstrap.h"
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
// exception. With `reads_last` (shapes "G", "F" with searches) a fit that
// reaches restart 3 ends on an objective that depends on the one it was
// handed. `lane_fault` of them fail on a lane alone, as a lane whose
// memory ran out would, and not in the fit one after another. Each
// restart takes `restart_us` microseconds of processor time.
struct Script {
  double longer = 0.1;
  double replaced = 0.1;
  double stopped = 0;
  double thrown = 0;
  bool reads_last = false;
  double lane_fault = 0;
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

void scripted_fit(const Script& script, FitState& s, RandomState& rng, Console& console,
                  const FitChoice& choice, FitOutcome& fit, ThreadsSeen* seen) {
  if (seen != nullptr) seen->note();
  const double key = data_key(s);
  double sum = 0;
  simplex_draws(rng, sum);
  int restarts = std::max(s.NRNEED0 - 1, 1);
  if (frac(7 * key) < script.longer) restarts += 1 + static_cast<int>(frac(11 * key) * 3);
  for (int r = 1; r <= restarts; ++r) {
    simplex_draws(rng, sum);
    const std::int64_t end = thread_cpu_ns() + 1000 * std::int64_t{script.restart_us};
    while (thread_cpu_ns() < end) {
    }
  }
  console.write_line("Scripted fit, key " + std::to_string(key));
  // Trial 1, the fit to the data as read, always ends well.
  const bool refit = s.trial_counter > 1;
  if (refit && frac(13 * key) < script.stopped)
    fatal_stop(console, "FATAL: A scripted fit stopped.");
  if (refit && frac(17 * key) < script.thrown) throw std::runtime_error("a scripted fault");
  double objfn = 1 + key + 1e-3 * sum;
  if (script.reads_last && restarts >= 3 && follows_logistic_fit(choice.MODELSHAPE) &&
      choice.ISEARCH > 0 && objfn > fit.objfn)
    objfn -= 0.5 * (objfn - fit.objfn);
  fit.objfn = objfn;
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

class ScriptedLane : public LaneFit {
 public:
  ScriptedLane(const Script& script, FitState& s, RandomState& rng, Console& console,
               ThreadsSeen* seen, int* handed_over)
      : script_(script),
        s_(s),
        rng_(rng),
        console_(console),
        seen_(seen),
        handed_over_(handed_over) {}
  void fit(const FitChoice& choice, FitOutcome& fit) override {
    if (s_.trial_counter > 1 && frac(31 * data_key(s_)) < script_.lane_fault)
      throw std::bad_alloc();
    scripted_fit(script_, s_, rng_, console_, choice, fit, seen_);
  }
  void replay_draws(const FitChoice&, const FitOutcome&, int restarts) override {
    double sum = 0;
    for (int r = 0; r <= restarts; ++r) simplex_draws(rng_, sum);
  }
  void hand_over() override { ++*handed_over_; }

 private:
  Script script_;
  FitState& s_;
  RandomState& rng_;
  Console& console_;
  ThreadsSeen* seen_;
  int* handed_over_;
};

// What a bootstrap of the script leaves: everything the run writes and
// everything of its state that a later step reads.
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
  int handed_over = 0;
  int off_main = 0, off_main_unblocked = 0;
  int off_main_lowered = 0, on_main_lowered = 0;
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

// A bootstrap of the logistic model of a small data set, its fits the
// script's, with `workers` trial workers, following the load or not.
Ended run_script(const Script& script, int nboot, int workers, int nrneed = 5,
                 ModelShape shape = ModelShape::kLogistic, int isearch = 1, bool check = false,
                 bool follow_load = false) {
  const testing::ScopedTempDir tmp;
  const ModelType model = shape == ModelShape::kFox ? ModelType::kFox : ModelType::kLogistic;
  auto s = testing_data::make_state(model, CondType::kYield, ObjFnType::kSSE, 15,
                                    {SeriesType::kCC, SeriesType::kI1});
  s->RUNTYPE = RunType::kBot;
  s->NBOOT = nboot;
  s->IPCTL = 60;
  s->VERBOSE = 1;
  s->NRNEED0 = nrneed;
  s->ISEARCH = isearch;
  s->NSEARCH = isearch > 0 ? 100 : 0;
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
  ThreadsSeen seen;
  StringConsole console;
  BootstrapRoutines routines;
  routines.fit = [&](const FitChoice& choice, FitOutcome& fit) {
    scripted_fit(script, *s, e.random, console, choice, fit, nullptr);
  };
  routines.lane_fit = [&](FitState& ls, RandomState& rng, Console& lc, FitWatch*) {
    return std::unique_ptr<LaneFit>(
        std::make_unique<ScriptedLane>(script, ls, rng, lc, &seen, &e.handed_over));
  };
  routines.write_aborted_summary = [&] { console.write_line("ABORTED summary"); };
  FitOutcome& fit = e.fit;
  fit.est.b1k = 0.8, fit.est.msy = 120, fit.est.fmsy = 0.25;
  fit.est.q(1) = 0.0011, fit.est.q(2) = 0.0009;
  BootstrapRun run{*s,
                   files,
                   e.counters,
                   e.random,
                   report,
                   trial_files,
                   {workers, check, &e.counts, follow_load}};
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
  e.off_main = seen.off_main;
  e.off_main_unblocked = seen.off_main_unblocked;
  e.off_main_lowered = seen.off_main_lowered;
  e.on_main_lowered = seen.on_main_lowered;
  e.main_policy_kept = thread_policy() == seen.main_policy;
  return std::move(*ended);
}

// The trials ahead give the sequential run's files, console, counters,
// statistics, last fit, stream and fit state, with any number of workers,
// for scripts that run ahead well, that miss often, that end in a stop
// after kMaxRedraws replaced draws, a fatal stop or another exception,
// draws that fail on a lane alone, and fits that read the last draw's
// objective. Fits run ahead on the worker
// threads, where every signal is blocked.
TEST(TrialsAhead, SameRunAsOneAfterAnother) {
  struct Case {
    const char* what;
    Script script;
    int nboot, nrneed = 5;
    ModelShape shape = ModelShape::kLogistic;
    int isearch = 1;
  };
  const Case cases[] = {
      {"few longer fits", {0.1, 0.1}, 120},
      {"many replaced", {0.1, 0.6}, 80},
      {"unpredictable restarts", {0.9, 0.1}, 80},
      {"every draw replaced", {0.1, 1.0}, 20},
      {"a fatal stop", {0.1, 0.1, 0.02}, 200},
      {"an exception", {0.1, 0.1, 0, 0.02}, 200},
      // The run goes on one draw after another from the draw that failed.
      {"a fault of a lane alone", {0.1, 0.1, 0, 0, false, 0.05}, 200},
      {"the last draw's objective read", {0.3, 0.1, 0, 0, true}, 120, 3, ModelShape::kFox, 2},
  };
  // The commit's own thread fits the draw it waits for when no worker has
  // begun it: which draws the workers fit depends on the timing.
  int off_main = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Script script = c.script;
    script.restart_us = 5;
    const Ended one = run_script(script, c.nboot, 1, c.nrneed, c.shape, c.isearch);
    EXPECT_EQ(one.counts.workers, 0);
    EXPECT_EQ(one.handed_over, 0);
    for (int workers : {2, 3, 7}) {
      SCOPED_TRACE(workers);
      const Ended ahead = run_script(script, c.nboot, workers, c.nrneed, c.shape, c.isearch);
      expect_same(one, ahead);
      EXPECT_EQ(ahead.counts.workers, workers);
      off_main += ahead.off_main;
      EXPECT_EQ(ahead.off_main_unblocked, 0);
      EXPECT_EQ(ahead.handed_over, 1);
    }
  }
  EXPECT_GT(off_main, 0);
  // The draw that failed on a lane alone ended the running ahead there.
  const Ended lane_fault = run_script({0.1, 0.1, 0, 0, false, 0.05}, 200, 3);
  EXPECT_GT(lane_fault.counts.taken, 0);
  EXPECT_LT(lane_fault.counts.taken, 199);
}

// The counts of the draws run ahead: a script whose fits mostly end after
// the fewest restarts keeps running ahead, every draw the commit takes
// comes from a lane, and the draws after one that ended later are
// dropped; one whose restarts are unpredictable gives up soon. Both in
// the checking mode, which fits every draw taken again and finds no
// difference.
TEST(TrialsAhead, GivesUpWhereItDoesNotPay) {
  Script fast;
  fast.restart_us = 30;
  const Ended good = run_script(fast, 120, 3, 5, ModelShape::kLogistic, 1, true);
  EXPECT_FALSE(good.counts.gave_up);
  EXPECT_EQ(good.counts.taken, 119 + good.counters.N_Q);
  EXPECT_GT(good.counts.missed, 0);
  EXPECT_GE(good.counts.dropped, good.counts.missed);
  EXPECT_GE(good.counts.fitted, good.counts.taken);
  Script unpredictable = fast;
  unpredictable.longer = 0.9;
  const Ended bad = run_script(unpredictable, 120, 3, 5, ModelShape::kLogistic, 1, true);
  EXPECT_TRUE(bad.counts.gave_up);
  EXPECT_LT(bad.counts.taken, 40);
  expect_same(bad, run_script(unpredictable, 120, 1));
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
  const Ended follow = run_script(script, 120, 4, 5, ModelShape::kLogistic, 1, false, true);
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

// Draws run ahead only where the fewest restarts a refit can end after
// come before its first Monte Carlo search: refits search a mode lower
// than the run, the first search at restart 3, the periodic ones every
// NRNEED0/2 restarts from mode 2 on.
TEST(TrialsAhead, OnlyWhereTheDrawsDependOnTheStreamAlone) {
  struct Case {
    int refit_isearch, nrneed;
    bool ahead;
  };
  const Case cases[] = {
      {0, 8, true},  {0, 1, true}, {1, 3, true},  {1, 4, false},
      {1, 8, false}, {2, 1, true}, {2, 2, false}, {2, 8, false},
  };
  for (const Case& c : cases) {
    auto s = testing_data::make_state(ModelType::kLogistic, CondType::kYield, ObjFnType::kSSE, 15,
                                      {SeriesType::kCC});
    s->NRNEED0 = c.nrneed;
    FitChoice refit = run_choice(*s);
    refit.ISEARCH = c.refit_isearch;
    EXPECT_EQ(draws_can_run_ahead(*s, refit), c.ahead)
        << "search mode " << c.refit_isearch << ", NRNEED0 " << c.nrneed;
  }
}

}  // namespace
}  // namespace dorek
