#include "fitting/model/fit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "base/worker_pool.h"
#include "fitting/control/position.h"
#include "fitting/model/guess.h"
#include "fitting/model/objective_batch.h"
#include "fitting/model/parameters.h"
#include "fitting/model/progress.h"
#include "numerics/fortran_format.h"
#include "numerics/simplex.h"

namespace dorek {

namespace {

// Largest number of values drawn for one element of vertices 5 onward
// before a uniform value is taken.
constexpr int kMaxVertexDraws = 2000;

// The simplex traces: at VERBOSE above 2 in a "FIT" run, above 3 in any.
bool trace_simplex(const FitState& s) {
  return (s.RUNTYPE == RunType::kFit && s.VERBOSE > 2) || s.VERBOSE > 3;
}

// True when a + (b - a) u, u in (0, 1), can fall strictly between lo and
// hi, so that redrawing it until it does ends.
bool can_draw_between(double a, double b, double lo, double hi) {
  if (!(std::isfinite(a) && std::isfinite(b) && lo < hi)) return false;
  return std::min(a, b) < hi && std::max(a, b) > lo;
}

bool strictly_inside(double v, double lo, double hi) { return lo < v && v < hi; }

enum class Element { kB1K, kMSY, kFMSY, kQ, kExponent };

Element element_kind(const FitState& s, int j) {
  if (j == 1) return Element::kB1K;
  if (j == 2) return Element::kMSY;
  if (j == 3) return Element::kFMSY;
  if (j <= s.NQ + 3) return Element::kQ;
  return Element::kExponent;
}

// One estimated element of vertex v (2..NPARM+1) of a new simplex.
double draw_vertex_element(FitContext& ctx, int v, int j) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  RandomState& rng = ctx.rng;
  const Element kind = element_kind(s, j);
  const int i = j - 3;  // series of a q

  double lo = 0, hi = 0, range = 0, guess2 = 0;
  switch (kind) {
    case Element::kB1K:
      lo = s.B1KMIN, hi = s.B1KMAX, range = ss.B1KRANGE;
      break;
    case Element::kMSY:
      lo = s.MSYMIN, hi = s.MSYMAX, range = ss.MSYRANGE, guess2 = s.MSYGUES2;
      break;
    case Element::kFMSY:
      lo = s.FMSYMIN, hi = s.FMSYMAX, range = ss.FMSYRANGE, guess2 = s.FMSYGUES2;
      break;
    case Element::kQ:
      lo = s.QMIN(i), hi = s.QMAX(i), range = ss.QRANGE(i), guess2 = s.QGUES2(i);
      break;
    case Element::kExponent:
      lo = s.PWRMIN, hi = s.PWRMAX;
      break;
  }

  if (v == 2) {
    // The starting guesses perturbed, redrawn until inside the bounds. When
    // no value could ever be inside, one uniform value between the bounds.
    double x = 0;
    switch (kind) {
      case Element::kB1K: {
        const double base = 0.8 * s.B1KGUES;
        if (!can_draw_between(base, base + 0.4, lo, hi)) break;
        do {
          x = base + 0.4 * ran_uniform(rng);
        } while (!strictly_inside(x, lo, hi));
        return x;
      }
      case Element::kMSY:
      case Element::kFMSY:
      case Element::kQ:
        if (!can_draw_between(0.8 * guess2, 1.2 * guess2, lo, hi)) break;
        do {
          x = (0.8 + 0.4 * ran_uniform(rng)) * guess2;
        } while (!strictly_inside(x, lo, hi));
        return x;
      case Element::kExponent: {
        const double n = s.EXPONENT;
        // n e^(0.5 z) takes every value of the sign of n; 0 stays 0.
        const bool can = std::isfinite(n) && lo < hi &&
                         (n > 0   ? hi > 0
                          : n < 0 ? lo < 0
                                  : lo < 0 && 0 < hi);
        if (!can) break;
        do {
          x = n * std::exp(0.5 * ran_normal(rng));
        } while (!strictly_inside(x, lo, hi));
        return x;
      }
    }
    return lo + ran_uniform(rng) * (hi - lo);
  }

  if (v == 3) {
    const double f = 0.8 + 0.2 * ran_uniform(rng);
    if (kind == Element::kExponent) return pos2exp(s.PHIMIN + f * ss.PHIRANGE);
    return lo + f * range;
  }

