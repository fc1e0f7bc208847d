#include "fitting/model/generalized_model.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "fitting/model/objective.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// The constants of one evaluation's year integration.
struct Integrator {
  double K;
  double MSY;
  double n;
  double gamma;
  double floor;  // K/1000000
  int nstep;

  // One sub-step from b; returns the end biomass c and the average J.
  double step(double b, double E, double& J) const {
    const double x = b / K;
    double p = b + gamma * MSY * (x - std::pow(x, n)) / nstep - E * b;
    p = std::max(p, floor);
    if (b <= K) p = std::min(p, K);
    J = (b + p) / 2.0;
    double c = p + E * b - E * J;
    c = std::max(c, floor);
    if (b <= K) c = std::min(c, K);
    return c;
  }
};

// Prepares the exponent (nudged away from 1) and the integration constants;
// sets BIOMASS(1).
Integrator start_generalized(FitState& s, const ModelWork& w) {
  if (std::fabs(s.EXPONENT - 1.0) < 0.001) s.EXPONENT = s.EXPONENT < 1.0 ? 0.999 : 1.001;
  const double n = s.EXPONENT;
  Integrator in;
  in.K = s.K;
  in.MSY = w.MSY_MOD;
  in.n = n;
  in.gamma = std::pow(n, n / (n - 1.0)) / (n - 1.0);
  in.floor = s.K / 1000000.0;
  in.nstep = s.NSTEP;
  s.BIOMASS(1) = w.B1K_MOD * s.K;
  return in;
}

}  // namespace

double PRODG1(FitState& s, ModelWork& w, Console& console, const double* vector) {
  const double penalty = unload_check_parms(s, w, console, vector);
  if (penalty > 1.0) return penalty;
  const Integrator in = start_generalized(s, w);

  for (int y = 1; y <= s.NYR; ++y) {
    const double B = s.BIOMASS(y);
    s.FMORT(0, y) = 0.0;
    for (int j = 1; j <= s.NQ; ++j) {
      s.FMORT(j, y) = 0.0;
      if (is_catch_series(s.QTYPE(j))) {
        s.FMORT(j, y) = w.Q_MOD(j) * s.EFFORT(j, y);
        s.FMORT(0, y) += s.FMORT(j, y);
      }
    }
    const double F = s.FMORT(0, y);
    const double E = F / in.nstep;
    double b = B;
    double sum_J = 0.0;
    double sum_catch = 0.0;
    for (int i = 1; i <= in.nstep; ++i) {
      double J;
      b = in.step(b, E, J);
      sum_J += J;
      sum_catch += E * J;
    }
    s.BIOMASS(y + 1) = b;
    s.BAVG(y) = sum_J / in.nstep;
    s.EST(0, y) = F > 0.0 ? sum_catch : 0.0;
    for (int j = 1; j <= s.NQ; ++j) {
      if (!is_catch_series(s.QTYPE(j))) continue;
      s.EST(j, y) = F > 0.0 ? s.FMORT(j, y) * s.EST(0, y) / F : 0.0;
    }
    s.SURPLUS(y) = s.BIOMASS(y + 1) - B + s.EST(0, y);
  }
  return GETLOSS(s, w, console, vector);
}

