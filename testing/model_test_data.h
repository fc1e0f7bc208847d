// Small fit states for the model tests and the benchmark, and an
// independent logistic trajectory to check them against.
#ifndef DOREK_TESTING_MODEL_TEST_DATA_H_
#define DOREK_TESTING_MODEL_TEST_DATA_H_

#include <cmath>
#include <memory>
#include <vector>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/control/model_form.h"
#include "fitting/model/objective.h"

namespace dorek::testing_data {

// A data set of nyr years from 1971 on with the given series. Catch
// series ("CE", "CC") get a smooth effort pattern and catches that follow
// a logistic stock (K = 1000, r = 0.5, B1 = 800) up to a small
// deterministic noise; index series are proportional to its mean biomass
// (q = 0.001). The settings are those of a fit of every parameter with
// wide bounds; MODCONTYPE, NPARM and MODELSHAPE follow model and cond.
inline std::unique_ptr<FitState> make_state(ModelType model, CondType cond, ObjFnType objfn,
                                            int nyr, const std::vector<SeriesType>& types) {
  auto s = std::make_unique<FitState>();
  s->RUNTYPE = RunType::kFit;
  s->MODELTYPE = model;
  s->CONDTYPE = cond;
  s->OBJFNTYPE = objfn;
  s->MODELSHAPE = shape_of(model);
  s->MODCONTYPE = model_and_conditioning(s->MODELSHAPE, cond);
  s->NYR = nyr;
  s->NQ = static_cast<int>(types.size());
  s->NPARM = s->NQ + (model == ModelType::kGenfit ? 4 : 3);
  s->EPS3 = 1e-6;
  s->MAXF = 5.0;
  s->NSTEP = 48;
  s->B1KMIN = 0.01;
  s->B1KMAX = 2.0;
  s->MSYMIN = 1.0;
  s->MSYMAX = 1e5;
  s->FMSYMIN = 0.01;
  s->FMSYMAX = 1.5;
  s->PWRMIN = 0.2;
  s->PWRMAX = 20.0;
  for (int i = 1; i <= s->NPARM; ++i) s->EFLAG(i) = 1;
  s->NPARME = s->NPARM;
  for (int y = 1; y <= nyr + 1; ++y) s->YEAR(y) = 1970 + y;

  // The stock the catches come from.
  const double K = 1000.0, r = 0.5;
  double B = 800.0;
  int j = 0;
  std::vector<double> bavg(nyr + 1), ftot(nyr + 1);
  for (int y = 1; y <= nyr; ++y) ftot[y] = 0.0;
  for (SeriesType t : types) {
    ++j;
    s->QTYPE(j) = t;
    s->EMPH(j) = 1.0;
    s->QMIN(j) = 1e-7;
    s->QMAX(j) = 10.0;
    if (is_catch_series(t)) {
      for (int y = 1; y <= nyr; ++y) {
        s->EFFORT(j, y) = 100.0 * (1.0 + 0.6 * std::sin(0.3 * y + j));
        ftot[y] += 0.001 * s->EFFORT(j, y);
      }
    }
    if (is_biomass_series(t)) {
      s->QMIN(j) = 1.0;
      s->QMAX(j) = 1.0;
      s->EFLAG(3 + j) = 0;
    }
  }
  for (int y = 1; y <= nyr; ++y) {
    const double a = r - ftot[y];
    const double E = std::exp(a);
    bavg[y] = (K / r) * std::log(((E - 1.0) * B * r / K + a) / a);
    B = B * a * E / ((E - 1.0) * B * r / K + a);
  }
  j = 0;
  for (SeriesType t : types) {
    ++j;
    for (int y = 1; y <= nyr; ++y) {
      const double noise = std::exp(0.1 * std::sin(1.7 * y + 2.0 * j));
      if (is_catch_series(t)) {
        const double c = 0.001 * s->EFFORT(j, y) * bavg[y] * noise;
        s->OBS(j, y) = c;
        s->CPUE(j, y) = c / s->EFFORT(j, y);
        s->OBS(0, y) += c;
      } else {
        const double q = is_biomass_series(t) ? 1.0 : 0.001;
        s->OBS(j, y) = q * bavg[y] * noise;
        s->CPUE(j, y) = s->OBS(j, y);
        s->EFFORT(j, y) = 1.0;
      }
    }
  }
  return s;
}

// PREPARE_OBJFN with a console of its own.
inline void prepare(FitState& s) {
  StringConsole console;
  PREPARE_OBJFN(s, console);
}

// A parameter vector (B1/K, MSY, Fmsy, q(1..NQ)[, n]) near the stock of
// make_state.
inline std::vector<double> make_vector(const FitState& s, double b1k = 0.75, double msy = 130.0,
                                       double fmsy = 0.26, double q = 0.0011, double n = 2.0) {
  std::vector<double> v = {b1k, msy, fmsy};
  for (int j = 1; j <= s.NQ; ++j) v.push_back(is_biomass_series(s.QTYPE(j)) ? 1.0 : q);
  if (s.MODELTYPE == ModelType::kGenfit) v.push_back(n);
  return v;
}

}  // namespace dorek::testing_data

#endif  // DOREK_TESTING_MODEL_TEST_DATA_H_
