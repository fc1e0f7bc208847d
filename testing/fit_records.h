// Fit records for tests, built from the values a test states: the
// estimates and the outcome of a fit.
#ifndef DOREK_TESTING_FIT_RECORDS_H_
#define DOREK_TESTING_FIT_RECORDS_H_

#include <initializer_list>

#include "fitting/control/fit_results.h"

namespace dorek::testing {

inline FitEstimates estimates(double b1k, double msy, double fmsy, const SeriesArray<double>& q,
                              double exponent = 2.0) {
  FitEstimates e;
  e.b1k = b1k;
  e.msy = msy;
  e.fmsy = fmsy;
  e.q = q;
  e.exponent = exponent;
  return e;
}

// The same with q(1), q(2), ... from qs.
inline FitEstimates estimates(double b1k, double msy, double fmsy, std::initializer_list<double> qs,
                              double exponent = 2.0) {
  SeriesArray<double> q;
  int i = 0;
  for (double v : qs) q(++i) = v;
  return estimates(b1k, msy, fmsy, q, exponent);
}

inline FitOutcome outcome(const FitEstimates& est, double objfn, int result_code = 0,
                          int restarts = 0, int evaluations = 0) {
  FitOutcome fit;
  fit.est = est;
  fit.objfn = objfn;
  fit.result_code = result_code;
  fit.restarts = restarts;
  fit.evaluations = evaluations;
  return fit;
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_FIT_RECORDS_H_