  if (v == 4) {
    const double f = 0.25 * ran_uniform(rng);
    if (kind == Element::kExponent) return pos2exp(s.PHIMIN + f * ss.PHIRANGE);
    const double x = lo + f * range;
    return kind == Element::kFMSY ? std::min(x, s.MAXF) : x;
  }

  // Vertices 5 onward: uniform for B1/K and the exponent; the second guess
  // scattered log-normally for the others.
  if (kind == Element::kB1K) return s.B1KMIN + ran_uniform(rng) * ss.B1KRANGE;
  if (kind == Element::kExponent) return pos2exp(s.PHIMIN + ran_uniform(rng) * ss.PHIRANGE);
  double x = 0;
  bool inside = false;
  for (int draw = 0; draw < kMaxVertexDraws && !inside; ++draw) {
    x = guess2 * std::exp(2.2 * ran_normal(rng));
    inside = strictly_inside(x, lo, hi);
  }
  if (!inside) x = lo + ran_uniform(rng) * range;
  if (kind == Element::kFMSY && s.CONDTYPE == CondType::kYield) x = std::min(x, s.MAXF);
  return x;
}

// A point of the fit (vertex, NPARM elements) into est; for "GENFIT" its
// last element is the exponent, which goes to EXPONENT. est.exponent is
// the exponent in effect.
void take_point(FitState& s, std::span<const double> point, FitEstimates& est) {
  from_parameter_vector(point.first(static_cast<size_t>(s.NQ + 3)), s.NQ, est);
  if (s.MODELTYPE == ModelType::kGenfit) s.EXPONENT = point[static_cast<size_t>(s.NPARM - 1)];
  est.exponent = s.EXPONENT;
}

// The value of element j of a new simplex that is not drawn: the fixed q
// of a biomass series, or the caller's value of a parameter that is not
// estimated (for the exponent, EXPONENT).
double fixed_element(const FitState& s, const FitEstimates& est, int j) {
  switch (element_kind(s, j)) {
    case Element::kB1K:
      return est.b1k;
    case Element::kMSY:
      return est.msy;
    case Element::kFMSY:
      return est.fmsy;
    case Element::kQ:
      return is_biomass_series(s.QTYPE(j - 3)) ? 1.0 : est.q(j - 3);
    case Element::kExponent:
      break;
  }
  return s.EXPONENT;
}

// Whether element j of vertices 2 onward of a new simplex is drawn: an
// estimated parameter other than the fixed q of a biomass series.
bool drawn_element(const FitState& s, int j) {
  const bool biomass_q = element_kind(s, j) == Element::kQ && is_biomass_series(s.QTYPE(j - 3));
  return !biomass_q && s.EFLAG(j) != 0;
}

// The point of vertex 1 of PSIMP into est (and EXPONENT).
void take_best_vertex(FitContext& ctx, FitEstimates& est) {
  const SimplexState& ss = ctx.simplex;
  std::array<double, SimplexState::kCols> vertex{};
  for (int j = 1; j <= ctx.s.NPARM; ++j) vertex[j - 1] = ss.psimp(1, j);
  take_point(ctx.s, std::span<const double>(vertex.data(), static_cast<size_t>(ctx.s.NPARM)), est);
}

void copy_best_vertex_to_pbest(FitContext& ctx) {
  for (int j = 1; j <= ctx.s.NPARM; ++j) ctx.simplex.PBEST[j - 1] = ctx.simplex.psimp(1, j);
}

// BMSY, K and the effort at MSY of every series, from a fitted point.
void set_reference_points(FitState& s, const FitEstimates& est) {
  const double msy = est.msy, fmsy = est.fmsy;
  s.BMSY = msy / fmsy;
  switch (s.MODELSHAPE) {
    case ModelShape::kLogistic:
      s.K = 2 * msy / fmsy;  // K = 2 MSY / Fmsy
      break;
    case ModelShape::kFox:
      s.K = kE * msy / fmsy;  // K = e MSY / Fmsy
      break;
    case ModelShape::kGeneralized:
      s.K = msy / (fmsy * exp2pos(s.EXPONENT));  // K = MSY / (Fmsy phi)
      break;
    case ModelShape::kNone:
      break;
  }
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
    nfunk = amoeba_batched({ss.PSIMP, ss.YSIMP, SimplexState::kRows, SimplexState::kCols, s.NPARM},
                           *batch, options);
  } else {
    AMOEBA(std::span<double>(ss.PSIMP), std::span<double>(ss.YSIMP), SimplexState::kRows,
           SimplexState::kCols, s.NPARM, s.EPS1, ctx.model, nfunk, s.MAXFEVAL);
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

// The estimates of a simplex run (the exponent of "GENFIT" included) and,
// once restarts have set them, K and Bmsy, as finite numbers.
bool finite_results(const FitState& s, const FitEstimates& est, bool reference_points) {
  bool finite = std::isfinite(est.b1k) && std::isfinite(est.msy) && std::isfinite(est.fmsy);
  for (int i = 1; i <= s.NQ; ++i) finite = finite && std::isfinite(est.q(i));
  if (s.MODELTYPE == ModelType::kGenfit) finite = finite && std::isfinite(s.EXPONENT);
  if (reference_points) finite = finite && std::isfinite(s.K) && std::isfinite(s.BMSY);
  return finite;
}

}  // namespace

int fit_result_code(const FitState& s, const FitEstimates& est) {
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
  if (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(s.NPARM) > 0) {
    const double phi = exp2pos(s.EXPONENT);
    if (near_bound(phi, s.PHIMIN, 0.008)) code = 40;
    if (2 * std::fabs(phi - s.PHIMAX) / phi < 0.008) code = 41;
  }
  return code;
}

void InitSimp(FitContext& ctx, int mode, int nrest, const FitEstimates& est) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  if (ss.FIRSTCALL) {
    ss.B1KRANGE = s.B1KMAX - s.B1KMIN;
    ss.MSYRANGE = s.MSYMAX - s.MSYMIN;
    ss.FMSYRANGE = s.FMSYMAX - s.FMSYMIN;
    for (int i = 1; i <= s.NQ; ++i) ss.QRANGE(i) = s.QMAX(i) - s.QMIN(i);
    if (s.MODELTYPE == ModelType::kGenfit) ss.PHIRANGE = s.PHIMAX - s.PHIMIN;
    ss.FIRSTCALL = false;
  }
  if (trace_simplex(s)) {
    if (s.MODELTYPE == ModelType::kGengrid) {
      ctx.console.write_line(fortran_format(
          "(/,\" *** Initializing simplex & loss vector for restart = \",I0,1x,\"(phi=\",F5.3,"
          "\")....\")",
          nrest, exp2pos(s.EXPONENT)));
    } else {
      ctx.console.write_line(fortran_format(
          "(/,\" *** Initializing simplex & loss vector for restart = \",I0,\"....\")", nrest));
    }
  }

