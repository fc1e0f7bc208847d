#include "fitting/model/logistic_model.h"

#include <cmath>

#include "fitting/model/model_lanes.h"

namespace dorek {
namespace {

// "LOGEFT". Always inlined: its recording form into PRODL1, its lanes into
// logistic_effort_batch (the evaluation is short enough for a call to
// count; the compiler's own choice tips with the size of its frame).
template <int M, bool kRecord>
[[gnu::always_inline]] inline void logistic_effort(const FitState& s, Console& console,
                                                   const Lanes<M>& in, Record<kRecord> out,
                                                   double* f, int* end) {
  double r[M], K[M], B[M];
  bool alive[M];
  for (int l = 0; l < M; ++l) {
    r[l] = 2.0 * in.x[l][2];
    K[l] = 2.0 * in.x[l][1] / in.x[l][2];
    B[l] = in.x[l][0] * K[l];
    alive[l] = true;
    end[l] = kEndComplete;
  }
  if constexpr (kRecord) {
    out.s.K = K[0];
    out.s.BIOMASS(1) = B[0];
  }
  Score<M> sc;
  YearValues<M> v{};
  int living = M;
  for (int y = 1; y <= s.NYR && living > 0; ++y) {
    double fm[kMaxSeries + 1][M];
    double F[M], a[M], E[M];
    effort_mortality(s, y, in, fm, F, out);
    if constexpr (kRecord) {
      if (traced_at<kLogisticStepTrace>(s)) {
        trace_format(console, "(A,I4,4x,A,2(1x,F9.5))", "Year: ", s.YEAR(y), "Total F: ", F[0]);
      }
    }
    for (int l = 0; l < M; ++l) {
      a[l] = r[l] - F[l];
      if (alive[l] && std::fabs(a[l]) > 500.0) {
        // The evaluation stops here: 1e28, and no objective.
        alive[l] = false;
        --living;
        f[l] = 1e28;
        end[l] = y;
        if constexpr (kRecord) {
          if (traced_at<kLogisticStepTrace>(s)) trace_text(console, " Avoiding large alpha.");
        }
      }
    }
    if constexpr (kRecord) {
      if (!alive[0]) return;
    }
    for (int l = 0; l < M; ++l) E[l] = alive[l] ? std::exp(a[l]) : 0.0;
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      if (!alive[l]) {
        v.bnext[l] = B[l];
        v.bavg[l] = B[l];
        v.est0[l] = 0.0;
        continue;
      }
      if (F[l] > 20.0) {
        v.bnext[l] = 0.0;
        v.bavg[l] = 0.0;
      } else if (std::fabs(a[l]) > 1e-15) {
        v.bnext[l] = B[l] * a[l] * E[l] / ((E[l] - 1.0) * B[l] * r[l] / K[l] + a[l]);
        v.bavg[l] = (K[l] / r[l]) * std::log(((E[l] - 1.0) * B[l] * r[l] / K[l] + a[l]) / a[l]);
      } else {
        v.bnext[l] = B[l] / (1.0 + B[l] * r[l] / K[l]);
        if constexpr (kRecord) {
          if (traced_at<kLogisticFEqualsRTrace>(s)) trace_text(console, " Using solution for F=r.");
        }
        v.bavg[l] = (K[l] / r[l]) * std::log(1.0 + B[l] * r[l] / K[l]);
      }
      v.est0[l] = F[l] > 0.0 ? F[l] * v.bavg[l] : 0.0;
      v.hit[l] = false;
    }
    end_effort_year<M, kRecord>(s, console, y, fm, F, in, {v, sc, B, nullptr}, out);
  }
  finish_lanes(s, console, in, sc, out, alive, f);
}

// "LOGYLD".
template <int M, bool kRecord>
void logistic_yield(const FitState& s, Console& console, const Lanes<M>& in, Record<kRecord> out,
                    double* f, int* end) {
  const double MAXF = s.MAXF;
  const double EPS3 = s.EPS3;
  double r[M], K[M], rk[M], B[M];
  bool prev_hit[M], alive[M];
  for (int l = 0; l < M; ++l) {
    r[l] = 2.0 * in.x[l][2];
    K[l] = 2.0 * in.x[l][1] / in.x[l][2];
    B[l] = in.x[l][0] * K[l];
    rk[l] = r[l] / K[l];
    prev_hit[l] = false;
    alive[l] = true;
    end[l] = kEndComplete;
  }
  if constexpr (kRecord) {
    out.s.K = K[0];
    out.s.BIOMASS(1) = B[0];
    out.w.HITMAXF.fill(0);
  }
  Score<M> sc;
  YearValues<M> v{};
  for (int y = 1; y <= s.NYR; ++y) {
    const double Y = s.OBS(0, y);
    double F[M], Fold[M] = {}, Fnew[M] = {};
    bool searching[M], solved[M];
    int n_searching = 0;
    for (int l = 0; l < M; ++l) {
      F[l] = 0.0;
      v.hit[l] = false;
      searching[l] = false;
      solved[l] = false;  // the catch matched: BAVG = Y/F
      if (prev_hit[l]) {
        // Once a year reaches the maximum F, every later year stays there.
        F[l] = MAXF;
        v.hit[l] = true;
      } else if (std::fabs(Y) < kModelTiny) {
        if constexpr (kRecord) {
          if (traced_at<kLogisticStepTrace>(s))
            trace_year(console, " Branching for F=0 in ", s.YEAR(y));
        }
        F[l] = 0.0;
      } else {
        // Starting value from the observed efforts, or catch over biomass
        // where a series has none.
        solved[l] = true;
        double F0 = 0.0;
        for (int j = 1; j <= s.NQ; ++j) {
          F0 += s.EFFORT(j, y) > 0.0 ? in.x[l][2 + j] * s.EFFORT(j, y) : s.OBS(j, y) / B[l];
        }
        if (F0 > MAXF) F0 = 0.95 * MAXF;
        if (std::fabs(r[l] - F0) > 1e-8) {
          searching[l] = true;
          ++n_searching;
          Fold[l] = F0;
          Fnew[l] = F0;
        } else {
          F[l] = Y * rk[l] / std::log(1.0 + B[l] * rk[l]);
          if (F[l] >= MAXF) {
            F[l] = MAXF;
            v.hit[l] = true;
          }
        }
      }
    }
    // Fixed point of F = Y (r/K) / ln(1 + (r/K) B (e^a - 1)/a), a = r - F:
    // the catch F * average B equals Y. The lanes go in step; a lane that
    // stops waits for the others (a single lane searches while the loop runs).
    const auto searches = [&](int l) { return M == 1 || searching[l]; };
    for (int k = 1; k <= 200 && n_searching > 0; ++k) {
      double a[M], ea[M] = {}, L[M] = {};
      for (int l = 0; l < M; ++l) {
        a[l] = r[l] - Fold[l];
        if (a[l] > 50.0) a[l] = 50.0;
      }
      for (int l = 0; l < M; ++l) {
        if (searches(l)) ea[l] = std::exp(a[l]);
      }
      for (int l = 0; l < M; ++l) {
        if (searches(l)) L[l] = std::log(1.0 + (rk[l] / a[l]) * B[l] * (ea[l] - 1.0));
      }
      for (int l = 0; l < M; ++l) {
        if (!searches(l)) continue;
        Fnew[l] = std::fabs(L[l]) < 1e-20 ? MAXF : Y * rk[l] / L[l];
        if (2.0 * std::fabs(Fold[l] - Fnew[l]) / (Fold[l] + Fnew[l]) < EPS3) {
          F[l] = Fnew[l];
          searching[l] = false;
          --n_searching;
          continue;
        }
        if (Fnew[l] >= MAXF) {
          v.hit[l] = true;
          F[l] = MAXF;
          searching[l] = false;
          --n_searching;
          if constexpr (kRecord) {
            if (traced_at<kLogisticStepTrace>(s))
              trace_year(console, " Hit maximum F in ", s.YEAR(y));
          }
          continue;
        }
        if constexpr (kRecord) {
          if (k == 195 && traced_at<kLogisticStepTrace>(s))
            trace_text(console, "Note: 195 iterations in PRODL2.");
          if (k >= 195 && traced_at<kLogisticStepTrace>(s)) {
            trace_format(console, "(3x,'Iter:',i4,3x,'F1:',es12.6,3x,'F2:',es13.6)", k, Fold[0],
                         Fnew[0]);
          }
        }
        if (k < 200) Fold[l] = Fnew[l];
      }
    }
    for (int l = 0; l < M; ++l) {
      if (!searching[l]) continue;
      // 200 iterations without convergence.
      if constexpr (kRecord) {
        if (traced_at<kLogisticStepTrace>(s)) {
          trace_format(console, "(a,es10.3)",
                       "Note: F did not converge.  Error: ", std::fabs(Fold[0] - Fnew[0]));
        }
      }
      F[l] = Fnew[l];
    }

    double a[M], E[M];
    for (int l = 0; l < M; ++l) {
      if (solved[l]) v.bavg[l] = Y / F[l];
      v.est0[l] = Y;
      a[l] = r[l] - F[l];
    }
    for (int l = 0; l < M; ++l) E[l] = a[l] < 120.0 ? std::exp(a[l]) : 1e30;
    for (int l = 0; l < M; ++l) {
      if (v.hit[l] || std::fabs(F[l]) < kModelTiny) {
        // The catch was not matched (or is zero): the model catch is F
        // times the average biomass under that F.
        v.bavg[l] = std::fabs(a[l]) > 1e-8
                        ? (K[l] / r[l]) * std::log(((E[l] - 1.0) * B[l] * rk[l] + a[l]) / a[l])
                        : (K[l] / r[l]) * std::log(1.0 + B[l] * rk[l]);
        v.est0[l] = F[l] > 0.0 ? F[l] * v.bavg[l] : 0.0;
      }
    }
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      v.bnext[l] = std::fabs(a[l]) > kModelTiny
                       ? B[l] * a[l] * E[l] / ((E[l] - 1.0) * B[l] * rk[l] + a[l])
                       : B[l] / (1.0 + B[l] * rk[l]);
    }
    end_yield_year<M, kRecord>(s, console, y, Y, F, in, {v, sc, B, prev_hit}, out);
  }
  finish_lanes(s, console, in, sc, out, alive, f);
}

