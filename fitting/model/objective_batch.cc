#include "fitting/model/objective_batch.h"

#include <algorithm>
#include <cmath>

#include "base/worker_pool.h"
#include "fitting/control/position.h"
#include "fitting/model/parameters.h"
#include "fitting/model/priors.h"

// Every expression below is the model routine's own, written the same way
// (the same operands, the same order), so that each lane computes exactly
// what the routine computes. The lanes of one step are loops over the
// lanes, so that their independent calls follow each other closely.
namespace dorek {
namespace {

constexpr double kHalfLog2Pi = 0.9189385332046727;  // ln(2 pi)/2

double log_ratio(double observed, double estimated) {
  return std::log((observed + 1e-50) / (estimated + 1e-50));
}

// The exponent as the generalized routines use it: moved off 1.
double nudged_exponent(double n) {
  if (std::fabs(n - 1.0) < 0.001) return n < 1.0 ? 0.999 : 1.001;
  return n;
}

// unload_check_parms without its writes: the penalty of x, K and the
// exponent before the generalized routines move it off 1.
double lane_penalty(const FitState& s, const double* x, double& K, double& exponent) {
  const bool genfit = s.MODELTYPE == ModelType::kGenfit;
  exponent = genfit ? x[s.NPARM - 1] : s.EXPONENT;
  double penalty = 0.0;
  for (int i = 0; i < s.NPARM; ++i) {
    if (x[i] <= 0.0) penalty += 1e30;
  }
  const auto outside = [](double v, double lo, double hi) { return v <= lo || v >= hi; };
  if (s.EFLAG(1) > 0 && outside(x[0], s.B1KMIN, s.B1KMAX)) penalty += 8e29;
  if (s.EFLAG(2) > 0 && outside(x[1], s.MSYMIN, s.MSYMAX)) penalty += 2e29;
  if (s.EFLAG(3) > 0 && outside(x[2], s.FMSYMIN, s.FMSYMAX)) penalty += 1e29;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.EFLAG(3 + j) > 0 && outside(x[2 + j], s.QMIN(j), s.QMAX(j))) penalty += 1e27;
  }
  if (genfit && s.EFLAG(s.NPARM) > 0 && outside(exponent, s.PWRMIN, s.PWRMAX)) penalty += 4e29;
  switch (s.MODELSHAPE) {
    case ModelShape::kLogistic:
      K = 2.0 * x[1] / x[2];
      break;
    case ModelShape::kFox:
      K = kE * x[1] / x[2];
      break;
    case ModelShape::kGeneralized:
    case ModelShape::kNone:  // refused by lanes_match_model
      K = x[1] / (x[2] * exp2pos(exponent));
      break;
  }
  if (K <= x[1]) penalty += 8e29;
  return penalty;
}

// What one year leaves for the objective, lane by lane.
template <int M>
struct YearValues {
  double bio[M];                       // BIOMASS(y)
  double bavg[M];                      // BAVG(y)
  double bnext[M];                     // BIOMASS(y + 1)
  double est0[M];                      // EST(0, y)
  double est[kMaxSeries + 1][M];       // EST(j, y) of the catch series ("EFT")
  double effhat[kMaxSeries + 1][M];    // EFFHAT(j, y) ("YLD")
  bool hit[M];                         // HITMAXF(y)
};

// The running objective of GETLOSS, lane by lane.
template <int M>
struct Score {
  double objective[M] = {};
  double unmatched[M] = {};  // LOSS(-1)
};

