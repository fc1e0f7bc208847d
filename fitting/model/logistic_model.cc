#include "fitting/model/logistic_model.h"

#include <cmath>
#include <string>

#include "fitting/model/objective.h"
#include "numerics/fortran_format.h"

namespace dorek {

double PRODL1(FitState& s, ModelWork& w, Console& console, const double* vector) {
  const double penalty = unload_check_parms(s, w, console, vector);
  if (penalty > 1.0) return penalty;

  const double r = 2.0 * w.FMSY_MOD;
  const double K = 2.0 * w.MSY_MOD / w.FMSY_MOD;
  s.K = K;
  s.BIOMASS(1) = w.B1K_MOD * K;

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
    if (s.VERBOSE > 3) {
      console.write_line(
          fortran_format("(A,I4,4x,A,2(1x,F9.5))", "Year: ", s.YEAR(y), "Total F: ", F));
    }

    const double a = r - F;
    if (std::fabs(a) > 500.0) {
      if (s.VERBOSE > 3) console.write_line(" Avoiding large alpha.");
      return 1e28;
    }
    const double E = std::exp(a);
    if (F > 20.0) {
      s.BIOMASS(y + 1) = 0.0;
      s.BAVG(y) = 0.0;
    } else if (std::fabs(a) > 1e-15) {
      s.BIOMASS(y + 1) = B * a * E / ((E - 1.0) * B * r / K + a);
      s.BAVG(y) = (K / r) * std::log(((E - 1.0) * B * r / K + a) / a);
    } else {
      s.BIOMASS(y + 1) = B / (1.0 + B * r / K);
      if (s.VERBOSE >= 3) console.write_line(" Using solution for F=r.");
      s.BAVG(y) = (K / r) * std::log(1.0 + B * r / K);
    }

    s.EST(0, y) = F > 0.0 ? F * s.BAVG(y) : 0.0;
    // The total catch is shared out in proportion to each series' F.
    for (int j = 1; j <= s.NQ; ++j) {
      if (!is_catch_series(s.QTYPE(j))) continue;
      s.EST(j, y) = F > 0.0 ? s.FMORT(j, y) * s.EST(0, y) / F : 0.0;
    }
    s.SURPLUS(y) = s.BIOMASS(y + 1) - B + s.EST(0, y);
  }
  return GETLOSS(s, w, console, vector);
}

double PRODL2(FitState& s, ModelWork& w, Console& console, const double* vector) {
  const double penalty = unload_check_parms(s, w, console, vector);
  if (penalty > 1.0) return penalty;

  const double r = 2.0 * w.FMSY_MOD;
  const double K = 2.0 * w.MSY_MOD / w.FMSY_MOD;
  s.K = K;
  s.BIOMASS(1) = w.B1K_MOD * K;
  w.HITMAXF.fill(0);
  const double rk = r / K;
  const double MAXF = s.MAXF;

  for (int y = 1; y <= s.NYR; ++y) {
    const double B = s.BIOMASS(y);
    const double Y = s.OBS(0, y);
    double F = 0.0;
    bool hit = false;

    if (w.HITMAXF(y - 1) == 1) {
      // Once a year reaches the maximum F, every later year stays there.
      F = MAXF;
      w.HITMAXF(y) = 1;
      hit = true;
    } else if (std::fabs(Y) < kModelTiny) {
      if (s.VERBOSE > 3) console.write_line(" Branching for F=0 in " + std::to_string(s.YEAR(y)));
      F = 0.0;
      hit = false;
    } else {
      // Starting value from the observed efforts, or catch over biomass
      // where a series has none.
      double F0 = 0.0;
      for (int j = 1; j <= s.NQ; ++j) {
        F0 += s.EFFORT(j, y) > 0.0 ? w.Q_MOD(j) * s.EFFORT(j, y) : s.OBS(j, y) / B;
      }
      if (F0 > MAXF) F0 = 0.95 * MAXF;

      if (std::fabs(r - F0) > 1e-8) {
        // Fixed point of F = Y (r/K) / ln(1 + (r/K) B (e^a - 1)/a), a = r - F:
        // the catch F * average B equals Y.
        double Fold = F0;
        double Fnew = F0;
        bool stopped = false;
        for (int k = 1; k <= 200; ++k) {
          double a = r - Fold;
          if (a > 50.0) a = 50.0;
          const double L = std::log(1.0 + (rk / a) * B * (std::exp(a) - 1.0));
          Fnew = std::fabs(L) < 1e-20 ? MAXF : Y * rk / L;
          if (2.0 * std::fabs(Fold - Fnew) / (Fold + Fnew) < s.EPS3) {
            F = Fnew;
            hit = false;
            stopped = true;
            break;
          }
          if (Fnew >= MAXF) {
            w.HITMAXF(y) = 1;
            hit = true;
            F = MAXF;
            if (s.VERBOSE > 3) console.write_line(" Hit maximum F in " + std::to_string(s.YEAR(y)));
            stopped = true;
            break;
          }
          if (k == 195 && s.VERBOSE > 3) console.write_line("Note: 195 iterations in PRODL2.");
          if (k >= 195 && s.VERBOSE > 3) {
            console.write_line(fortran_format(
                "(3x,'Iter:',i4,3x,'F1:',es12.6,3x,'F2:',es13.6)", k, Fold, Fnew));
          }
          if (k < 200) Fold = Fnew;
        }
        if (!stopped) {
          if (s.VERBOSE > 3) {
            console.write_line(fortran_format("(a,es10.3)", "Note: F did not converge.  Error: ",
                                              std::fabs(Fold - Fnew)));
          }
          F = Fnew;
          hit = false;
        }
      } else {
        F = Y * rk / std::log(1.0 + B * rk);
        if (F >= MAXF) {
          F = MAXF;
          w.HITMAXF(y) = 1;
          hit = true;
        }
      }
      s.BAVG(y) = Y / F;
    }

    s.EST(0, y) = Y;
    s.FMORT(0, y) = F;
    const double a = r - F;
    const double E = a < 120.0 ? std::exp(a) : 1e30;
    if (hit || std::fabs(F) < kModelTiny) {
      // The catch was not matched (or is zero): the model catch is F times
      // the average biomass under that F.
      s.BAVG(y) = std::fabs(a) > 1e-8 ? (K / r) * std::log(((E - 1.0) * B * rk + a) / a)
                                      : (K / r) * std::log(1.0 + B * rk);
      s.EST(0, y) = F > 0.0 ? F * s.BAVG(y) : 0.0;
    }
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
    s.BIOMASS(y + 1) =
        std::fabs(a) > kModelTiny ? B * a * E / ((E - 1.0) * B * rk + a) : B / (1.0 + B * rk);
    s.SURPLUS(y) = s.BIOMASS(y + 1) - B + Y;
  }
  return GETLOSS(s, w, console, vector);
}

}  // namespace dorek
