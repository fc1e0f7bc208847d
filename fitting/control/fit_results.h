// The results of one fit as two records: its estimates, and its outcome
// (estimates, objective, result code and counts). The fits, the report and
// R-file writers and the bootstrap pass these instead of loose values, so
// every routine names the quantities the same way and in the same order.
#ifndef DOREK_FITTING_CONTROL_FIT_RESULTS_H_
#define DOREK_FITTING_CONTROL_FIT_RESULTS_H_

#include <span>

#include "fitting/control/fit_state.h"

namespace dorek {

// The estimates of one fit (a start point before it), in the order of the
// parameter vector.
// The checking mode of the trials ahead compares every field of
// FitEstimates and FitOutcome (same_estimates, same_outcome,
// fitting/model/trials_ahead_check.cc): a field added belongs there too.
struct FitEstimates {
  double b1k = 0;         // B1/K, biomass at the start of the first data year over K
  double msy = 0;         // MSY
  double fmsy = 0;        // Fmsy
  SeriesArray<double> q;  // q(1..NQ) of each series (1 for a biomass series)
  // n of the production model the fit used: the exponent of its choice (2
  // logistic, 1.001 Fox, the grid position's), or for "GENFIT" the fitted
  // one (on entry to a "GENFIT" fit, its start).
  double exponent = 0;
};

// The parameter vector of the estimates, (B1/K, MSY, Fmsy, q(1..nq)) and,
// when x holds nq + 4 elements (a "GENFIT" fit, NPARM = NQ + 4), the
// exponent as its last element. x.size() is nq + 3 or nq + 4.
void to_parameter_vector(const FitEstimates& e, int nq, std::span<double> x);

// The estimates of a parameter vector laid out as above; the exponent is
// taken only from a vector of nq + 4 elements, else left as it is.
void from_parameter_vector(std::span<const double> x, int nq, FitEstimates& e);

// The outcome of one restart-driven fit (or of a driver's sequence of
// fits, by its last one).
struct FitOutcome {
  FitEstimates est;
  // The objective at the estimates. On entry to a fit of shape "G" or "F"
  // it is the value that the fit's first Monte Carlo search has to improve
  // on (the objective of the logistic fit of the same data).
  double objfn = 0;
  // 0 normal; 1 no convergence; 2 the objective or an estimate is not a
  // finite number; 10/11 MSY, 20/21 a q, 30/31 Fmsy at their lower/upper
  // bound; 35 MSY within 0.1 % of K; 40/41 Bmsy/K at an end of its range;
  // 50/51 B1/K at its lower/upper bound.
  int result_code = 0;
  int restarts = 0;     // number of the last simplex run (0 is the first)
  int evaluations = 0;  // objective evaluations of the last simplex run
};

// The result code of a fit whose objective or estimates are not finite
// numbers (infinite or not a number): it failed, like a fit that did not
// converge, and its results are not valid.
inline constexpr int kNotFiniteCode = 2;

// Codes after which a fit has no estimates to build on: 1 (no
// convergence) and 2 (not finite).
inline bool fit_failed(int result_code) {
  return result_code == 1 || result_code == kNotFiniteCode;
}

// Codes of a fit that the drivers take as it is, without a re-fit: 0, and
// 50 (B1/K at its lower bound counts as success).
inline bool fit_accepted(int result_code) { return result_code == 0 || result_code == 50; }

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_FIT_RESULTS_H_