// GETLOSS's terms of year y, added in its order.
template <int M>
void score_year(const FitState& s, int y, const double* const* x, const YearValues<M>& v,
                Score<M>& sc) {
  const ObjFnType type = s.OBJFNTYPE;
  const bool yield = s.CONDTYPE == CondType::kYield;
  for (int j = 1; j <= s.NQ; ++j) {
    const SeriesType t = s.QTYPE(j);
    if (s.OBSFLAG(j, y) == 0) {
      for (int l = 0; l < M; ++l) sc.objective[l] += 0.0;
      continue;
    }
    double r[M];
    if (is_catch_series(t) && yield) {
      if (std::fabs(s.EFFORT(j, y)) < kModelTiny) {
        for (int l = 0; l < M; ++l) r[l] = log_ratio(s.CPUE(j, y), x[l][2 + j] * v.bavg[l]);
      } else {
        for (int l = 0; l < M; ++l) r[l] = log_ratio(s.EFFORT(j, y), v.effhat[j][l]);
      }
    } else if (is_catch_series(t)) {
      for (int l = 0; l < M; ++l) r[l] = log_ratio(s.OBS(j, y), v.est[j][l]);
    } else {
      double est[M];
      for (int l = 0; l < M; ++l) {
        const double q = x[l][2 + j];
        switch (t) {
          case SeriesType::kB0:
            est[l] = v.bio[l];
            break;
          case SeriesType::kB1:
            est[l] = v.bavg[l];
            break;
          case SeriesType::kB2:
            est[l] = v.bnext[l];
            break;
          case SeriesType::kI0:
            est[l] = q * v.bio[l];
            break;
          case SeriesType::kI1:
            est[l] = q * v.bavg[l];
            break;
          default:  // kI2; catch series and kNone do not come here
            est[l] = q * v.bnext[l];
            break;
        }
      }
      for (int l = 0; l < M; ++l) r[l] = log_ratio(s.OBS(j, y), est[l]);
    }
    for (int l = 0; l < M; ++l) {
      double term = 0.0;
      switch (type) {
        case ObjFnType::kSSE:
          term = s.EMPH(j) * (r[l] * r[l]);
          break;
        case ObjFnType::kLAV:
          term = s.EMPH(j) * std::fabs(r[l]);
          break;
        case ObjFnType::kMLE:
        case ObjFnType::kMAP:
          term = 0.5 * (r[l] * r[l]) / s.OBSVAR(j, y) + kHalfLog2Pi + s.OBSLOGSD(j, y);
          break;
        case ObjFnType::kNone:
          break;
      }
      sc.objective[l] += term;
    }
  }
  if (yield && s.OBS(0, y) > 0.0) {
    for (int l = 0; l < M; ++l) {
      if (!v.hit[l]) continue;
      const double r = log_ratio(s.OBS(0, y), v.est0[l]);
      const double term = type == ObjFnType::kLAV ? std::fabs(r) : r * r;
      sc.unmatched[l] += 1000.0 * term;
    }
  }
}

// The end of GETLOSS: the unmatched yield, the penalty on B1/K above 1 and
// the priors.
double finish_score(const FitState& s, Console& console, const double* x, double objective,
                    double unmatched) {
  const ObjFnType type = s.OBJFNTYPE;
  const int NQ = s.NQ;
  objective += unmatched;
  double loss0 = 0.0;
  const double b1k = x[0];
  if (s.EFLAG(1) > 0 && b1k > 1.0 && s.B1WT > 0.0) {
    const double l = std::log(b1k);
    switch (type) {
      case ObjFnType::kLAV:
        loss0 = s.B1WT * std::fabs(l);
        break;
      case ObjFnType::kSSE:
        loss0 = s.B1WT * (l * l);
        break;
      case ObjFnType::kMLE: {
        const double inv = 1.0 / s.B1WT;
        const double sd = std::log(1.0 + inv * inv);
        loss0 = (l * l) / (2.0 * (sd * sd));
        break;
      }
      case ObjFnType::kMAP:
      case ObjFnType::kNone:
        loss0 = 0.0;
        break;
    }
  }
  objective += loss0;
  if (type != ObjFnType::kMAP) return objective;
  if (s.EFLAG(1) > 0) objective -= logdens(s.PRIOR_B1K, x[0], console);
  if (s.EFLAG(2) > 0) objective -= logdens(s.PRIOR_MSY, x[1], console);
  if (s.EFLAG(3) > 0) objective -= logdens(s.PRIOR_FMSY, x[2], console);
  for (int j = 1; j <= NQ; ++j) {
    if (s.EFLAG(3 + j) > 0) objective -= logdens(s.PRIOR_Q(j), x[2 + j], console);
  }
  if (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(NQ + 4) > 0) {
    objective -= logdens(s.PRIOR_POS, exp2pos(x[NQ + 3]), console);
  } else if (s.MODELTYPE == ModelType::kGengrid) {
    objective -= logdens(s.PRIOR_POS, exp2pos(s.EXPONENT), console);
  }
  return objective;
}

