#include "fitting/model/fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "fitting/control/position.h"
#include "fitting/model/derived.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective.h"
#include "fitting/model/work_ahead.h"
#include "testing/fit_records.h"
#include "testing/fit_test_data.h"
#include "testing/restart_test_state.h"

namespace dorek {
namespace {

using fit_testing::History;
using fit_testing::Truth;
using restart_testing::ConstantObjective;
using restart_testing::restart_state;

// Relative accuracy of estimates fitted to noise-free data.
constexpr double kRecoveryTol = 1e-4;

double rel_error(double estimate, double truth) { return std::fabs(estimate - truth) / truth; }

// One fit of a fit state from its starting guesses, with the real model
// routine of its MODCONTYPE (or of the settings `choice` when given), as
// the main program runs it.
struct FitRun {
  std::unique_ptr<FitState> s;
  StringConsole console;
  RandomState rng;
  SimplexState simplex;
  std::unique_ptr<Objective> objective;
  std::unique_ptr<BatchObjective> batch;
  bool batched = false;             // through a batch objective, evaluating points together
  bool check_ahead = false;         // the batch objective's checking mode
  WorkerPool* workers = nullptr;    // with runs ahead and lanes on threads
  std::optional<FitChoice> choice;  // the fit's settings, else the run's
  long evaluations = 0;             // those the sequential run makes
  int nrest = -1, nfunk = -1, ierr = -1;
  double b1k = 0, msy = 0, fmsy = 0, fval = 0, exponent = 0;
  SeriesArray<double> q;

