/*
 * Integrates the generalized production model year by year, each year in NSTEP predictor-corrector
 * sub-steps, for M parameter sets (lanes) at once. Integration holds each lane's constants, built
 * once per evaluation by start_generalized, which also sets the start biomass to x[0] times K. The
 * effort form takes each year's F from effort_mortality and predicts the catch. The yield form
 * searches each year's F until the integrated catch matches the observed catch. Both hand each
 * year's YearValues to an end-of-year routine and end with finish_lanes, which writes the
 * objective to f. The Record flag separates the recording single-lane entries PRODG1 and PRODG2
 * from the batched lane forms.
 */
#include "fitting/model/generalized_model.h"

#include <algorithm>
#include <cmath>

#include "fitting/model/model_lanes.h"

namespace dorek {
namespace {

// The constants of one evaluation's year integration, lane by lane: the
// exponent moved off 1, K, MSY, gamma and the floor K/1000000.
template <int M>
struct Integration {
  double K[M], MSY[M], n[M], gamma[M], floor[M];
  int nstep;

  // The exponent is nudged before gamma is computed, because gamma divides by n - 1. With n = 2,
  // gamma = 2^2 / 1 = 4, so the production 4 MSY (x - x^2) peaks at x = 0.5 with the value MSY.
  Integration(const FitState& s, const Lanes<M>& in) : nstep(s.NSTEP) {
    for (int l = 0; l < M; ++l) {
      K[l] = in.K[l];
      MSY[l] = in.x[l][1];
      n[l] = nudged_exponent(in.exponent[l]);
      // The floor keeps biomass positive after a sub-step that would drive it to zero or below.
      floor[l] = in.K[l] / 1000000.0;
    }
    for (int l = 0; l < M; ++l) gamma[l] = std::pow(n[l], n[l] / (n[l] - 1.0)) / (n[l] - 1.0);
  }