  const int nparm = s.NPARM;
  auto fixed_value = [&](int j) { return fixed_element(s, est, j); };

  if (mode == 1) {
    for (int j = 1; j <= nparm; ++j) ss.psimp(1, j) = fixed_value(j);
  } else {
    for (int j = 1; j <= nparm; ++j) ss.psimp(1, j) = ss.PBEST[j - 1];
  }
  for (int v = 2; v <= nparm + 1; ++v) {
    for (int j = 1; j <= nparm; ++j) {
      if (!drawn_element(s, j)) {
        ss.psimp(v, j) = fixed_value(j);
      } else {
        ss.psimp(v, j) = draw_vertex_element(ctx, v, j);
      }
    }
  }
}

void INIT_Y(FitContext& ctx) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  if (s.VERBOSE > 3) ctx.console.write_line(" Evaluating objective function for simplex.");
  if (s.MODCONTYPE == ModConType::kNone || ctx.model.empty()) {
    fatal_stop(ctx.console, "Fatal: bad MODCONTYPE in subroutine INIT_Y");
  }
  const int nparm = s.NPARM;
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
        if (s.MODELTYPE == ModelType::kGenfit) {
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
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  const int nparm = s.NPARM;
  for (int j = 0; j < nparm; ++j) ss.XVEC[j] = ss.PBEST[j];
  // Two thirds of NSEARCH, computed wide: 2 NSEARCH need not fit an int.
  const int trials = (s.MODELTYPE != ModelType::kGengrid && nrest <= 4)
                         ? s.NSEARCH
                         : static_cast<int>(int64_t{2} * s.NSEARCH / 3);
  MONTE(ctx, std::span<double>(ss.XVEC.data(), nparm), fbest, trials);
  take_point(s, std::span<const double>(ss.XVEC.data(), static_cast<size_t>(nparm)), est);
  for (int j = 0; j < nparm; ++j) ss.PBEST[j] = ss.XVEC[j];
}