// The lanes that got past the penalty test: their vectors and K.
template <int M>
struct Live {
  const double* x[M];
  double K[M];
  double exponent[M];  // before the move off 1
};

template <int M>
void finish_lanes(const FitState& s, Console& console, const Live<M>& in, const Score<M>& sc,
                  double* f) {
  for (int l = 0; l < M; ++l)
    f[l] = finish_score(s, console, in.x[l], sc.objective[l], sc.unmatched[l]);
}

// The end of year y under yield conditioning: the year scored, then each
// lane's biomass and collapse flag carried into the next year.
template <int M>
void end_year(const FitState& s, int y, const Live<M>& in, const YearValues<M>& v, Score<M>& sc,
              double* B, bool* prev_hit) {
  score_year(s, y, in.x, v, sc);
  for (int l = 0; l < M; ++l) {
    B[l] = v.bnext[l];
    prev_hit[l] = v.hit[l];
  }
}

// The F of every "CE" and "CC" series from its effort, and their total, as
// PRODL1 and PRODG1 set FMORT.
template <int M>
void effort_mortality(const FitState& s, int y, const Live<M>& in, double (&fm)[kMaxSeries + 1][M],
                      double (&F)[M]) {
  for (int l = 0; l < M; ++l) F[l] = 0.0;
  for (int j = 1; j <= s.NQ; ++j) {
    if (!is_catch_series(s.QTYPE(j))) continue;
    for (int l = 0; l < M; ++l) {
      fm[j][l] = in.x[l][2 + j] * s.EFFORT(j, y);
      F[l] += fm[j][l];
    }
  }
}

// The effort of every "CE" and "CC" series that its share of year y's
// yield asks for at the lanes' F, as PRODL2 and PRODG2 set EFFHAT.
template <int M>
void yield_effort(const FitState& s, int y, const double (&F)[M], const Live<M>& in,
                  YearValues<M>& v) {
  const double Y = s.OBS(0, y);
  for (int j = 1; j <= s.NQ; ++j) {
    if (!is_catch_series(s.QTYPE(j))) continue;
    const bool none = std::fabs(s.EFFORT(j, y)) < kModelTiny || std::fabs(Y) < kModelTiny;
    for (int l = 0; l < M; ++l) {
      if (none) {
        v.effhat[j][l] = 0.0;
      } else {
        const double share = s.OBS(j, y) / Y;
        const double fm = share * F[l];
        v.effhat[j][l] = fm / in.x[l][2 + j];
      }
    }
  }
}

