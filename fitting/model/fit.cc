#include "fitting/model/fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>

#include "fitting/control/model_form.h"
#include "fitting/control/position.h"
#include "fitting/model/guess.h"
#include "fitting/model/parameters.h"
#include "fitting/model/progress.h"
#include "fitting/model/restart_simplex.h"
#include "fitting/model/work_ahead.h"
#include "numerics/fortran_format.h"
#include "numerics/simplex.h"

namespace dorek {

namespace {

// A point of the fit (vertex, NPARM elements) into est, with the exponent
// it is evaluated with (for a "GENFIT" fit its last element).
void take_point(int nq, const FitChoice& choice, std::span<const double> point, FitEstimates& est) {
  from_parameter_vector(point.first(static_cast<size_t>(nq + 3)), nq, est);
  est.exponent = vector_exponent(choice, point.data());
}

// The point of vertex 1 of PSIMP into est.
void take_best_vertex(FitContext& ctx, FitEstimates& est) {
  const SimplexState& ss = ctx.simplex;
  const int nparm = ctx.choice.NPARM;
  std::array<double, SimplexState::kCols> vertex{};
  for (int j = 1; j <= nparm; ++j) vertex[j - 1] = ss.psimp(1, j);
  take_point(ctx.s.NQ, ctx.choice,
             std::span<const double>(vertex.data(), static_cast<size_t>(nparm)), est);
}

void copy_best_vertex_to_pbest(FitContext& ctx) {
  for (int j = 1; j <= ctx.choice.NPARM; ++j) ctx.simplex.PBEST[j - 1] = ctx.simplex.psimp(1, j);
}

// BMSY, K and the effort at MSY of every series, from a fitted point.
void set_reference_points(FitState& s, const FitChoice& choice, const FitEstimates& est) {
  const double msy = est.msy, fmsy = est.fmsy;
  s.BMSY = msy / fmsy;
  if (choice.MODELSHAPE != ModelShape::kNone)
    s.K = carrying_capacity(choice.MODELSHAPE, msy, fmsy, est.exponent);
  for (int i = 1; i <= s.NQ; ++i) s.EMSY(i) = fmsy / est.q(i);
}

void run_amoeba(FitContext& ctx, int& nfunk) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  if (first_vertex_ends_run(ss.YSIMP)) {
    nfunk = 0;
    return;
  }
  if (s.VERBOSE > 3) ctx.console.write_line("Calling AMOEBA for optimization.");
  if (BatchObjective* batch = ready_batch(ctx)) {
    AmoebaOptions options;
    options.ftol = s.EPS1;
    options.nmax = s.MAXFEVAL;
    options.width = batch->step_lanes();
    options.ahead = batch->ahead_lanes();
    options.pool = batch->workers();
    nfunk = amoeba_batched(
        {ss.PSIMP, ss.YSIMP, SimplexState::kRows, SimplexState::kCols, ctx.choice.NPARM}, *batch,
        options);
  } else {
    AMOEBA(std::span<double>(ss.PSIMP), std::span<double>(ss.YSIMP), SimplexState::kRows,
           SimplexState::kCols, ctx.choice.NPARM, s.EPS1, ctx.model, nfunk, s.MAXFEVAL);
  }
  // The fit state as the last evaluation of the simplex (or of the
  // vertices before it) leaves it.
  if (ctx.batch != nullptr) ctx.batch->settle();
  if (s.VERBOSE > 3) ctx.console.write_line("Returned from AMOEBA subroutine.");
}

bool show_progress(const FitState& s) {
  return (s.RUNTYPE == RunType::kFit && s.VERBOSE > 0) ||
         (s.RUNTYPE == RunType::kBot && s.VERBOSE > 2);
}

// |x - bound| / x below limit; false for a value that is not a number.
bool near_bound(double x, double bound, double limit) { return std::fabs(x - bound) / x < limit; }

// The estimates of a simplex run (the exponent of a "GENFIT" fit included)
// and, once restarts have set them, K and Bmsy, as finite numbers.
bool finite_results(const FitState& s, const FitChoice& choice, const FitEstimates& est,
                    bool reference_points) {
  bool finite = std::isfinite(est.b1k) && std::isfinite(est.msy) && std::isfinite(est.fmsy);
  for (int i = 1; i <= s.NQ; ++i) finite = finite && std::isfinite(est.q(i));
  if (choice.MODELTYPE == ModelType::kGenfit) finite = finite && std::isfinite(est.exponent);
  if (reference_points) finite = finite && std::isfinite(s.K) && std::isfinite(s.BMSY);
  return finite;
}

}  // namespace