namespace {

// Whether restart nrest begins with a Monte Carlo search (the first one at
// restart 3, the periodic ones with ISEARCH > 1), for the best value fbest
// and the logistic fit's value flog.
bool search_due(const FitState& s, int nrest, double fbest, double flog) {
  const bool shape_g_or_f =
      s.MODELSHAPE == ModelShape::kGeneralized || s.MODELSHAPE == ModelShape::kFox;
  const int periodic = s.NRNEED0 / 2;
  if (nrest == 3 && s.ISEARCH > 0 &&
      (s.MODELSHAPE == ModelShape::kLogistic || (shape_g_or_f && fbest > flog)))
    return true;
  return s.ISEARCH > 1 && periodic > 0 && nrest % periodic == 0;
}

// What a restart's simplex is built from besides the random stream: the
// best point, the values of the elements that are not drawn, EXPONENT,
// and the best value (which decides the searches).
struct SimplexInputs {
  std::array<double, 2 * kMaxParms + 2> v{};

  SimplexInputs() = default;
  SimplexInputs(const FitContext& ctx, const FitEstimates& est, double fbest) {
    const FitState& s = ctx.s;
    for (int j = 1; j <= s.NPARM; ++j) {
      v[j - 1] = ctx.simplex.PBEST[j - 1];
      if (!drawn_element(s, j)) v[kMaxParms + j - 1] = fixed_element(s, est, j);
    }
    v[2 * kMaxParms] = s.EXPONENT;
    v[2 * kMaxParms + 1] = fbest;
  }
  bool operator==(const SimplexInputs& o) const {
    return std::memcmp(v.data(), o.v.data(), sizeof v) == 0;
  }
};

// Restarts run ahead of the sequential run, side by side. Once the simplex
// of a run converges, the next restarts are usually built from the same
// best point (a run that agrees with the best value does not change it),
// and their simplices draw only from the random stream, which no simplex
// run uses. So the next restarts' simplices are built at once, in their
// order, and their runs go together, each evaluating one point a round
// beside the others; the restart loop then takes them one by one, and a
// run built from inputs that the restarts before it changed is dropped,
// with the random stream put back to where its simplex began.
class RestartPipeline {
 public:
  // workers, when given, runs the runs ahead in groups, one a thread,
  // for a model whose runs pay for a thread's hand-over.
  RestartPipeline(BatchObjective& batch, WorkerPool* workers)
      : batch_(batch), workers_(batch.threads_for_runs_ahead() ? workers : nullptr) {
    const int groups = workers_ != nullptr ? std::min(workers_->width(), kMaxGroups) : 1;
    for (int g = 0; g < groups; ++g) groups_.emplace_back(batch, batch.step_lanes());
  }

  bool holds(int nrest) const { return count_ > first_ && run_[first_].nrest == nrest; }

  // Builds the simplices of restarts nrest .. nrest + n - 1 (InitSimp in
  // their order) and starts their runs; each begins with its vertices.
  void build(FitContext& ctx, int nrest, int n, const FitEstimates& est, double fbest) {
    FitState& s = ctx.s;
    SimplexState& ss = ctx.simplex;
    first_ = 0;
    count_ = n;
    for (AmoebaChains<BatchObjective>& g : groups_) g.clear();
    // One group while the pool runs its work on one thread: the runs then
    // go on together, as many points a round as on one thread.
    group_count_ = workers_ != nullptr && workers_->parallel()
                       ? std::min(n, static_cast<int>(groups_.size()))
                       : 1;
    const SimplexInputs inputs(ctx, est, fbest);
    for (int i = 0; i < n; ++i) {
      Run& r = run_[i];
      r.nrest = nrest + i;
      r.stream = ctx.rng;
      r.inputs = inputs;
      InitSimp(ctx, 2, r.nrest, est);
      r.p = ss.PSIMP;
      for (int j = 1; j <= s.NPARM; ++j) r.xvec[j - 1] = ss.psimp(s.NPARM + 1, j);
      // As run_amoeba, a run whose first vertex is not a number ends there
      // (first_vertex_ends_run).
      r.machine.start(std::span<double>(r.p), std::span<double>(r.y), SimplexState::kRows,
                      SimplexState::kCols, s.NPARM, s.EPS1, s.MAXFEVAL, true, true);
      r.group = i % group_count_;
      r.slot = groups_[r.group].add(r.machine, i + 1);
    }
  }