// PRODL1: logistic, effort-conditioned.
template <int M>
void lanes_prodl1(const FitState& s, Console& console, const Live<M>& in, double* f, int* end) {
  double r[M], K[M], B[M];
  bool alive[M];
  for (int l = 0; l < M; ++l) {
    r[l] = 2.0 * in.x[l][2];
    K[l] = 2.0 * in.x[l][1] / in.x[l][2];
    B[l] = in.x[l][0] * K[l];
    alive[l] = true;
    end[l] = kEndComplete;
  }
  Score<M> sc;
  YearValues<M> v{};
  int living = M;
  for (int y = 1; y <= s.NYR && living > 0; ++y) {
    double fm[kMaxSeries + 1][M];
    double F[M], a[M], E[M];
    effort_mortality(s, y, in, fm, F);
    for (int l = 0; l < M; ++l) {
      a[l] = r[l] - F[l];
      if (alive[l] && std::fabs(a[l]) > 500.0) {
        alive[l] = false;
        --living;
        f[l] = 1e28;
        end[l] = y;
      }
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
        v.bavg[l] = (K[l] / r[l]) * std::log(1.0 + B[l] * r[l] / K[l]);
      }
      v.est0[l] = F[l] > 0.0 ? F[l] * v.bavg[l] : 0.0;
      for (int j = 1; j <= s.NQ; ++j) {
        if (!is_catch_series(s.QTYPE(j))) continue;
        v.est[j][l] = F[l] > 0.0 ? fm[j][l] * v.est0[l] / F[l] : 0.0;
      }
      v.hit[l] = false;
    }
    score_year(s, y, in.x, v, sc);
    for (int l = 0; l < M; ++l) B[l] = v.bnext[l];
  }
  for (int l = 0; l < M; ++l) {
    if (alive[l]) f[l] = finish_score(s, console, in.x[l], sc.objective[l], sc.unmatched[l]);
  }
}

// PRODL2: logistic, yield-conditioned.
template <int M>
void lanes_prodl2(const FitState& s, Console& console, const Live<M>& in, double* f) {
  const double MAXF = s.MAXF;
  const double EPS3 = s.EPS3;
  double r[M], K[M], rk[M], B[M];
  bool prev_hit[M];
  for (int l = 0; l < M; ++l) {
    r[l] = 2.0 * in.x[l][2];
    K[l] = 2.0 * in.x[l][1] / in.x[l][2];
    B[l] = in.x[l][0] * K[l];
    rk[l] = r[l] / K[l];
    prev_hit[l] = false;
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
      solved[l] = false;  // case C: BAVG = Y/F
      if (prev_hit[l]) {
        F[l] = MAXF;
        v.hit[l] = true;
      } else if (std::fabs(Y) < kModelTiny) {
        F[l] = 0.0;
      } else {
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
    // The fixed point F = Y (r/K) / ln(1 + (r/K) B (e^a - 1)/a), lanes in
    // step; a lane that stops waits for the others.
    for (int k = 1; k <= 200 && n_searching > 0; ++k) {
      double a[M], ea[M] = {}, L[M] = {};
      for (int l = 0; l < M; ++l) {
        a[l] = r[l] - Fold[l];
        if (a[l] > 50.0) a[l] = 50.0;
      }
      for (int l = 0; l < M; ++l) {
        if (searching[l]) ea[l] = std::exp(a[l]);
      }
      for (int l = 0; l < M; ++l) {
        if (searching[l]) L[l] = std::log(1.0 + (rk[l] / a[l]) * B[l] * (ea[l] - 1.0));
      }
      for (int l = 0; l < M; ++l) {
        if (!searching[l]) continue;
        Fnew[l] = std::fabs(L[l]) < 1e-20 ? MAXF : Y * rk[l] / L[l];
        if (2.0 * std::fabs(Fold[l] - Fnew[l]) / (Fold[l] + Fnew[l]) < EPS3) {
          F[l] = Fnew[l];
          searching[l] = false;
          --n_searching;
        } else if (Fnew[l] >= MAXF) {
          v.hit[l] = true;
          F[l] = MAXF;
          searching[l] = false;
          --n_searching;
        } else if (k < 200) {
          Fold[l] = Fnew[l];
        }
      }
    }
    for (int l = 0; l < M; ++l) {
      if (searching[l]) F[l] = Fnew[l];  // 200 iterations without convergence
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
        v.bavg[l] = std::fabs(a[l]) > 1e-8
                        ? (K[l] / r[l]) * std::log(((E[l] - 1.0) * B[l] * rk[l] + a[l]) / a[l])
                        : (K[l] / r[l]) * std::log(1.0 + B[l] * rk[l]);
        v.est0[l] = F[l] > 0.0 ? F[l] * v.bavg[l] : 0.0;
      }
    }
    yield_effort(s, y, F, in, v);
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      v.bnext[l] = std::fabs(a[l]) > kModelTiny
                       ? B[l] * a[l] * E[l] / ((E[l] - 1.0) * B[l] * rk[l] + a[l])
                       : B[l] / (1.0 + B[l] * rk[l]);
    }
    end_year(s, y, in, v, sc, B, prev_hit);
  }
  finish_lanes(s, console, in, sc, f);
}