int fit_result_code(const FitState& s, const FitChoice& choice, const FitEstimates& est) {
  const double b1k = est.b1k, msy = est.msy, fmsy = est.fmsy;
  const SeriesArray<double>& q = est.q;
  constexpr double kAtBound = 0.001;
  int code = 0;
  if (s.EFLAG(1) > 0) {
    if (near_bound(b1k, s.B1KMIN, kAtBound)) code = 50;
    if (near_bound(b1k, s.B1KMAX, kAtBound)) code = 51;
  }
  if (s.EFLAG(2) > 0) {
    if (near_bound(msy, s.MSYMIN, kAtBound)) code = 10;
    if (near_bound(msy, s.MSYMAX, kAtBound)) code = 11;
  }
  if (s.EFLAG(3) > 0) {
    if (near_bound(fmsy, s.FMSYMIN, kAtBound)) code = 30;
    if (near_bound(fmsy, s.FMSYMAX, kAtBound)) code = 31;
  }
  if (2 * std::fabs(s.K - msy) / (s.K + msy) < kAtBound) code = 35;
  for (int i = 1; i <= s.NQ; ++i) {
    if (s.EFLAG(3 + i) > 0) {
      if (near_bound(q(i), s.QMIN(i), kAtBound)) code = 20;
      if (near_bound(q(i), s.QMAX(i), kAtBound)) code = 21;
    }
  }
  if (choice.MODELTYPE == ModelType::kGenfit && s.EFLAG(choice.NPARM) > 0) {
    const double phi = exp2pos(est.exponent);
    if (near_bound(phi, s.PHIMIN, 0.008)) code = 40;
    if (2 * std::fabs(phi - s.PHIMAX) / phi < 0.008) code = 41;
  }
  return code;
}

void INIT_Y(FitContext& ctx) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  if (s.VERBOSE > 3) ctx.console.write_line(" Evaluating objective function for simplex.");
  if (ctx.choice.MODCONTYPE == ModConType::kNone || ctx.model.empty()) {
    fatal_stop(ctx.console, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  }
  const int nparm = ctx.choice.NPARM;
  const std::span<const double> x(ss.XVEC.data(), nparm);
  // The vertices are independent: with a batch objective they are
  // evaluated kBatchLanes at a time, and taken in order.
  BatchObjective* batch = ready_batch(ctx);
  std::array<std::array<double, kMaxParms>, kBatchLanes> vertex;
  std::array<double, kBatchLanes> value;
  std::array<int, kBatchLanes> end;
  const int width = batch != nullptr ? kBatchLanes : 1;
  for (int v0 = 1; v0 <= nparm + 1; v0 += width) {
    const int n = std::min(width, nparm + 2 - v0);
    if (batch != nullptr) {
      const double* lanes[kBatchLanes];
      for (int l = 0; l < n; ++l) {
        for (int j = 1; j <= nparm; ++j) vertex[l][j - 1] = ss.psimp(v0 + l, j);
        lanes[l] = vertex[l].data();
      }
      batch->evaluate(n, lanes, value.data(), end.data());
    }
    for (int l = 0; l < n; ++l) {
      const int v = v0 + l;
      for (int j = 1; j <= nparm; ++j) ss.XVEC[j - 1] = ss.psimp(v, j);
      if (batch != nullptr) {
        batch->take(vertex[l].data(), value[l], end[l], 0);
        ss.YSIMP[v - 1] = value[l];
      } else {
        ss.YSIMP[v - 1] = ctx.model(x);
      }
      if (trace_simplex(s)) {
        if (ctx.choice.MODELTYPE == ModelType::kGenfit) {
          ctx.console.write_line(fortran_format(
              "(\"V\",i2.2,2x,\"B1/K:\",es9.2,2x,\"MSY:\",es9.2,2x,\"Fmsy:\",es9.2,2x,\"q1:\","
              "es9.2,2x,\"phi:\",f6.4,2x,\"Ofn:\",es12.5)",
              v, ss.XVEC[0], ss.XVEC[1], ss.XVEC[2], ss.XVEC[3], exp2pos(ss.XVEC[nparm - 1]),
              ss.YSIMP[v - 1]));
        } else {
          ctx.console.write_line(fortran_format(
              "(\"V\",i2.2,2x,\"B1/K:\",es9.2,2x,\"MSY:\",es9.2,2x,\"Fmsy:\",es9.2,2x,\"q1:\","
              "es9.2,2x,\"Ofn:\",es12.5)",
              v, ss.XVEC[0], ss.XVEC[1], ss.XVEC[2], ss.XVEC[3], ss.YSIMP[v - 1]));
        }
      }
    }
  }
}