  // Whether the front run was built from the inputs the sequential run has
  // now; if not, every run is dropped and the stream put back.
  void check_front(FitContext& ctx, const FitEstimates& est, double fbest) {
    if (count_ > first_ && !(run_[first_].inputs == SimplexInputs(ctx, est, fbest))) drop(ctx);
  }

  // Finishes the front run and makes it the sequential run's restart: the
  // simplex, its values and XVEC as INIT_Y and AMOEBA leave them, and its
  // evaluations counted and settled. False (every run dropped) when it
  // cannot be taken; the caller then makes the restart itself.
  bool take_front(FitContext& ctx, int& nfunk) {
    Run& r = run_[first_];
    run_ahead(r);
    if (!batch_.commit_chain(first_ + 1)) {
      drop(ctx);
      return false;
    }
    SimplexState& ss = ctx.simplex;
    ss.PSIMP = r.p;
    ss.YSIMP = r.y;
    for (int j = 0; j < ctx.s.NPARM; ++j) ss.XVEC[j] = r.xvec[j];
    nfunk = r.machine.nfunk();
    batch_.settle();
    ++first_;
    return true;
  }

  // Drops the runs not taken; the random stream goes back to where the
  // first of them began.
  void drop(FitContext& ctx) {
    if (count_ > first_) ctx.rng = run_[first_].stream;
    for (int i = first_; i < count_; ++i) batch_.drop_chain(i + 1);
    first_ = count_ = 0;
    for (AmoebaChains<BatchObjective>& g : groups_) g.clear();
  }

 private:
  static constexpr int kMaxGroups = 8;
  struct Run {
    int nrest = 0;
    RandomState stream;  // before its simplex was drawn
    SimplexInputs inputs;
    std::array<double, SimplexState::kRows * SimplexState::kCols> p{};
    std::array<double, SimplexState::kRows> y{};
    std::array<double, SimplexState::kCols> xvec{};  // its last vertex
    AmoebaMachine machine;
    int group = 0, slot = 0;
  };

  // Brings run r to its end, the other runs going on with it meanwhile:
  // on one thread together with those of its group, in the same rounds;
  // with several, each group on a thread of its own, until r has ended.
  // The groups share nothing but the fit state, which no run writes, and
  // a run's values do not depend on the runs it goes with or on where it
  // pauses.
  void run_ahead(Run& r) {
    if (group_count_ <= 1 || !workers_->parallel()) {
      groups_[r.group].run_until_done(r.slot);
      return;
    }
    if (r.machine.done()) return;
    std::atomic<bool> ended{false};
    // r's group first: the calling thread most often takes it.
    auto part = [&](int p) {
      const int g = (r.group + p) % group_count_;
      if (g == r.group) {
        groups_[g].run_until_done(r.slot);
        ended.store(true, std::memory_order_release);
      } else {
        groups_[g].run_while([&] { return !ended.load(std::memory_order_acquire); });
      }
    };
    workers_->run(group_count_, part);
  }

