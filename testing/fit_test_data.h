// Noise-free data simulated from known logistic parameters, for the fit
// tests and the benchmark. The trajectory is computed here with the closed
// form of the logistic year step, independently of the model routines.
#ifndef DOREK_TESTING_FIT_TEST_DATA_H_
#define DOREK_TESTING_FIT_TEST_DATA_H_

#include <cmath>
#include <memory>
#include <vector>

#include "fitting/control/fit_state.h"

namespace dorek::fit_testing {

// The parameters the data come from; q(i) of each series (1 for biomass
// series).
struct Truth {
  double b1k = 0.9;
  double msy = 200.0;
  double fmsy = 0.25;
  std::vector<double> q = {0.002, 0.0005, 0.001};
  double k() const { return 2 * msy / fmsy; }  // K = 2 MSY / Fmsy
  double r() const { return 2 * fmsy; }        // r = 2 Fmsy
};

// Shapes of the fishing history, as F/Fmsy in year y of nyr.
enum class History {
  kOneWayTrip,   // F rises steadily from 0.2 to 2.5 Fmsy
  kUpAndDown,    // F rises to 2.5 Fmsy, then falls back to 0.4 Fmsy
  kDevelopment,  // F rises to 1.8 Fmsy in the first third, then holds
};

inline double f_ratio(History h, int y, int nyr) {
  const double t = static_cast<double>(y - 1) / (nyr - 1);  // 0 .. 1
  switch (h) {
    case History::kOneWayTrip:
      return 0.2 + 2.3 * t;
    case History::kUpAndDown:
      return t < 0.6 ? 0.2 + 2.3 * t / 0.6 : 2.5 - 2.1 * (t - 0.6) / 0.4;
    case History::kDevelopment:
      return t < 1.0 / 3 ? 0.1 + 1.7 * 3 * t : 1.8;
  }
  return 1;
}

// A fit state for a "FIT" run of the logistic model with series 1 of type
// "CE" (or "CC") carrying the whole fishery and the other series indices
// of the given types, every year observed. Settings are those of an input
// file that estimates everything with internal MSY and q guesses.
inline std::unique_ptr<FitState> simulate(const Truth& truth, History history, int nyr,
                                          const std::vector<SeriesType>& types, CondType cond,
                                          ObjFnType objfn) {
  auto s = std::make_unique<FitState>();
  s->TITLE = "Simulated logistic stock";
  s->RUNTYPE = RunType::kFit;
  s->VERBOSE = 0;
  s->MODELTYPE = ModelType::kLogistic;
  s->MODELSHAPE = ModelShape::kLogistic;
  s->CONDTYPE = cond;
  s->OBJFNTYPE = objfn;
  s->MODCONTYPE = cond == CondType::kYield ? ModConType::kLogYld : ModConType::kLogEft;
  s->NYR = nyr;
  s->NQ = static_cast<int>(types.size());
  s->NPARM = s->NQ + 3;
  s->ISEARCH = 1;
  s->NSEARCH = 5000;
  s->EPS1 = 1e-10;
  s->EPS2 = 1e-9;
  s->EPS3 = 1e-10;
  s->MAXF = 5.0;
  s->NRNEED0 = 5;
  // A small CV for "MLE" and "MAP": the likelihood's constant part then
  // does not swamp the agreement test of the restarts.
  s->CV.fill(0.001);

  s->B1KGUES = 0.7;
  s->B1KMIN = 0.1;
  s->B1KMAX = 1.5;
  s->MSYGUES = 0;  // internal guess
  s->MSYMIN = 10;
  s->MSYMAX = 5000;
  s->FMSYGUES = 0.4;
  s->FMSYMIN = 0.01;
  s->FMSYMAX = 1.5;
  s->EFLAG(1) = s->EFLAG(2) = s->EFLAG(3) = 1;
  for (int i = 1; i <= s->NQ; ++i) {
    s->QTYPE(i) = types[i - 1];
    s->EMPH(i) = 1.0;
    if (is_biomass_series(types[i - 1])) {
      s->QGUES(i) = s->QMIN(i) = s->QMAX(i) = 1.0;
      s->EFLAG(3 + i) = 0;
    } else {
      s->QGUES(i) = 0;
      s->QMIN(i) = 1e-6;
      s->QMAX(i) = 1.0;
      s->EFLAG(3 + i) = 1;
    }
    if (is_catch_series(types[i - 1])) ++s->NCESERIES;
  }
  s->NPARME = 0;
  for (int j = 1; j <= s->NPARM; ++j) s->NPARME += s->EFLAG(j);
  for (int y = 1; y <= nyr + 1; ++y) s->YEAR(y) = 1970 + y;

  // The stock: closed-form logistic year step with constant F.
  const double K = truth.k(), r = truth.r();
  double B = truth.b1k * K;
  for (int y = 1; y <= nyr; ++y) {
    const double F = f_ratio(history, y, nyr) * truth.fmsy;
    const double a = r - F;
    const double E = std::exp(a);
    const double d = (E - 1) * B * r / K + a;
    const double bavg = (K / r) * std::log(d / a);
    const double bnext = B * a * E / d;
    const double c = F * bavg;
    for (int i = 1; i <= s->NQ; ++i) {
      const double q = truth.q[i - 1];
      switch (types[i - 1]) {
        case SeriesType::kCE:
        case SeriesType::kCC: {
          const double effort = F / q;
          s->OBS(i, y) = c;
          s->CPUE(i, y) = c / effort;
          s->EFFORT(i, y) = effort;
          break;
        }
        default: {
          double v = 0;
          switch (types[i - 1]) {
            case SeriesType::kB0:
              v = B;
              break;
            case SeriesType::kB1:
              v = bavg;
              break;
            case SeriesType::kB2:
              v = bnext;
              break;
            case SeriesType::kI0:
              v = q * B;
              break;
            case SeriesType::kI2:
              v = q * bnext;
              break;
            default:
              v = q * bavg;
              break;
          }
          s->OBS(i, y) = s->CPUE(i, y) = v;
          s->EFFORT(i, y) = 1.0;
          break;
        }
      }
    }
    B = bnext;
  }
  return s;
}

}  // namespace dorek::fit_testing

#endif  // DOREK_TESTING_FIT_TEST_DATA_H_
