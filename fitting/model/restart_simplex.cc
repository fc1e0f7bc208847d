#include "fitting/model/restart_simplex.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "numerics/fortran_format.h"
#include "numerics/random.h"

namespace dorek {

namespace {

// Largest number of values drawn for one element of vertices 5 onward
// before a uniform value is taken.
constexpr int kMaxVertexDraws = 2000;

}  // namespace

bool trace_simplex(const FitState& s) {
  return (s.RUNTYPE == RunType::kFit && s.VERBOSE > 2) || s.VERBOSE > 3;
}

namespace {

// True when a + (b - a) u, u in (0, 1), can fall strictly between lo and
// hi, so that redrawing it until it does ends.
bool can_draw_between(double a, double b, double lo, double hi) {
  if (!(std::isfinite(a) && std::isfinite(b) && lo < hi)) return false;
  return std::min(a, b) < hi && std::max(a, b) > lo;
}

bool strictly_inside(double v, double lo, double hi) { return lo < v && v < hi; }

enum class Element { kB1K, kMSY, kFMSY, kQ, kExponent };

// Element j of the parameter vector is the parameter of slot j
// (parameter_slots.h) up to the last q; the "GENFIT" exponent follows.
Element element_kind(const FitState& s, int j) {
  if (j == kB1KSlot) return Element::kB1K;
  if (j == kMSYSlot) return Element::kMSY;
  if (j == kFmsySlot) return Element::kFMSY;
  if (j <= q_slot(s.NQ)) return Element::kQ;
  return Element::kExponent;
}

// One estimated element of vertex v (2..NPARM+1) of a new simplex built
// for the point est.
double draw_vertex_element(FitContext& ctx, const FitEstimates& est, int v, int j) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  RandomState& rng = ctx.rng;
  const Element kind = element_kind(s, j);

  // The bounds, starting and second guesses of the parameter of slot j and
  // its range over the run's first simplex; the exponent's bounds PWRMIN
  // and PWRMAX (its simplices are drawn over the positions, PHIRANGE).
  double lo = s.PWRMIN, hi = s.PWRMAX, range = 0, guess = 0, guess2 = 0;
  if (kind != Element::kExponent) {
    const ParameterRow<const FitState> p = parameter_row(std::as_const(s), j);
    lo = p.lower, hi = p.upper, range = ss.range(j), guess = p.guess, guess2 = p.second_guess;
  }

  if (v == 2) {
    // The starting guesses perturbed, redrawn until inside the bounds. When
    // no value could ever be inside, one uniform value between the bounds.
    double x = 0;
    switch (kind) {
      case Element::kB1K: {
        const double base = 0.8 * guess;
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
        const double n = est.exponent;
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
  if (kind == Element::kB1K) return lo + ran_uniform(rng) * range;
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

}  // namespace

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
  return est.exponent;
}

bool drawn_element(const FitState& s, int j) {
  const bool biomass_q = element_kind(s, j) == Element::kQ && is_biomass_series(s.QTYPE(j - 3));
  return !biomass_q && s.EFLAG(j) != 0;
}

void InitSimp(FitContext& ctx, SimplexStart start, int nrest, const FitEstimates& est) {
  FitState& s = ctx.s;
  SimplexState& ss = ctx.simplex;
  if (ss.FIRSTCALL) {
    for_each_vector_slot(std::as_const(s), [&ss](int k, const ParameterRow<const FitState>& p) {
      ss.range(k) = p.upper - p.lower;
    });
    if (ctx.choice.MODELTYPE == ModelType::kGenfit) ss.PHIRANGE = s.PHIMAX - s.PHIMIN;
    ss.FIRSTCALL = false;
  }
  if (trace_simplex(s)) {
    if (ctx.choice.MODELTYPE == ModelType::kGengrid) {
      ctx.console.write_line(fortran_format(
          "(/,\" *** Initializing simplex & loss vector for restart = \",I0,1x,\"(phi=\",F5.3,"
          "\")....\")",
          nrest, exp2pos(ctx.choice.exponent)));
    } else {
      ctx.console.write_line(fortran_format(
          "(/,\" *** Initializing simplex & loss vector for restart = \",I0,\"....\")", nrest));
    }
  }

  const int nparm = ctx.choice.NPARM;
  auto fixed_value = [&](int j) { return fixed_element(s, est, j); };

  if (start == SimplexStart::kFromEstimates) {
    for (int j = 1; j <= nparm; ++j) ss.psimp(1, j) = fixed_value(j);
  } else {
    for (int j = 1; j <= nparm; ++j) ss.psimp(1, j) = ss.PBEST[j - 1];
  }
  for (int v = 2; v <= nparm + 1; ++v) {
    for (int j = 1; j <= nparm; ++j) {
      if (!drawn_element(s, j)) {
        ss.psimp(v, j) = fixed_value(j);
      } else {
        ss.psimp(v, j) = draw_vertex_element(ctx, est, v, j);
      }
    }
  }
}

RestartSearches searches_due(const FitState& s, const FitChoice& choice, int nrest, double fbest,
                             double flog) {
  RestartSearches due;
  if (nrest == 3 && choice.ISEARCH > 0) {
    if (choice.MODELSHAPE == ModelShape::kLogistic) {
      due.first = true;
    } else if (follows_logistic_fit(choice.MODELSHAPE)) {
      due.first = fbest > flog;
      due.skipped = !due.first;
    }
  }
  const int periodic = s.NRNEED0 / 2;
  due.periodic = choice.ISEARCH > 1 && periodic > 0 && nrest % periodic == 0;
  return due;
}

}  // namespace dorek