// The integration constants of the generalized routines, lane by lane.
template <int M>
struct Integration {
  double K[M], MSY[M], n[M], gamma[M], floor[M];
  int nstep;

  Integration(const FitState& s, const Live<M>& in) : nstep(s.NSTEP) {
    for (int l = 0; l < M; ++l) {
      K[l] = in.K[l];
      MSY[l] = in.x[l][1];
      n[l] = nudged_exponent(in.exponent[l]);
      floor[l] = in.K[l] / 1000000.0;
    }
    for (int l = 0; l < M; ++l) gamma[l] = std::pow(n[l], n[l] / (n[l] - 1.0)) / (n[l] - 1.0);
  }

  // The predictor-corrector sub-step of lane l from b; returns the end
  // biomass and the sub-step's average in J.
  double step(int l, double b, double E, double& J) const {
    const double x = b / K[l];
    double p = b + gamma[l] * MSY[l] * (x - std::pow(x, n[l])) / nstep - E * b;
    p = std::max(p, floor[l]);
    if (b <= K[l]) p = std::min(p, K[l]);
    J = (b + p) / 2.0;
    double c = p + E * b - E * J;
    c = std::max(c, floor[l]);
    if (b <= K[l]) c = std::min(c, K[l]);
    return c;
  }
};

// PRODG1: generalized, effort-conditioned.
template <int M>
void lanes_prodg1(const FitState& s, Console& console, const Live<M>& in, double* f) {
  const Integration<M> g(s, in);
  double B[M];
  for (int l = 0; l < M; ++l) B[l] = in.x[l][0] * in.K[l];
  Score<M> sc;
  YearValues<M> v{};
  for (int y = 1; y <= s.NYR; ++y) {
    double fm[kMaxSeries + 1][M];
    double F[M], E[M], b[M], sum_J[M], sum_catch[M];
    effort_mortality(s, y, in, fm, F);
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
      v.est0[l] = F[l] > 0.0 ? sum_catch[l] : 0.0;
      v.hit[l] = false;
    }
    for (int j = 1; j <= s.NQ; ++j) {
      if (!is_catch_series(s.QTYPE(j))) continue;
      for (int l = 0; l < M; ++l) v.est[j][l] = F[l] > 0.0 ? fm[j][l] * v.est0[l] / F[l] : 0.0;
    }
    score_year(s, y, in.x, v, sc);
    for (int l = 0; l < M; ++l) B[l] = v.bnext[l];
  }
  finish_lanes(s, console, in, sc, f);
}