  BatchObjective& batch_;
  WorkerPool* workers_;
  std::vector<AmoebaChains<BatchObjective>> groups_;
  int group_count_ = 1;
  std::array<Run, BatchObjective::kMaxChains> run_;
  int first_ = 0, count_ = 0;
};

// How many restarts from nrest on can run ahead together: those that
// follow without a Monte Carlo search (the search of restart nrest has
// run), up to the number the fit needs if they all agree; 0 when the
// runs cannot go ahead (no batch objective, or traces that would come out
// of order, or "GENFIT", whose every restart draws its exponent around the
// last run's), or while they are unlikely to be taken: before a restart has
// agreed with the best value, restarts still improve on it, and each
// improvement changes the point the next simplex is built around (restart
// 1 goes ahead when restart 1 of the last fit agreed: refits of similar
// data sets).
int restarts_ahead(const FitContext& ctx, int nrest, int nagree, double fbest, double flog) {
  const FitState& s = ctx.s;
  if (ready_batch(ctx) == nullptr || trace_simplex(s) || s.MODELTYPE == ModelType::kGenfit)
    return 0;
  if (nagree < 1 && !(nrest == 1 && ctx.simplex.first_restart_agreed)) return 0;
  const int needed = s.NRNEED0 - 1 - nagree;
  int n = 0;
  while (n < BatchObjective::kMaxChains && n < needed && nrest + n <= s.MAXRESTART &&
         (n == 0 || !search_due(s, nrest + n, fbest, flog)))
    ++n;
  return n >= 2 ? n : 0;
}

}  // namespace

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
  const bool shape_g_or_f =
      s.MODELSHAPE == ModelShape::kGeneralized || s.MODELSHAPE == ModelShape::kFox;
  const double flog = shape_g_or_f ? fval : 0.0;

  // Restart 0, from the caller's point.
  if ((s.RUNTYPE == RunType::kFit && s.VERBOSE > 2) ||
      (s.RUNTYPE == RunType::kBot && s.VERBOSE > 3)) {
    ctx.console.write_line(
        fortran_format("(/,1x,\"*** Initializing simplex & loss vector for restart = 0....\")"));
  }
  InitSimp(ctx, 1, nrest, est);
  if (s.VERBOSE > 3) ctx.console.write_line(" NOTE: returned from InitSimp");
  INIT_Y(ctx);
  run_amoeba(ctx, nfunk);
  take_best_vertex(ctx, est);
  double fbest = ctx.simplex.YSIMP[0];
  copy_best_vertex_to_pbest(ctx);
  char mark = ' ';
  if (show_progress(s)) screen_progress(s, ctx.console, nrest, nfunk, est, fbest, mark);
  // A run that ends on a value that is not a finite number cannot agree
  // with any other: the fit fails here rather than restart without end.
  if (!std::isfinite(fbest) || !finite_results(s, est, false)) {
    fval = fbest;
    ierr = kNotFiniteCode;
    return;
  }

  int nagree = 0;  // consecutive runs that agreed with fbest
  const int periodic = s.NRNEED0 / 2;
  std::optional<RestartPipeline> ahead;
  if (ctx.batch != nullptr) ahead.emplace(*ctx.batch, ctx.workers);
  // However the fit ends, the runs ahead that it did not take give their
  // draws back to the random stream.
  struct DropAhead {
    std::optional<RestartPipeline>& ahead;
    FitContext& ctx;
    ~DropAhead() {
      if (ahead) ahead->drop(ctx);
    }
  } drop_ahead{ahead, ctx};
  for (;;) {
    ++nrest;
    if (nrest == 3 && s.ISEARCH > 0) {
      if (s.MODELSHAPE == ModelShape::kLogistic) {
        mc_restart(ctx, nrest, fbest, est);
      } else if (shape_g_or_f) {
        if (fbest > flog) {
          mc_restart(ctx, nrest, fbest, est);
        } else if (s.VERBOSE > 0) {
          ctx.console.write_line("NOTE: Fit better than logistic. Skipping Monte Carlo search.");
        }
      }
    }
    if (s.ISEARCH > 1 && periodic > 0 && nrest % periodic == 0) {
      mc_restart(ctx, nrest, fbest, est);
    }

    bool done_ahead = false;
    if (ahead && !ahead->holds(nrest)) {
      const int n = restarts_ahead(ctx, nrest, nagree, fbest, flog);
      if (n > 0) ahead->build(ctx, nrest, n, est, fbest);
    }
    if (ahead && ahead->holds(nrest)) done_ahead = ahead->take_front(ctx, nfunk);
    if (!done_ahead) {
      InitSimp(ctx, 2, nrest, est);
      INIT_Y(ctx);
      run_amoeba(ctx, nfunk);
    }
    fval = ctx.simplex.YSIMP[0];
    take_best_vertex(ctx, est);
    set_reference_points(s, est);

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

    if (show_progress(s)) screen_progress(s, ctx.console, nrest, nfunk, est, fval, mark);

    if (!std::isfinite(fval) || !finite_results(s, est, true)) {
      ierr = kNotFiniteCode;
      return;
    }
    if (nagree == s.NRNEED0 - 1) {
      // Runs that agree on a penalty value found no admissible vector at
      // all: that is no convergence, whatever the point.
      ierr = fbest >= kPenaltyFloor ? 1 : fit_result_code(s, est);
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
