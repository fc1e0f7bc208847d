// What a projection step (PRODUCL, PRODUCG) takes: one trial's parameters
// as a value, and the trial's yearly columns, the scenario in and the
// projected trajectory out.
#ifndef DOREK_PROJECTION_PROJECTION_STEP_H_
#define DOREK_PROJECTION_PROJECTION_STEP_H_

#include "projection/projection_state.h"

namespace dorek {

// A logistic trial: intrinsic rate r = 2 Fmsy and carrying capacity
// K = 2 Bmsy, so MSY = r K/4.
struct LogisticTrial {
  double r = 0;
  double K = 0;
};

// A generalized (or Fox) trial: exponent n, MSY = Bmsy Fmsy, carrying
// capacity K = Bmsy / n^(1/(1-n)) and Bmsy.
struct GeneralizedTrial {
  double n = 0;
  double MSY = 0;
  double K = 0;
  double Bmsy = 0;
};

// The F that a catch year's search for F reaches at most, as a multiple
// of the trial's Fmsy: the logistic step's cap 4 r is 8 Fmsy, the
// generalized step's 8 MSY / Bmsy is too.
inline constexpr double kCatchYearFcapFmsy = 8;

// DTEMP, BTEMP, FTEMP, YTEMP of one trial over projection years
// i = 1..NPROJ, reused trial after trial:
//   data_in(i)    the year's value, already an absolute yield (yield types)
//                 or an absolute F (F types) (in);
//   bio(1)        biomass at the start of the first projection year (in);
//   bio(i + 1)    biomass at the start of the year after year i (out);
//   eff(i), yield(i)  the F and the yield of year i (out);
//   at_cap(i)     year i is a catch year whose F the search held at the
//                 cap, the catch asked more than the stock gave (out).
struct TrialYears {
  YearColumnArray<double> data_in, bio, eff, yield;
  YearColumnArray<bool> at_cap;
};

}  // namespace dorek

#endif  // DOREK_PROJECTION_PROJECTION_STEP_H_