// PRODG2: generalized, yield-conditioned.
template <int M>
void lanes_prodg2(const FitState& s, Console& console, const Live<M>& in, double* f) {
  const Integration<M> g(s, in);
  const double MAXF = s.MAXF;
  const double EPS3 = s.EPS3;
  double B[M];
  bool prev_hit[M];
  for (int l = 0; l < M; ++l) {
    B[l] = in.x[l][0] * in.K[l];
    prev_hit[l] = false;
  }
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
      if (prev_hit[l] || B[l] < kModelTiny) {
        // The stock has collapsed: no integration.
        F[l] = MAXF;
        v.hit[l] = true;
        v.est0[l] = 0.0;
        v.bavg[l] = 0.0;
      } else {
        if (!no_catch) {
          for (int j = 1; j <= s.NQ; ++j) {
            F[l] += s.EFFORT(j, y) > 0.0 ? in.x[l][2 + j] * s.EFFORT(j, y) : s.OBS(j, y) / B[l];
          }
          if (F[l] > MAXF) F[l] = 0.95 * MAXF;
        }
        searching[l] = true;
        searched[l] = true;
        ++n_searching;
      }
    }
    for (int k = 1; k <= 750 && n_searching > 0; ++k) {
      // Integrate the year with each lane's F; a sub-step that ends at the
      // floor ends that lane's year there.
      double E[M], b[M], sum_catch[M];
      bool going[M];
      for (int l = 0; l < M; ++l) {
        E[l] = F[l] / g.nstep;
        b[l] = B[l];
        sum_J[l] = searching[l] ? 0.0 : sum_J[l];
        sum_catch[l] = 0.0;
        going[l] = searching[l];
      }
      for (int i = 1; i <= g.nstep; ++i) {
        for (int l = 0; l < M; ++l) {
          if (!going[l]) continue;
          double J;
          const double c = g.step(l, b[l], E[l], J);
          if (c <= g.floor[l]) {
            b[l] = g.floor[l];
            going[l] = false;
            continue;
          }
          b[l] = c;
          sum_J[l] += J;
          sum_catch[l] += E[l] * J;
        }
      }
      for (int l = 0; l < M; ++l) {
        if (!searching[l]) continue;
        b_end[l] = b[l];
        if (no_catch) {
          v.est0[l] = 0.0;
          searching[l] = false;
          --n_searching;
          continue;
        }
        const double Yhat = std::max(sum_catch[l], 0.0);
        v.est0[l] = Yhat;
        if (2.0 * std::fabs(Y - Yhat) / (Yhat + Y) < EPS3) {
          searching[l] = false;
          --n_searching;
          continue;
        }
        // Scale F towards the observed catch, more cautiously the longer
        // the search runs.
        if (Yhat < kModelTiny) {
          F[l] = MAXF;
        } else if (k < 250) {
          F[l] = F[l] * Y / Yhat;
        } else if (k < 500) {
          F[l] = F[l] * (0.4 * Y / Yhat + 0.6);
        } else {
          F[l] = F[l] * (0.02 * Y / Yhat + 0.98);
        }
        if (F[l] > MAXF) F[l] = MAXF;
        if (F[l] >= MAXF) {
          F[l] = MAXF;
          v.hit[l] = true;
          searching[l] = false;
          --n_searching;
        }
      }
    }
    for (int l = 0; l < M; ++l) {
      if (searching[l]) v.hit[l] = true;  // no convergence in 750 integrations
      if (searched[l]) v.bavg[l] = sum_J[l] / g.nstep;
    }
    yield_effort(s, y, F, in, v);
    for (int l = 0; l < M; ++l) {
      v.bio[l] = B[l];
      v.bnext[l] = v.hit[l] ? 0.0 : b_end[l];
    }
    end_year(s, y, in, v, sc, B, prev_hit);
  }
  finish_lanes(s, console, in, sc, f);
}

template <int M>
void run_model(const FitState& s, Console& console, const Live<M>& in, double* f, int* end) {
  switch (s.MODCONTYPE) {
    case ModConType::kLogEft:
      lanes_prodl1(s, console, in, f, end);
      return;
    case ModConType::kLogYld:
      lanes_prodl2(s, console, in, f);
      break;
    case ModConType::kGenEft:
    case ModConType::kFoxEft:
      lanes_prodg1(s, console, in, f);
      break;
    case ModConType::kGenYld:
    case ModConType::kFoxYld:
    case ModConType::kNone:  // refused by lanes_match_model
      lanes_prodg2(s, console, in, f);
      break;
  }
  for (int l = 0; l < M; ++l) end[l] = kEndComplete;
}