void mc_restart(FitContext& ctx, int nrest, double& fbest, FitEstimates& est) {
  const FitChoice& choice = ctx.choice;
  SimplexState& ss = ctx.simplex;
  const int nparm = choice.NPARM;
  for (int j = 0; j < nparm; ++j) ss.XVEC[j] = ss.PBEST[j];
  // Two thirds of NSEARCH, computed wide: 2 NSEARCH need not fit an int.
  const int trials = (choice.MODELTYPE != ModelType::kGengrid && nrest <= 4)
                         ? choice.NSEARCH
                         : static_cast<int>(int64_t{2} * choice.NSEARCH / 3);
  MONTE(ctx, std::span<double>(ss.XVEC.data(), nparm), fbest, trials);
  take_point(ctx.s.NQ, choice, std::span<const double>(ss.XVEC.data(), static_cast<size_t>(nparm)),
             est);
  for (int j = 0; j < nparm; ++j) ss.PBEST[j] = ss.XVEC[j];
}

void replay_fit_draws(FitContext& ctx, const FitEstimates& est, int restarts) {
  InitSimp(ctx, SimplexStart::kFromEstimates, 0, est);
  for (int nrest = 1; nrest <= restarts; ++nrest)
    InitSimp(ctx, SimplexStart::kAroundBest, nrest, est);
}