// The lanes of "LOGEFT", out of line.
template <int M>
[[gnu::noinline]] void logistic_effort_batch(const FitState& s, Console& console,
                                             const Lanes<M>& in, double* f, int* end) {
  logistic_effort<M, false>(s, console, in, Record<false>{}, f, end);
}

// The lanes of "LOGYLD" from two on, out of line, each number of lanes a
// routine of its own, while one lane stays in logistic_yield_lanes
// (measured: with two lanes inlined there too, an evaluation of two lanes
// took 1.7 % more instructions and one of one lane 1.3 % more; with one
// lane out of line as well, one lane took 0.1 % more).
template <int M>
[[gnu::noinline]] void logistic_yield_batch(const FitState& s, Console& console, const Lanes<M>& in,
                                            double* f, int* end) {
  logistic_yield<M, false>(s, console, in, Record<false>{}, f, end);
}

}  // namespace

double PRODL1(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector) {
  return evaluate_recording(s, choice, w, console, vector, logistic_effort<1, true>);
}

double PRODL2(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
              const double* vector) {
  return evaluate_recording(s, choice, w, console, vector, logistic_yield<1, true>);
}

void logistic_effort_lanes(const FitState& s, Console& console, int m, const Lanes<kBatchLanes>& in,
                           double* f, int* end) {
  dispatch_lanes(
      m, in, [&]<int M>(const Lanes<M>& part) { logistic_effort_batch(s, console, part, f, end); });
}

void logistic_yield_lanes(const FitState& s, Console& console, int m, const Lanes<kBatchLanes>& in,
                          double* f, int* end) {
  dispatch_lanes(m, in, [&]<int M>(const Lanes<M>& part) {
    if constexpr (M == 1) {
      logistic_yield<1, false>(s, console, part, Record<false>{}, f, end);
    } else {
      logistic_yield_batch(s, console, part, f, end);
    }
  });
}

}  // namespace dorek