template <int M>
void run_live(const FitState& s, Console& console, const double* const* x, const double* K,
              const double* exponent, double* f, int* end) {
  Live<M> in;
  for (int l = 0; l < M; ++l) {
    in.x[l] = x[l];
    in.K[l] = K[l];
    in.exponent[l] = exponent[l];
  }
  run_model(s, console, in, f, end);
}

bool valid_prior(const PriorSpec& p) { return p.dist != PriorDist::kNone; }

}  // namespace

bool lanes_match_model(const FitState& s) {
  if (select_model_routine(s.MODCONTYPE) == nullptr) return false;
  if (s.MODELSHAPE == ModelShape::kNone || s.OBJFNTYPE == ObjFnType::kNone) return false;
  if (s.NPARM < 3 || s.NPARM > kMaxParms || s.NQ < 0 || s.NQ > kMaxSeries) return false;
  if (s.NYR < 0 || s.NYR > kMaxYears) return false;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.QTYPE(j) == SeriesType::kNone) return false;
  }
  if (s.OBJFNTYPE == ObjFnType::kMAP) {
    if (s.EFLAG(1) > 0 && !valid_prior(s.PRIOR_B1K)) return false;
    if (s.EFLAG(2) > 0 && !valid_prior(s.PRIOR_MSY)) return false;
    if (s.EFLAG(3) > 0 && !valid_prior(s.PRIOR_FMSY)) return false;
    for (int j = 1; j <= s.NQ; ++j) {
      if (s.EFLAG(3 + j) > 0 && !valid_prior(s.PRIOR_Q(j))) return false;
    }
    const bool position = (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(s.NQ + 4) > 0) ||
                          s.MODELTYPE == ModelType::kGengrid;
    if (position && !valid_prior(s.PRIOR_POS)) return false;
  }
  if (s.MODELSHAPE == ModelShape::kGeneralized && s.MODELTYPE != ModelType::kGenfit &&
      nudged_exponent(s.EXPONENT) != s.EXPONENT)
    return false;
  return true;
}

void evaluate_lanes(const FitState& s, Console& console, int n, const double* const* x, double* f,
                    int* end) {
  // Vectors with a penalty are done; the others run together.
  const double* live_x[kBatchLanes];
  double live_K[kBatchLanes], live_exponent[kBatchLanes], live_f[kBatchLanes];
  int live_end[kBatchLanes];
  int live_lane[kBatchLanes];
  int m = 0;
  for (int l = 0; l < n; ++l) {
    double K = 0, exponent = 0;
    const double penalty = lane_penalty(s, x[l], K, exponent);
    if (penalty > 1.0) {
      f[l] = penalty;
      end[l] = kEndRejected;
      continue;
    }
    live_x[m] = x[l];
    live_K[m] = K;
    live_exponent[m] = exponent;
    live_lane[m] = l;
    ++m;
  }
  switch (m) {
    case 0:
      return;
    case 1:
      run_live<1>(s, console, live_x, live_K, live_exponent, live_f, live_end);
      break;
    case 2:
      run_live<2>(s, console, live_x, live_K, live_exponent, live_f, live_end);
      break;
    case 3:
      run_live<3>(s, console, live_x, live_K, live_exponent, live_f, live_end);
      break;
    default:
      run_live<4>(s, console, live_x, live_K, live_exponent, live_f, live_end);
      break;
  }
  for (int i = 0; i < m; ++i) {
    f[live_lane[i]] = live_f[i];
    end[live_lane[i]] = live_end[i];
  }
}

double BatchObjective::operator()(const double* x) {
  settle();
  if (counter_ != nullptr) ++*counter_;
  return objective_(x);
}