  // The predictor-corrector sub-step of lane l from b; returns the end
  // biomass and the sub-step's average in J.
  double step(int l, double b, double E, double& J) const {
    // With n = 2, MSY = 100, NSTEP = 10, E = 0 and b = K/2, the predictor adds 4 * 100 * (0.5 -
    // 0.25) / 10 = 10. The K cap applies only from a b at or below K, so a stock above K declines
    // without a cap.
    const double x = b / K[l];
    double p = b + gamma[l] * MSY[l] * (x - std::pow(x, n[l])) / nstep - E * b;
    p = std::max(p, floor[l]);
    if (b <= K[l]) p = std::min(p, K[l]);
    J = (b + p) / 2.0;
    // The corrector replaces the predictor's catch E b with E J, the catch on the sub-step's
    // average biomass.
    double c = p + E * b - E * J;
    c = std::max(c, floor[l]);
    if (b <= K[l]) c = std::min(c, K[l]);
    return c;
  }
};

// The start of an evaluation: the integration constants and, recording,
// BIOMASS(1).
template <int M, bool kRecord>
Integration<M> start_generalized(const FitState& s, const Lanes<M>& in, double (&B)[M],
                                 Record<kRecord> out) {
  const Integration<M> g(s, in);
  for (int l = 0; l < M; ++l) B[l] = in.x[l][0] * in.K[l];
  if constexpr (kRecord) out.s.BIOMASS(1) = B[0];
  return g;
}

// "GENEFT" and "FOXEFT".
template <int M, bool kRecord>
void generalized_effort(const FitState& s, Console& console, const Lanes<M>& in,
                        Record<kRecord> out, double* f, int* end) {
  double B[M];
  const Integration<M> g = start_generalized(s, in, B, out);
  bool alive[M];
  for (int l = 0; l < M; ++l) {
    alive[l] = true;
    end[l] = kEndComplete;
  }
  Score<M> sc;
  YearValues<M> v{};
  for (int y = 1; y <= s.NYR; ++y) {
    double fm[kMaxSeries + 1][M];
    double F[M], E[M], b[M], sum_J[M], sum_catch[M];
    // effort_mortality fills each lane's total F and the per-series mortalities fm.
    effort_mortality(s, y, in, fm, F, out);
    for (int l = 0; l < M; ++l) {
      E[l] = F[l] / g.nstep;
      b[l] = B[l];
      sum_J[l] = 0.0;
      sum_catch[l] = 0.0;
    }
    for (int i = 1; i <= g.nstep; ++i) {
      for (int l = 0; l < M; ++l) {
        double J;
        b[l] = g.step(l, b[l], E[l], J);
        sum_J[l] += J;
        sum_catch[l] += E[l] * J;
      }
    }
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      v.bnext[l] = b[l];
      v.bavg[l] = sum_J[l] / g.nstep;
      // A year with no positive F takes no catch, even if the integration sums were nonzero.
      v.est0[l] = F[l] > 0.0 ? sum_catch[l] : 0.0;
      v.hit[l] = false;
    }
    // No prev_hit is passed here: the effort form has no collapse that carries into later years.
    end_effort_year<M, kRecord>(s, console, y, fm, F, in, {v, sc, B, nullptr}, out);
  }
  finish_lanes(s, console, in, sc, out, alive, f);
}

// "GENYLD" and "FOXYLD". Never inlined: inlined into PRODG2, its search
// loop takes 1.6 % more instructions an evaluation (measured).
template <int M, bool kRecord>
[[gnu::noinline]] void generalized_yield(const FitState& s, Console& console, const Lanes<M>& in,
                                         Record<kRecord> out, double* f, int* end) {
  double B[M];
  const Integration<M> g = start_generalized(s, in, B, out);
  const double MAXF = s.MAXF;
  const double EPS3 = s.EPS3;
  bool prev_hit[M], alive[M];
  for (int l = 0; l < M; ++l) {
    prev_hit[l] = false;
    alive[l] = true;
    end[l] = kEndComplete;
  }
  // Clears the collapse flags, so that none survive from an earlier evaluation.
  if constexpr (kRecord) out.w.HITMAXF.fill(0);
  Score<M> sc;
  YearValues<M> v{};
  for (int y = 1; y <= s.NYR; ++y) {
    const double Y = s.OBS(0, y);
    const bool no_catch = std::fabs(Y) < kModelTiny;
    double F[M], b_end[M], sum_J[M];
    bool searching[M], searched[M];
    int n_searching = 0;
    for (int l = 0; l < M; ++l) {
      F[l] = 0.0;
      b_end[l] = 0.0;
      sum_J[l] = 0.0;
      v.hit[l] = false;
      searching[l] = false;
      searched[l] = false;
      // Collapsed lanes skip the search: either the previous year hit MAXF or did not converge, or
      // the biomass is below kModelTiny.
      if (prev_hit[l] || B[l] < kModelTiny) {
        // The stock has collapsed: no integration.
        F[l] = MAXF;
        v.hit[l] = true;
        v.est0[l] = 0.0;
        v.bavg[l] = 0.0;
      } else {
        if (!no_catch) {
          for (int j = 1; j <= s.NQ; ++j) {
            // The first trial F sums q times effort over the series that have effort, and observed
            // catch over biomass over those that do not.
            F[l] += s.EFFORT(j, y) > 0.0 ? in.x[l][2 + j] * s.EFFORT(j, y) : s.OBS(j, y) / B[l];
          }
          // Keeps the first trial below MAXF.
          if (F[l] > MAXF) F[l] = 0.95 * MAXF;
        }
        searching[l] = true;
        searched[l] = true;
        ++n_searching;
      }
    }
    // The loop stops once no lane is still searching, or after 750 integrations.
    for (int k = 1; k <= 750 && n_searching > 0; ++k) {
      // Integrate the year with each lane's F. A sub-step that ends at the
      // floor ends that lane's year there; the sums keep the sub-steps
      // before it. A single lane searches, and goes, while its loop runs.
      double E[M], b[M], sum_catch[M];
      bool going[M];
      int n_going = n_searching;
      for (int l = 0; l < M; ++l) {
        E[l] = F[l] / g.nstep;
        b[l] = B[l];
        sum_J[l] = searching[l] ? 0.0 : sum_J[l];
        sum_catch[l] = 0.0;
        going[l] = searching[l];
      }
      for (int i = 1; i <= g.nstep && n_going > 0; ++i) {
        for (int l = 0; l < M; ++l) {
          if (M > 1 && !going[l]) continue;
          double J;
          const double c = g.step(l, b[l], E[l], J);
          if (c <= g.floor[l]) {
            b[l] = g.floor[l];
            going[l] = false;
            --n_going;
            continue;
          }
          b[l] = c;
          sum_J[l] += J;
          sum_catch[l] += E[l] * J;
        }
      }
      for (int l = 0; l < M; ++l) {
        if (M > 1 && !searching[l]) continue;
        b_end[l] = b[l];
        // In a zero-catch year F stays 0, so the single integration is the unfished year.
        if (no_catch) {
          v.est0[l] = 0.0;
          searching[l] = false;
          --n_searching;
          continue;
        }
        const double Yhat = std::max(sum_catch[l], 0.0);
        v.est0[l] = Yhat;
        // With Y = 100 and Yhat = 99, the measure is 2 / 199 ≈ 0.01005, so the lane converges only
        // if EPS3 is larger.
        if (2.0 * std::fabs(Y - Yhat) / (Yhat + Y) < EPS3) {
          searching[l] = false;
          --n_searching;
          continue;
        }
        // Scale F towards the observed catch, more cautiously the longer
        // the search runs.
        const double F_used = F[l];
        if (Yhat < kModelTiny) {
          F[l] = MAXF;
        } else if (k < 250) {
          // With F = 0.2, Y = 100 and Yhat = 80, the new F is 0.25 before step 250, 0.22 before
          // step 500, and 0.201 after that.
          F[l] = F[l] * Y / Yhat;
        } else if (k < 500) {
          F[l] = F[l] * (0.4 * Y / Yhat + 0.6);
        } else {
          F[l] = F[l] * (0.02 * Y / Yhat + 0.98);
        }
        if (F[l] > MAXF) F[l] = MAXF;
        if (F[l] >= MAXF) {
          if constexpr (kRecord) {
            if (traced_at<kGeneralizedSearchTrace>(s))
              trace_year(console, " Hit maximum F in ", s.YEAR(y));
          }
          F[l] = MAXF;
          v.hit[l] = true;
          searching[l] = false;
          --n_searching;
          continue;
        }
        if constexpr (kRecord) {
          // The note is written once per search, at iteration 745. The trace below writes
          // iterations 745 to 750.
          if (k == 745 && traced_at<kGeneralizedSearchTrace>(s)) {
            trace_format(console, "('Note:',i4,' iterations in PRODG2.')", k);
          }
          // traced_at<kGeneralizedIterationTrace> written out: through the
          // function the search loop compiles to about 180 instructions more
          // an evaluation.
          static_assert(kGeneralizedIterationTrace.bootstrap == kNoTrace);
          if (k >= 745 && s.VERBOSE >= kGeneralizedIterationTrace.fit &&
              s.RUNTYPE != RunType::kBot) {
            trace_format(console,
                         "(3x,'Iter:',i4,3x,'Y:',es12.6,3x,'Yhat:',es13.6,3x,\"F: \",f8.4)", k, Y,
                         Yhat, F_used);
          }
        } else {
          static_cast<void>(F_used);
        }
      }
    }
    for (int l = 0; l < M; ++l) {
      if (searching[l]) v.hit[l] = true;  // no convergence in 750 integrations: the year collapses
      // Lanes that never searched keep the 0 average biomass set for a collapse.
      if (searched[l]) v.bavg[l] = sum_J[l] / g.nstep;
    }
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      v.bnext[l] = v.hit[l] ? 0.0 : b_end[l];
    }
    // prev_hit is updated there for the next year.
    end_yield_year<M, kRecord>(s, console, y, Y, F, in, {v, sc, B, prev_hit}, out);
  }
  finish_lanes(s, console, in, sc, out, alive, f);
}

}  // namespace

double PRODG1(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector) {
  // PRODG1 is the recording single-lane form. It writes BIOMASS and the other state arrays, as
  // well as the console traces.
  return evaluate_recording(s, choice, w, console, vector, generalized_effort<1, true>);
}

double PRODG2(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector) {
  return evaluate_recording(s, choice, w, console, vector, generalized_yield<1, true>);
}

void generalized_effort_lanes(const FitState& s, Console& console, int m,
                              const Lanes<kBatchLanes>& in, double* f, int* end) {
  // dispatch_lanes chooses the lane count M for the m parameter sets, and each part runs the
  // non-recording instantiation.
  dispatch_lanes(m, in, [&]<int M>(const Lanes<M>& part) {
    generalized_effort<M, false>(s, console, part, Record<false>{}, f, end);
  });
}

void generalized_yield_lanes(const FitState& s, Console& console, int m,
                             const Lanes<kBatchLanes>& in, double* f, int* end) {
  dispatch_lanes(m, in, [&]<int M>(const Lanes<M>& part) {
    generalized_yield<M, false>(s, console, part, Record<false>{}, f, end);
  });
}

}  // namespace dorek