double PRODG2(FitState& s, ModelWork& w, Console& console, const double* vector) {
  const double penalty = unload_check_parms(s, w, console, vector);
  if (penalty > 1.0) return penalty;
  const Integrator in = start_generalized(s, w);
  w.HITMAXF.fill(0);
  const double MAXF = s.MAXF;

  for (int y = 1; y <= s.NYR; ++y) {
    const double B = s.BIOMASS(y);
    const double Y = s.OBS(0, y);
    double F = 0.0;
    bool hit = false;
    double b_end = 0.0;

    if (w.HITMAXF(y - 1) == 1 || B < kModelTiny) {
      // The stock has collapsed: no integration.
      F = MAXF;
      w.HITMAXF(y) = 1;
      hit = true;
      s.EST(0, y) = 0.0;
      s.BAVG(y) = 0.0;
    } else {
      if (std::fabs(Y) >= kModelTiny) {
        for (int j = 1; j <= s.NQ; ++j) {
          F += s.EFFORT(j, y) > 0.0 ? w.Q_MOD(j) * s.EFFORT(j, y) : s.OBS(j, y) / B;
        }
        if (F > MAXF) F = 0.95 * MAXF;
      }
      double sum_J = 0.0;
      bool stopped = false;
      for (int k = 1; k <= 750; ++k) {
        // Integrate the year with this F. A sub-step that ends at the floor
        // ends the year there; the sums keep the sub-steps before it.
        const double E = F / in.nstep;
        double b = B;
        sum_J = 0.0;
        double sum_catch = 0.0;
        for (int i = 1; i <= in.nstep; ++i) {
          double J;
          const double c = in.step(b, E, J);
          if (c <= in.floor) {
            b = in.floor;
            break;
          }
          b = c;
          sum_J += J;
          sum_catch += E * J;
        }
        b_end = b;

        if (std::fabs(Y) < kModelTiny) {
          s.EST(0, y) = 0.0;
          hit = false;
          stopped = true;
          break;
        }
        const double Yhat = std::max(sum_catch, 0.0);
        s.EST(0, y) = Yhat;
        if (2.0 * std::fabs(Y - Yhat) / (Yhat + Y) < s.EPS3) {
          hit = false;
          stopped = true;
          break;
        }
        // Scale F towards the observed catch, more cautiously the longer
        // the search runs.
        const double F_used = F;
        if (Yhat < kModelTiny) {
          F = MAXF;
        } else if (k < 250) {
          F = F * Y / Yhat;
        } else if (k < 500) {
          F = F * (0.4 * Y / Yhat + 0.6);
        } else {
          F = F * (0.02 * Y / Yhat + 0.98);
        }
        if (F > MAXF) F = MAXF;
        if (F >= MAXF) {
          if (s.VERBOSE > 3) console.write_line(" Hit maximum F in " + std::to_string(s.YEAR(y)));
          F = MAXF;
          w.HITMAXF(y) = 1;
          hit = true;
          stopped = true;
          break;
        }
        if (k == 745 && s.VERBOSE > 3) {
          console.write_line(fortran_format("('Note:',i4,' iterations in PRODG2.')", k));
        }
        if (k >= 745 && s.VERBOSE > 2 && s.RUNTYPE != RunType::kBot) {
          console.write_line(
              fortran_format("(3x,'Iter:',i4,3x,'Y:',es12.6,3x,'Yhat:',es13.6,3x,\"F: \",f8.4)", k,
                             Y, Yhat, F_used));
        }
      }
      if (!stopped) {
        // No convergence in 750 integrations: the year collapses.
        w.HITMAXF(y) = 1;
        hit = true;
      }
      s.BAVG(y) = sum_J / in.nstep;
    }

    s.FMORT(0, y) = F;
    for (int j = 1; j <= s.NQ; ++j) {
      if (!is_catch_series(s.QTYPE(j))) continue;
      if (std::fabs(s.EFFORT(j, y)) < kModelTiny || std::fabs(Y) < kModelTiny) {
        s.FMORT(j, y) = 0.0;
        s.EST(j, y) = 0.0;
        s.EFFHAT(j, y) = 0.0;
      } else {
        const double share = s.OBS(j, y) / Y;
        s.EST(j, y) = hit ? share * s.EST(0, y) : s.OBS(j, y);
        s.FMORT(j, y) = share * F;
        s.EFFHAT(j, y) = s.FMORT(j, y) / w.Q_MOD(j);
      }
    }
    s.BIOMASS(y + 1) = hit ? 0.0 : b_end;
    s.SURPLUS(y) = s.BIOMASS(y + 1) - B + Y;
  }
  return GETLOSS(s, w, console, vector);
}

}  // namespace dorek