bool BatchObjective::ready() const {
  if (select_model_routine(s_.MODCONTYPE) != objective_.routine()) return false;
  if (!lanes_match_model(s_)) return false;
  // The model routines' console lines: PRODL1 from VERBOSE 3 on, PRODL2
  // from 4, PRODG2 from 4 and, outside a bootstrap, from 3; PRODG1 none.
  switch (s_.MODCONTYPE) {
    case ModConType::kLogEft:
      return s_.VERBOSE < 3;
    case ModConType::kLogYld:
      return s_.VERBOSE <= 3;
    case ModConType::kGenEft:
    case ModConType::kFoxEft:
      return true;
    case ModConType::kGenYld:
    case ModConType::kFoxYld:
      return s_.VERBOSE <= 2 || (s_.VERBOSE == 3 && s_.RUNTYPE == RunType::kBot);
    case ModConType::kNone:
      break;
  }
  return false;
}

int BatchObjective::split_parts(int most) const {
  if (workers_ == nullptr) return 1;
  switch (s_.MODCONTYPE) {
    case ModConType::kGenEft:
    case ModConType::kGenYld:
    case ModConType::kFoxEft:
    case ModConType::kFoxYld:
      return workers_->parallel() ? std::clamp(workers_->width(), 1, most) : 1;
    default:
      // The logistic model's evaluations are too short for a thread's
      // hand-over to pay.
      return 1;
  }
}

void BatchObjective::evaluate(int n, const double* const* x, double* f, int* end) {
  // Consecutive lanes a part, kBatchLanes at a time; a lane's value does
  // not depend on the lanes it is evaluated with.
  auto part = [&](int p, int parts) {
    const int first = p * n / parts, last = (p + 1) * n / parts;
    for (int l = first; l < last; l += kBatchLanes) {
      const int m = std::min(kBatchLanes, last - l);
      evaluate_lanes(s_, console_, m, x + l, f + l, end + l);
    }
  };
  const int parts = n > 1 ? split_parts(n) : 1;
  if (parts <= 1) {
    part(0, 1);
    return;
  }
  auto each = [&](int p) { part(p, parts); };
  workers_->run(parts, each);
}

void BatchObjective::take(const double* x, int end, int chain) {
  if (chain != 0) {
    if (!chain_[chain].add(x, s_.NPARM, end)) overflow_[chain] = true;
    return;
  }
  if (counter_ != nullptr) ++*counter_;
  if (!log_.add(x, s_.NPARM, end)) {
    // Replayed now, the pending evaluations leave what they leave later.
    settle();
    log_.add(x, s_.NPARM, end);
  }
}

bool BatchObjective::commit_chain(int chain) {
  if (overflow_[chain]) {
    overflow_[chain] = false;
    chain_[chain].clear();
    return false;
  }
  settle();
  log_ = chain_[chain];
  if (counter_ != nullptr) *counter_ += log_.count();
  chain_[chain].clear();
  return true;
}

void BatchObjective::settle() {
  log_.replay(objective_);
  log_.clear();
}

bool TakeLog::add(const double* x, int nparm, int end) {
  if (end == kEndComplete) {
    // It rewrites everything the earlier ones wrote.
    std::copy(x, x + nparm, complete_.begin());
    have_complete_ = true;
    cuts_ = 0;
    have_rejected_ = false;
  } else if (end == kEndRejected) {
    std::copy(x, x + nparm, rejected_.begin());
    have_rejected_ = true;
  } else {
    // A cut at year y rewrites what a cut at a year up to y wrote.
    while (cuts_ > 0 && cut_year_[cuts_ - 1] <= end) --cuts_;
    if (cuts_ == kMaxCuts) return false;
    std::copy(x, x + nparm, cut_[cuts_].begin());
    cut_year_[cuts_++] = end;
    have_rejected_ = false;
  }
  ++count_;
  return true;
}

void TakeLog::replay(Objective& objective) const {
  if (have_complete_) objective(complete_.data());
  for (int i = 0; i < cuts_; ++i) objective(cut_[i].data());
  if (have_rejected_) objective(rejected_.data());
}

}  // namespace dorek