void FIT(FitContext& ctx, FitOutcome& fit) {
  FitState& s = ctx.s;
  FitEstimates& est = fit.est;
  int& nrest = fit.restarts;
  int& nfunk = fit.evaluations;
  int& ierr = fit.result_code;
  double& fval = fit.objfn;
  nrest = 0;
  ierr = 0;
  int nexh = 0;  // consecutive runs that used up their evaluation budget
  // 1000 (NRNEED0 - 1), computed wide; the input allows at most 100
  // restarts that must agree, so it always fits.
  s.MAXRESTART = static_cast<int>(std::clamp<int64_t>(int64_t{1000} * (int64_t{s.NRNEED0} - 1), 0,
                                                      std::numeric_limits<int>::max()));
  const double flog = follows_logistic_fit(ctx.choice.MODELSHAPE) ? fval : 0.0;

  // Restart 0, from the caller's point.
  if ((s.RUNTYPE == RunType::kFit && s.VERBOSE > 2) ||
      (s.RUNTYPE == RunType::kBot && s.VERBOSE > 3)) {
    ctx.console.write_line(
        fortran_format("(/,1x,\"*** Initializing simplex & loss vector for restart = 0....\")"));
  }
  InitSimp(ctx, SimplexStart::kFromEstimates, nrest, est);
  if (s.VERBOSE > 3) ctx.console.write_line(" NOTE: returned from InitSimp");
  INIT_Y(ctx);
  run_amoeba(ctx, nfunk);
  take_best_vertex(ctx, est);
  double fbest = ctx.simplex.YSIMP[0];
  copy_best_vertex_to_pbest(ctx);
  char mark = ' ';
  if (show_progress(s)) screen_progress(s, ctx.choice, ctx.console, nrest, nfunk, est, fbest, mark);
  // A run that ends on a value that is not a finite number cannot agree
  // with any other: the fit fails here rather than restart without end.
  if (!std::isfinite(fbest) || !finite_results(s, ctx.choice, est, false)) {
    fval = fbest;
    ierr = kNotFiniteCode;
    return;
  }

  int nagree = 0;  // consecutive runs that agreed with fbest
  std::optional<RestartsAhead> ahead;
  if (ctx.batch != nullptr) ahead.emplace(*ctx.batch, ctx.workers);
  // However the fit ends, the runs ahead that it did not take give their
  // draws back to the random stream.
  struct DropAhead {
    std::optional<RestartsAhead>& ahead;
    FitContext& ctx;
    ~DropAhead() {
      if (ahead) ahead->drop(ctx);
    }
  } drop_ahead{ahead, ctx};
  for (;;) {
    ++nrest;
    if (ctx.watch != nullptr) ctx.watch->restart(nrest, nagree);
    const RestartSearches due = searches_due(s, ctx.choice, nrest, fbest, flog);
    if (due.first) mc_restart(ctx, nrest, fbest, est);
    if (due.skipped && s.VERBOSE > 0)
      ctx.console.write_line("NOTE: Fit better than logistic. Skipping Monte Carlo search.");
    if (due.periodic) mc_restart(ctx, nrest, fbest, est);

    bool done_ahead = false;
    if (ahead && !ahead->holds(nrest)) {
      const int n = restarts_ahead(ctx, nrest, nagree, fbest, flog);
      if (n > 0) ahead->build(ctx, nrest, n, est, fbest);
    }
    if (ahead && ahead->holds(nrest)) done_ahead = ahead->take_front(ctx, nfunk);
    if (!done_ahead) {
      InitSimp(ctx, SimplexStart::kAroundBest, nrest, est);
      INIT_Y(ctx);
      run_amoeba(ctx, nfunk);
    }
    fval = ctx.simplex.YSIMP[0];
    take_best_vertex(ctx, est);
    set_reference_points(s, ctx.choice, est);

    // Agreement with the best value so far: 2 |fval - fbest| / (|fbest| +
    // |fval|) below EPS2. Two equal values agree (also two zeros).
    const double rel = 2 * std::fabs(fval - fbest) / (std::fabs(fbest) + std::fabs(fval));
    const bool agreed = rel < s.EPS2 || fval == fbest;
    if (nrest == 1) ctx.simplex.first_restart_agreed = agreed;
    if (agreed) {
      ++nagree;
    } else {
      nagree = 0;
      if (fbest > fval) {
        fbest = fval;
        copy_best_vertex_to_pbest(ctx);
        mark = ' ';
      } else {
        mark = '*';
      }
    }

    // A run that used up its budget does not count, except every fifth such
    // run in a row.
    if (nfunk >= s.MAXFEVAL) {
      if (nexh < 4) {
        ++nexh;
        nagree = 0;
      } else {
        nexh = 0;
      }
    } else {
      nexh = 0;
    }

    if (show_progress(s))
      screen_progress(s, ctx.choice, ctx.console, nrest, nfunk, est, fval, mark);

    if (!std::isfinite(fval) || !finite_results(s, ctx.choice, est, true)) {
      ierr = kNotFiniteCode;
      return;
    }
    if (nagree == s.NRNEED0 - 1) {
      // Runs that agree on a penalty value found no admissible vector at
      // all: that is no convergence, whatever the point.
      ierr = fbest >= kPenaltyFloor ? 1 : fit_result_code(s, ctx.choice, est);
      return;
    }
    if (nrest >= s.MAXRESTART) {
      ierr = 1;
      return;
    }
    // The next run ahead, if any, must start from what this one left.
    if (ahead) ahead->check_front(ctx, est, fbest);
  }
}

}  // namespace dorek