  explicit FitRun(std::unique_ptr<FitState> state, std::uint32_t seed = 6140893)
      : s(std::move(state)) {
    ran_seed(rng, seed, rng.z2, rng.z3, rng.z4);
  }
  // The phases before the fit: objective, total catch, correlations,
  // guesses.
  void prepare() {
    PREPARE_OBJFN(*s, console);
    sum_catch(*s);
    int negcorr = 0;
    check_index_corr(*s, console, negcorr);
    GUESS(*s, rng, console, "/data/sim.d7inp");
  }
  void fit() {
    const FitChoice settings = choice ? *choice : run_choice(*s);
    objective = std::make_unique<Objective>(*s, settings, console,
                                            "Fatal: bad MODCONTYPE in subroutine INIT_Y");
    batch = std::make_unique<BatchObjective>(*s, console, *objective, &evaluations);
    batch->set_workers(workers);
    batch->set_check_ahead(check_ahead);
    BatchObjective* ahead = batched ? batch.get() : nullptr;
    FitContext ctx{*s, settings, rng, console, simplex, ObjectiveRef(*batch), ahead, workers};
    FitOutcome out;
    out.est.b1k = s->B1KGUES;
    out.est.msy = s->MSYGUES;
    out.est.fmsy = s->FMSYGUES;
    for (int i = 1; i <= s->NQ; ++i) out.est.q(i) = s->QGUES(i);
    out.objfn = fval;
    FIT(ctx, out);
    nrest = out.restarts, nfunk = out.evaluations, ierr = out.result_code;
    b1k = out.est.b1k, msy = out.est.msy, fmsy = out.est.fmsy, q = out.est.q, fval = out.objfn;
    exponent = out.est.exponent;
  }
};

// Uniform priors equal to the bounds: "MAP" then has the "MLE" objective
// inside the bounds.
void set_uniform_priors(FitState& s) {
  auto uniform = [](double lo, double hi) {
    PriorSpec p;
    p.nparms = 2;
    p.parms[0] = lo;
    p.parms[1] = hi;
    p.dist = PriorDist::kUniform;
    return p;
  };
  s.PRIOR_B1K = uniform(s.B1KMIN, s.B1KMAX);
  s.PRIOR_MSY = uniform(s.MSYMIN, s.MSYMAX);
  s.PRIOR_FMSY = uniform(s.FMSYMIN, s.FMSYMAX);
  for (int i = 1; i <= s.NQ; ++i) s.PRIOR_Q(i) = uniform(s.QMIN(i), s.QMAX(i));
}

struct RecoveryCase {
  const char* name;
  History history;
  std::vector<SeriesType> types;
  CondType cond;
  ObjFnType objfn;
};

TEST(FitRecovery, NoiseFreeDataGiveBackTheirParameters) {
  using enum SeriesType;
  const RecoveryCase cases[] = {
      // One catch-and-effort series, three histories, both conditionings.
      {"trip-CE-YLD", History::kOneWayTrip, {kCE}, CondType::kYield, ObjFnType::kMLE},
      {"trip-CE-EFT", History::kOneWayTrip, {kCE}, CondType::kEffort, ObjFnType::kMLE},
      {"updown-CE-YLD", History::kUpAndDown, {kCE}, CondType::kYield, ObjFnType::kMLE},
      {"updown-CE-EFT", History::kUpAndDown, {kCE}, CondType::kEffort, ObjFnType::kMLE},
      {"develop-CE-YLD", History::kDevelopment, {kCE}, CondType::kYield, ObjFnType::kMLE},
      {"develop-CE-EFT", History::kDevelopment, {kCE}, CondType::kEffort, ObjFnType::kMLE},
      // Three series: catch with CPUE, mean-biomass and start-of-year indices.
      {"trip-3-YLD", History::kOneWayTrip, {kCC, kI1, kI0}, CondType::kYield, ObjFnType::kMLE},
      {"updown-3-EFT", History::kUpAndDown, {kCE, kI1, kI2}, CondType::kEffort, ObjFnType::kMLE},
      {"develop-3-YLD", History::kDevelopment, {kCE, kI1, kI0}, CondType::kYield, ObjFnType::kMLE},
      // The posterior with flat priors, and a biomass series (q fixed at 1).
      {"updown-3-MAP", History::kUpAndDown, {kCE, kI1, kI0}, CondType::kYield, ObjFnType::kMAP},
      {"updown-B1-EFT", History::kUpAndDown, {kCE, kB1}, CondType::kEffort, ObjFnType::kMLE},
  };
  for (const RecoveryCase& c : cases) {
    SCOPED_TRACE(c.name);
    Truth truth;
    for (size_t i = 0; i < c.types.size(); ++i) {
      if (is_biomass_series(c.types[i])) truth.q[i] = 1.0;
    }
    FitRun run(fit_testing::simulate(truth, c.history, 30, c.types, c.cond, c.objfn));
    if (c.objfn == ObjFnType::kMAP) set_uniform_priors(*run.s);
    run.prepare();
    run.fit();
    const FitState& s = *run.s;
    EXPECT_EQ(run.ierr, 0);
    EXPECT_LT(rel_error(run.msy, truth.msy), kRecoveryTol);
    EXPECT_LT(rel_error(run.fmsy, truth.fmsy), kRecoveryTol);
    EXPECT_LT(rel_error(run.b1k, truth.b1k), kRecoveryTol);
    EXPECT_LT(rel_error(s.K, truth.k()), kRecoveryTol);
    for (int i = 1; i <= s.NQ; ++i) EXPECT_LT(rel_error(run.q(i), truth.q[i - 1]), kRecoveryTol);
    // The reference points of the returned point.
    EXPECT_DOUBLE_EQ(s.K, 2 * run.msy / run.fmsy);
    EXPECT_DOUBLE_EQ(s.BMSY, run.msy / run.fmsy);
    for (int i = 1; i <= s.NQ; ++i) EXPECT_DOUBLE_EQ(s.EMSY(i), run.fmsy / run.q(i));
    EXPECT_EQ(s.MAXRESTART, 1000 * (s.NRNEED0 - 1));
  }
}

TEST(FitRecovery, TwoRunsOfTheSameInputAreIdentical) {
  auto make = [] {
    auto s =
        fit_testing::simulate(Truth{}, History::kUpAndDown, 30, {SeriesType::kCE, SeriesType::kI1},
                              CondType::kYield, ObjFnType::kMLE);
    s->VERBOSE = 2;
    s->ISEARCH = 2;
    s->NSEARCH = 500;
    return s;
  };
  FitRun a(make()), b(make());
  a.prepare();
  a.fit();
  b.prepare();
  b.fit();
  EXPECT_EQ(a.console.output(), b.console.output());
  EXPECT_EQ(a.nrest, b.nrest);
  EXPECT_EQ(a.nfunk, b.nfunk);
  EXPECT_EQ(a.ierr, b.ierr);
  // Bit for bit.
  EXPECT_EQ(std::memcmp(&a.b1k, &b.b1k, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&a.msy, &b.msy, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&a.fmsy, &b.fmsy, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(&a.fval, &b.fval, sizeof(double)), 0);
  EXPECT_EQ(std::memcmp(a.q.data(), b.q.data(), sizeof(double) * 2), 0);
  EXPECT_EQ(std::memcmp(a.s->BIOMASS.data(), b.s->BIOMASS.data(), sizeof(double) * 31), 0);
  EXPECT_EQ(std::memcmp(&a.rng, &b.rng, sizeof(std::uint32_t) * 4), 0);
}

// Noise of up to 10 % on the observations the objective takes (series 1
// under "YLD": its effort), so that the optimum is not a perfect fit (the
// agreement test of the restarts is relative).
void add_noise(FitState& s) {
  for (int y = 1; y <= s.NYR; ++y) {
    for (int i = 1; i <= s.NQ; ++i) {
      const double noise = std::exp(0.1 * std::sin(1.7 * y + 2.0 * i));
      if (i == 1 && s.CONDTYPE == CondType::kYield) {
        s.EFFORT(1, y) *= noise;
        s.CPUE(1, y) = s.OBS(1, y) / s.EFFORT(1, y);
      } else {
        s.OBS(i, y) *= noise;
        s.CPUE(i, y) = i == 1 ? s.OBS(1, y) / s.EFFORT(1, y) : s.OBS(i, y);
      }
    }
  }
}

// The settings a fit is given choose its model and searches, whatever the
// fit state holds: a logistic fit of a generalized run (as its start fit)
// ends bit for bit as the same fit of a logistic run, one evaluation after
// another or batched, and leaves the run's settings as they were.
TEST(FitChoice, ChoosesTheModelAndSearchesOfTheFit) {
  for (bool batched : {false, true}) {
    SCOPED_TRACE(batched ? "batched" : "sequential");
    FitRun logistic(fit_testing::simulate(Truth{}, History::kUpAndDown, 20,
                                          {SeriesType::kCE, SeriesType::kI1}, CondType::kYield,
                                          ObjFnType::kSSE));
    FitState& read_state = *logistic.s;
    add_noise(read_state);
    read_state.VERBOSE = 2;  // the progress and search lines, which name the model
    read_state.ISEARCH = 2;
    read_state.NSEARCH = 300;
    read_state.EPS1 = 1e-8;
    read_state.EPS2 = 3e-8;
    logistic.batched = batched;
    logistic.prepare();
    FitRun start(std::make_unique<FitState>(*logistic.s));
    start.rng = logistic.rng;
    start.batched = batched;
    start.choice = run_choice(*logistic.s);
    FitState& s = *start.s;
    s.MODELTYPE = ModelType::kGenfit;
    s.MODELSHAPE = ModelShape::kGeneralized;
    s.MODCONTYPE = ModConType::kGenYld;
    s.NPARM = s.NQ + 4;
    s.ISEARCH = 3;
    s.NSEARCH = 1000;
    const FitChoice read = run_choice(s);
    logistic.fit();
    start.fit();

    EXPECT_EQ(start.console.output(), logistic.console.output());
    EXPECT_NE(logistic.console.output().find("---Start Monte Carlo search, trials: 300"),
              std::string::npos);
    EXPECT_EQ(start.nrest, logistic.nrest);
    EXPECT_EQ(start.nfunk, logistic.nfunk);
    EXPECT_EQ(start.ierr, logistic.ierr);
    EXPECT_EQ(start.evaluations, logistic.evaluations);
    EXPECT_EQ(std::memcmp(&start.fval, &logistic.fval, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&start.msy, &logistic.msy, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&start.s->K, &logistic.s->K, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&start.rng, &logistic.rng, sizeof(std::uint32_t) * 4), 0);
    EXPECT_EQ(start.exponent, 2.0);  // a logistic fit's, in the generalized run too
    EXPECT_EQ(run_choice(s), read);
  }
}

// A fit with its evaluations batched (restarts run ahead, simplex steps
// and vertices evaluated together, Monte Carlo trials ahead) ends exactly
// as the fit with one evaluation after another: the same console lines,
// estimates, counts, simplex store, random stream, fit state and model
// working values, bit for bit; so does the batched fit with its runs
// ahead and its lanes on several threads. Each case fits twice in a row,
// the second time from the first fit's estimates, as the bootstrap refits.
TEST(FitBatched, EndsExactlyAsTheSequentialFit) {
  using enum SeriesType;
  struct Case {
    const char* name;
    std::vector<SeriesType> types;
    CondType cond;
    ObjFnType objfn;
    ModelType model;
    int verbose, isearch, nsearch, nrneed0, maxfeval;
  };
  // clang-format off
  const Case cases[] = {
      // Searches at restart 3 and every other one; their lines and the
      // progress lines.
      {"LOGYLD MLE, searches", {kCE, kI1}, CondType::kYield, ObjFnType::kMLE,
       ModelType::kLogistic, 2, 2, 300, 5, 50000},
      // No search: every restart can run ahead.
      {"LOGYLD SSE, no search", {kCC}, CondType::kYield, ObjFnType::kSSE, ModelType::kLogistic, 1,
       0, 0, 8, 50000},
      // Effort conditioning, where large q cut evaluations short.
      {"LOGEFT LAV, wide q", {kCE, kI0}, CondType::kEffort, ObjFnType::kLAV,
       ModelType::kLogistic, 1, 1, 400, 6, 50000},
      // Runs that use up their budget.
      {"LOGYLD SSE, small budget", {kCE}, CondType::kYield, ObjFnType::kSSE,
       ModelType::kLogistic, 1, 0, 0, 5, 250},  // a dozen runs reach it
      // The generalized model with a fixed exponent, and the Fox model.
      {"GENGRID YLD SSE", {kCE, kB1}, CondType::kYield, ObjFnType::kSSE, ModelType::kGengrid, 1,
       1, 200, 5, 50000},
      {"FOX EFT MLE", {kCE}, CondType::kEffort, ObjFnType::kMLE, ModelType::kFox, 1, 2, 200, 4,
       50000},
  };  // clang-format on

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [&] {
      auto s = fit_testing::simulate(Truth{}, History::kUpAndDown, 20, c.types, c.cond, c.objfn);
      s->VERBOSE = c.verbose;
      s->ISEARCH = c.isearch;
      s->NSEARCH = c.nsearch;
      s->NRNEED0 = c.nrneed0;
      s->MAXFEVAL = c.maxfeval;
      s->EPS1 = 1e-8;
      s->EPS2 = 3e-8;
      s->EPS3 = 1e-6;
      if (c.cond == CondType::kEffort) s->QMAX(1) = 50.0;  // |r - F| up to 1000
      add_noise(*s);
      if (c.model != ModelType::kLogistic) {
        const bool fox = c.model == ModelType::kFox;
        s->MODELTYPE = c.model;
        s->MODELSHAPE = fox ? ModelShape::kFox : ModelShape::kGeneralized;
        const bool yld = c.cond == CondType::kYield;
        s->MODCONTYPE = fox ? (yld ? ModConType::kFoxYld : ModConType::kFoxEft)
                            : (yld ? ModConType::kGenYld : ModConType::kGenEft);
        s->NSTEP = 6;
      }
      return s;
    };
    FitRun seq(make()), batched(make()), threaded(make());
    batched.batched = true;
    WorkerPool workers(3);
    threaded.batched = true;
    threaded.workers = &workers;
    if (c.model == ModelType::kGengrid) {
      for (FitRun* run : {&seq, &batched, &threaded}) {
        run->choice = run_choice(*run->s);
        run->choice->exponent = 1.5;  // the grid's (a Fox fit runs at its own)
      }
    }
    // Every point taken from the work ahead is also evaluated again on its
    // own and compared bit for bit.
    batched.check_ahead = threaded.check_ahead = true;
    for (FitRun* run : {&seq, &batched, &threaded}) {
      run->prepare();
      run->fval = 1e10;  // the logistic value the first search of "G" and "F" is judged by
      run->fit();
      // A refit from the estimates, with the data a little changed.
      run->s->B1KGUES = run->b1k, run->s->MSYGUES = run->msy, run->s->FMSYGUES = run->fmsy;
      for (int i = 1; i <= run->s->NQ; ++i) run->s->QGUES(i) = run->q(i);
      run->s->EFFORT(1, 3) *= 1.1;
      run->s->OBS(1, 4) *= 0.95;
      run->fit();
    }
    for (const FitRun* other : {&batched, &threaded}) {
      SCOPED_TRACE(other == &batched ? "batched" : "threaded");
      const FitRun& bat = *other;
      EXPECT_EQ(seq.console.output(), bat.console.output());
      EXPECT_EQ(seq.evaluations, bat.evaluations);
      EXPECT_EQ(seq.nrest, bat.nrest);
      EXPECT_EQ(seq.nfunk, bat.nfunk);
      EXPECT_EQ(seq.ierr, bat.ierr);
      const auto same = [](const void* a, const void* b, size_t n) {
        return std::memcmp(a, b, n) == 0;
      };
      EXPECT_TRUE(same(&seq.b1k, &bat.b1k, sizeof(double)));
      EXPECT_TRUE(same(&seq.msy, &bat.msy, sizeof(double)));
      EXPECT_TRUE(same(&seq.fmsy, &bat.fmsy, sizeof(double)));
      EXPECT_TRUE(same(&seq.fval, &bat.fval, sizeof(double)));
      EXPECT_TRUE(same(&seq.exponent, &bat.exponent, sizeof(double)));
      EXPECT_TRUE(same(&seq.q, &bat.q, sizeof seq.q));
      EXPECT_TRUE(same(&seq.simplex.PSIMP, &bat.simplex.PSIMP, sizeof seq.simplex.PSIMP));
      EXPECT_TRUE(same(&seq.simplex.YSIMP, &bat.simplex.YSIMP, sizeof seq.simplex.YSIMP));
      EXPECT_TRUE(same(&seq.simplex.PBEST, &bat.simplex.PBEST, sizeof seq.simplex.PBEST));
      EXPECT_TRUE(same(&seq.simplex.XVEC, &bat.simplex.XVEC, sizeof seq.simplex.XVEC));
      EXPECT_EQ(seq.rng.z1, bat.rng.z1);
      EXPECT_EQ(seq.rng.z2, bat.rng.z2);
      EXPECT_EQ(seq.rng.z3, bat.rng.z3);
      EXPECT_EQ(seq.rng.z4, bat.rng.z4);
      EXPECT_EQ(seq.rng.have_spare_normal, bat.rng.have_spare_normal);
      EXPECT_TRUE(same(&seq.rng.spare_w2, &bat.rng.spare_w2, sizeof(double)));
      EXPECT_TRUE(same(&seq.rng.spare_factor, &bat.rng.spare_factor, sizeof(double)));
      const FitState &a = *seq.s, &b = *bat.s;
      EXPECT_TRUE(same(&a.K, &b.K, sizeof a.K));
      EXPECT_TRUE(same(&a.BMSY, &b.BMSY, sizeof a.BMSY));
      EXPECT_TRUE(same(&a.EMSY, &b.EMSY, sizeof a.EMSY));
      EXPECT_TRUE(same(&a.BIOMASS, &b.BIOMASS, sizeof a.BIOMASS));
      EXPECT_TRUE(same(&a.BAVG, &b.BAVG, sizeof a.BAVG));
      EXPECT_TRUE(same(&a.FMORT, &b.FMORT, sizeof a.FMORT));
      EXPECT_TRUE(same(&a.EST, &b.EST, sizeof a.EST));
      EXPECT_TRUE(same(&a.EFFHAT, &b.EFFHAT, sizeof a.EFFHAT));
      EXPECT_TRUE(same(&a.SURPLUS, &b.SURPLUS, sizeof a.SURPLUS));
      EXPECT_TRUE(same(&a.RESID, &b.RESID, sizeof a.RESID));
      EXPECT_TRUE(same(&a.LOSS, &b.LOSS, sizeof a.LOSS));
      const ModelWork &wa = seq.objective->work(), &wb = bat.objective->work();
      EXPECT_TRUE(same(&wa.B1K_MOD, &wb.B1K_MOD, sizeof(double)));
      EXPECT_TRUE(same(&wa.MSY_MOD, &wb.MSY_MOD, sizeof(double)));
      EXPECT_TRUE(same(&wa.FMSY_MOD, &wb.FMSY_MOD, sizeof(double)));
      EXPECT_TRUE(same(&wa.PHI_MOD, &wb.PHI_MOD, sizeof(double)));
      EXPECT_TRUE(same(&wa.Q_MOD, &wb.Q_MOD, sizeof wa.Q_MOD));
      EXPECT_TRUE(same(&wa.HITMAXF, &wb.HITMAXF, sizeof wa.HITMAXF));
    }
  }
}

TEST(FitResult, EstimateHeldAtABoundGivesItsCode) {
  struct Case {
    const char* name;
    void (*narrow)(FitState&);  // bounds that exclude the truth
    int ierr;
  };
  const Case cases[] = {
      {"MSY above its upper bound", [](FitState& s) { s.MSYMAX = 185; }, 11},
      {"MSY below its lower bound",
       [](FitState& s) {
         s.MSYMIN = 215;
         s.MSYGUES = 300;
       },
       10},
      {"B1/K above its upper bound", [](FitState& s) { s.B1KMAX = 0.8; }, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FitRun run(fit_testing::simulate(Truth{}, History::kUpAndDown, 30, {SeriesType::kCE},
                                     CondType::kEffort, ObjFnType::kMLE));
    c.narrow(*run.s);
    run.prepare();
    run.fit();
    EXPECT_EQ(run.ierr, c.ierr) << run.console.output();
  }
}

TEST(FitResult, EveryVectorRejectedIsNoConvergence) {
  // B1/K held at 0: every vector draws the penalty of a non-positive
  // element, so all runs "agree" on 1e30.
  FitRun run(fit_testing::simulate(Truth{}, History::kUpAndDown, 30, {SeriesType::kCE},
                                   CondType::kEffort, ObjFnType::kSSE));
  run.prepare();
  FitState& s = *run.s;
  s.EFLAG(1) = 0;
  s.B1KGUES = s.B1KMIN = s.B1KMAX = 0;
  run.fit();
  EXPECT_GE(run.fval, kPenaltyFloor);
  EXPECT_EQ(run.ierr, 1);
  EXPECT_EQ(run.nrest, s.NRNEED0 - 1);
}

// ---- The restart logic on objectives made for it. ----

// Values in [1, 2) that depend on every bit of the vector: two simplex runs
// practically never agree.
struct NoisyObjective {
  long calls = 0;
  double operator()(std::span<const double> x) {
    ++calls;
    std::uint64_t h = 1469598103934665603ull;
    for (double v : x) {
      std::uint64_t b;
      std::memcpy(&b, &v, sizeof b);
      h = (h ^ b) * 1099511628211ull;
      h ^= h >> 29;
    }
    return 1 + static_cast<double>(h >> 11) * 0x1p-53;
  }
};

struct Outcome {
  int nrest = -1, nfunk = -1, ierr = -1;
  double b1k = 0, msy = 0, fmsy = 0, fval = 0;
  SeriesArray<double> q;
};

template <class F>
Outcome run_fit(FitState& s, F& objective, StringConsole& console, double flog = 0) {
  RandomState rng;
  SimplexState simplex;
  FitContext ctx{s, run_choice(s), rng, console, simplex, ObjectiveRef(objective)};
  FitOutcome out;
  out.est.b1k = s.B1KGUES, out.est.msy = s.MSYGUES, out.est.fmsy = s.FMSYGUES, out.objfn = flog;
  out.est.q(1) = s.QGUES(1);
  FIT(ctx, out);
  Outcome o;
  o.nrest = out.restarts, o.nfunk = out.evaluations, o.ierr = out.result_code;
  o.b1k = out.est.b1k, o.msy = out.est.msy, o.fmsy = out.est.fmsy, o.q = out.est.q;
  o.fval = out.objfn;
  return o;
}

// The Monte Carlo searches of a fit as (restart, trials), read from the
// console: a search belongs to the restart whose progress line follows it.
struct Schedule {
  std::vector<std::pair<int, int>> searches;
  std::vector<int> restarts;  // progress lines in order
  std::vector<char> marks;
  std::vector<double> values;
  int notes = 0;  // "Fit better than logistic" notes
};

Schedule read_schedule(const std::string& text) {
  Schedule sc;
  std::istringstream in(text);
  std::string line;
  std::vector<int> pending;
  const std::string start = " ---Start Monte Carlo search, trials: ";
  while (std::getline(in, line)) {
    if (line.rfind(start, 0) == 0) {
      pending.push_back(std::stoi(line.substr(start.size())));
    } else if (line.rfind("R:", 0) == 0) {
      const int r = std::stoi(line.substr(2));
      sc.restarts.push_back(r);
      for (int t : pending) sc.searches.emplace_back(r, t);
      pending.clear();
      sc.values.push_back(std::stod(line.substr(line.find("SSE:") + 4, 15)));
      sc.marks.push_back(line.back());
    } else if (line == "NOTE: Fit better than logistic. Skipping Monte Carlo search.") {
      ++sc.notes;
    }
  }
  return sc;
}

// The restarts 1..last at which a search of the given trials is expected.
std::vector<std::pair<int, int>> expected_searches(int last, int isearch, int nrneed0, int nsearch,
                                                   bool gengrid, bool first_search = true) {
  std::vector<std::pair<int, int>> e;
  for (int r = 1; r <= last; ++r) {
    const int trials = (!gengrid && r <= 4) ? nsearch : (2 * nsearch) / 3;
    if (r == 3 && isearch > 0 && first_search) e.emplace_back(r, trials);
    if (isearch > 1 && r % (nrneed0 / 2) == 0) e.emplace_back(r, trials);
  }
  return e;
}

TEST(FitSchedule, MonteCarloSearchesByIsearchAndNrneed0) {
  struct Case {
    const char* name;
    int isearch, nrneed0;
    ModelType model;
  };
  const Case cases[] = {
      {"no search", 0, 5, ModelType::kLogistic},
      {"one search at restart 3", 1, 5, ModelType::kLogistic},
      {"restarts 2, 3, 4, 6, 8, ...", 2, 5, ModelType::kLogistic},
      {"two searches at restart 3, then 6, 9, ...", 2, 6, ModelType::kLogistic},
      {"grid fits take two thirds throughout", 2, 5, ModelType::kGengrid},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = restart_state();
    s->ISEARCH = c.isearch;
    s->NRNEED0 = c.nrneed0;
    s->MODELTYPE = c.model;
    if (c.model == ModelType::kGengrid) {
      s->MODELSHAPE = ModelShape::kGeneralized;
      s->MODCONTYPE = ModConType::kGenEft;
    }
    NoisyObjective f;
    StringConsole console;
    const double flog = 0.5;  // every generalized fit is worse than this
    const Outcome o = run_fit(*s, f, console, flog);
    const int maxrestart = 1000 * (c.nrneed0 - 1);
    EXPECT_EQ(o.ierr, 1);
    EXPECT_EQ(o.nrest, maxrestart);
    const Schedule sc = read_schedule(console.output());
    ASSERT_EQ(sc.restarts.size(), static_cast<size_t>(maxrestart + 1));
    EXPECT_EQ(sc.searches, expected_searches(maxrestart, c.isearch, c.nrneed0, 30,
                                             c.model == ModelType::kGengrid));
  }
}

TEST(FitSchedule, GeneralizedFitBetterThanLogisticSkipsTheFirstSearch) {
  for (int isearch : {1, 2}) {
    SCOPED_TRACE(isearch);
    auto s = restart_state();
    s->ISEARCH = isearch;
    s->MODELSHAPE = ModelShape::kFox;
    s->MODCONTYPE = ModConType::kFoxEft;
    s->MODELTYPE = ModelType::kFox;
    NoisyObjective f;
    StringConsole console;
    const Outcome o = run_fit(*s, f, console, /*flog=*/1e300);  // above every value
    const Schedule sc = read_schedule(console.output());
    EXPECT_EQ(sc.notes, 1);
    EXPECT_EQ(sc.searches, expected_searches(o.nrest, isearch, 5, 30, false, false));
  }
}

TEST(FitAgreement, MarksFollowTheBestValueSoFar) {
  auto s = restart_state();
  NoisyObjective f;
  StringConsole console;
  run_fit(*s, f, console);
  const Schedule sc = read_schedule(console.output());
  ASSERT_GT(sc.values.size(), 100u);
  // A run better than the best so far gets " ", a worse one "*"; a run
  // that returns the best point itself agrees and keeps the mark. The
  // printed values carry 9 digits; different noise values differ far more.
  double best = sc.values[0];
  EXPECT_EQ(sc.marks[0], ' ');
  int agreed = 0;
  for (size_t k = 1; k < sc.values.size(); ++k) {
    SCOPED_TRACE(k);
    if (sc.values[k] == best) {
      EXPECT_EQ(sc.marks[k], sc.marks[k - 1]);
      ++agreed;
    } else if (sc.values[k] < best) {
      EXPECT_EQ(sc.marks[k], ' ');
      best = sc.values[k];
    } else {
      EXPECT_EQ(sc.marks[k], '*');
    }
  }
  EXPECT_GT(agreed, 0);
}

TEST(FitAgreement, EqualRunsConvergeAfterNrneed0Minus1Restarts) {
  for (int nrneed0 : {2, 5, 8}) {
    SCOPED_TRACE(nrneed0);
    auto s = restart_state();
    s->NRNEED0 = nrneed0;
    s->MAXFEVAL = 50000;
    ConstantObjective f;
    StringConsole console;
    const Outcome o = run_fit(*s, f, console);
    EXPECT_EQ(o.nrest, nrneed0 - 1);
    EXPECT_EQ(o.nfunk, 0);  // the simplex is flat from the start
    EXPECT_EQ(o.fval, 3.0);
  }
}

TEST(FitAgreement, RunsThatUseUpTheirBudgetCountOnlyEveryFifth) {
  // A budget of 0: every run has used it up. With NRNEED0 = 2 one agreeing
  // run converges, but the first four are not counted: the fit ends after
  // restart 5.
  auto s = restart_state();
  s->NRNEED0 = 2;
  s->MAXFEVAL = 0;
  ConstantObjective f;
  StringConsole console;
  const Outcome o = run_fit(*s, f, console);
  EXPECT_EQ(o.nrest, 5);
  EXPECT_NE(o.ierr, 1);
}

// An objective that is no finite number at every admissible point (or
// everywhere) ends the fit at once with code 2: such runs never agree, and
// the fit would otherwise restart until MAXRESTART.
TEST(FitResult, ObjectiveThatIsNotFiniteIsCodeTwo) {
  struct Case {
    const char* what;
    double value;  // the objective everywhere
    int nfunk;     // least evaluations of the simplex run
  } cases[] = {
      // A first vertex that is not a number stays the best of every simplex:
      // it is returned without a run of the minimiser.
      {"NaN", std::numeric_limits<double>::quiet_NaN(), 0},
      {"Infinity", std::numeric_limits<double>::infinity(), 50000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto s = restart_state();
    s->MAXFEVAL = 50000;
    auto f = [&c](std::span<const double>) { return c.value; };
    StringConsole console;
    const Outcome o = run_fit(*s, f, console);
    EXPECT_EQ(o.ierr, kNotFiniteCode);
    EXPECT_EQ(o.nrest, 0);
    EXPECT_GE(o.nfunk, c.nfunk);
    EXPECT_FALSE(std::isfinite(o.fval));
  }
}

TEST(FitTrace, LinesOfTheHighestVerbosity) {
  auto s = restart_state();
  s->VERBOSE = 4;
  s->NRNEED0 = 2;
  s->MAXFEVAL = 50000;
  ConstantObjective f;
  StringConsole console;
  run_fit(*s, f, console);
  const std::string& out = console.output();
  // Restart 0 announces itself twice: the fit and the simplex builder.
  EXPECT_EQ(out.find("\n *** Initializing simplex & loss vector for restart = 0....\n"
                     "\n *** Initializing simplex & loss vector for restart = 0....\n"
                     " NOTE: returned from InitSimp\n"
                     " Evaluating objective function for simplex.\n"
                     "V01  B1/K: 8.00E-01  MSY: 1.00E+02  Fmsy: 3.00E-01  q1: 1.00E-02  "
                     "Ofn: 3.00000E+00\n"),
            0u);
  EXPECT_NE(out.find("\nCalling AMOEBA for optimization.\nReturned from AMOEBA subroutine.\n"
                     "R:0     It:   0   B1/K:"),
            std::string::npos);
  EXPECT_NE(out.find("\n *** Initializing simplex & loss vector for restart = 1....\n"
                     " Evaluating objective function for simplex.\nV01"),
            std::string::npos);
}

// ---- Result codes. ----

TEST(FitResult, CodesOfTheTestsInTheirOrder) {
  struct Case {
    const char* name;
    double b1k, msy, fmsy, q1, q2;
    double k;         // K of the last run
    int eflag_msy;    // estimate flag of MSY
    double exponent;  // "GENFIT" only (0: logistic)
    int code;
  };
  // Bounds: B1/K 0.1..1.5, MSY 10..1000, Fmsy 0.01..1.5, q 1e-4..1,
  // PHIMIN 0.2, PHIMAX 0.8. K of a normal point: 2 MSY / Fmsy.
  const double phimin_n = pos2exp(0.2 * 1.005), phimax_ok = pos2exp(0.8 * 0.995),
               phimax_hit = pos2exp(0.8 * 0.997);
  const Case cases[] = {
      {"inside", 0.8, 100, 0.3, 0.01, 0.01, 666, 1, 0, 0},
      {"B1/K at lower", 0.10009, 100, 0.3, 0.01, 0.01, 666, 1, 0, 50},
      {"B1/K at upper", 1.4999, 100, 0.3, 0.01, 0.01, 666, 1, 0, 51},
      {"B1/K just outside 0.1 %", 0.1001002, 100, 0.3, 0.01, 0.01, 666, 1, 0, 0},
      {"MSY at lower", 0.8, 10.005, 0.3, 0.01, 0.01, 66.7, 1, 0, 10},
      {"MSY at upper", 0.8, 999.5, 0.3, 0.01, 0.01, 6663, 1, 0, 11},
      {"Fmsy at lower", 0.8, 100, 0.010005, 0.01, 0.01, 19990, 1, 0, 30},
      {"Fmsy at upper", 0.8, 100, 1.4995, 0.01, 0.01, 133.4, 1, 0, 31},
      {"MSY within 0.1 % of K", 0.8, 100, 0.3, 0.01, 0.01, 100.05, 1, 0, 35},
      {"K near MSY, MSY fixed", 0.8, 100, 0.3, 0.01, 0.01, 100.05, 0, 0, 35},
      {"q(2) at lower", 0.8, 100, 0.3, 0.01, 1.00005e-4, 666, 1, 0, 20},
      {"q(1) at upper", 0.8, 100, 0.3, 0.9995, 0.01, 666, 1, 0, 21},
      {"B1/K lower and q(2) upper: q decides", 0.10009, 100, 0.3, 0.01, 0.9995, 666, 1, 0, 21},
      {"MSY upper and Fmsy lower: Fmsy decides", 0.8, 999.5, 0.010005, 0.01, 0.01, 666, 1, 0, 30},
      {"phi 1.005 PHIMIN", 0.8, 100, 0.3, 0.01, 0.01, 666, 1, phimin_n, 40},
      {"phi 0.995 PHIMAX", 0.8, 100, 0.3, 0.01, 0.01, 666, 1, phimax_ok, 0},
      {"phi 0.997 PHIMAX", 0.8, 100, 0.3, 0.01, 0.01, 666, 1, phimax_hit, 41},
      {"not a number", 0.8, NAN, 0.3, 0.01, 0.01, 666, 1, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = restart_state();
    s->NQ = 2;
    s->NPARM = 5;
    s->QTYPE(2) = SeriesType::kI1;
    s->QMIN(2) = 1e-4, s->QMAX(2) = 1;
    s->EFLAG(5) = 1;
    s->EFLAG(2) = c.eflag_msy;
    s->PHIMIN = 0.2, s->PHIMAX = 0.8;
    if (c.exponent != 0) {
      s->MODELTYPE = ModelType::kGenfit;
      s->NPARM = 6;
      s->EFLAG(6) = 1;
    }
    s->K = c.k;
    SeriesArray<double> q;
    q(1) = c.q1, q(2) = c.q2;
    EXPECT_EQ(fit_result_code(*s, run_choice(*s),
                              testing::estimates(c.b1k, c.msy, c.fmsy, q, c.exponent)),
              c.code);
  }
}

TEST(FitResult, BoundTestsSkipParametersThatAreNotEstimated) {
  auto s = restart_state();
  s->EFLAG(1) = s->EFLAG(2) = s->EFLAG(3) = s->EFLAG(4) = 0;
  s->K = 666;
  SeriesArray<double> q;
  q(1) = 1e-4;
  EXPECT_EQ(fit_result_code(*s, run_choice(*s), testing::estimates(0.1, 10, 0.01, q)), 0);
}

TEST(INIT_Y, EvaluatesEveryVertex) {
  auto s = restart_state();
  StringConsole console;
  RandomState rng;
  SimplexState ss;
  auto sum = [](std::span<const double> x) { return x[0] + x[1] + x[2] + x[3]; };
  FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(sum)};
  for (int v = 1; v <= 5; ++v)
    for (int j = 1; j <= 4; ++j) ss.psimp(v, j) = 10 * v + j;
  INIT_Y(ctx);
  for (int v = 1; v <= 5; ++v) EXPECT_EQ(ss.YSIMP[v - 1], 40 * v + 10);
}

TEST(INIT_Y, UnknownModelCodeStops) {
  auto s = restart_state();
  s->MODCONTYPE = ModConType::kNone;
  StringConsole console;
  RandomState rng;
  SimplexState ss;
  ConstantObjective f;
  FitContext ctx{*s, run_choice(*s), rng, console, ss, ObjectiveRef(f)};
  EXPECT_THROW(INIT_Y(ctx), ProgramStop);
  EXPECT_EQ(console.output(), "Fatal: bad MODCONTYPE in subroutine INIT_Y\n");
}

}  // namespace
}  // namespace dorek
