// Quantities around a fit: the yearly total catch and the series
// correlations before it; the estimated CPUE, r-square, contrast and
// nearness after it; the fit summary records; the one-year catch at a
// given F.
#ifndef DOREK_FITTING_MODEL_DERIVED_H_
#define DOREK_FITTING_MODEL_DERIVED_H_

#include <vector>

#include "base/console.h"
#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"

namespace dorek {

// Row 0 of OBS: for each year the sum of the catches of the "CE" and "CC"
// series; -1 when any of them is missing (negative); 0 without such series.
void sum_catch(FitState& s);

// NOBS (years in which both series of a pair have a positive CPUE; the
// diagonal per series, NOBS(0,0) their total) and CORR (product-moment
// correlation over those years, lower triangle, 1 on the diagonal, 0 for
// pairs with fewer than 2 common years). flag = 1 when some pair
// correlates negatively (with a warning when VERBOSE > 0), else 0. Stops
// the program after naming every series without a present value.
void check_index_corr(FitState& s, Console& console, int& flag);

// CPUEHAT of every series and year from the last evaluation and the
// fitted q(1..NQ): under "YLD" the observed catch over the model effort of
// a catch series (q B where the year has no catch, -1 where it has no
// model effort), the model index of an index series (-1 when not
// positive); under "EFT" the model value over the observed effort (q Bavg
// without effort).
void GETCPUEHAT(FitState& s, Console& console, const SeriesArray<double>& q);

// RSQUARE of every series; CONTRAST and NEARNESS of the biomass trajectory
// B(1..NYR+1) against BMSY and K. A trajectory that no case fits (a value
// that is not a number) prints an error and leaves both unchanged.
void comp_contrast(FitState& s, Console& console);

// The series, in order, whose RSQUARE is below 0 where the report shows
// it (series of two observations or more): the fitted model explains
// them worse than their means. A series whose values are all one (the
// values that its R-squared takes) is none of them: no fit beats that
// mean.
std::vector<int> series_worse_than_mean(const FitState& s);

// Fills the summary record of the shape ("L" LOG_SUMMARY, "G" or "F"
// GEN_SUMMARY) and points fit_summary_pointer at it, from the fit's B1/K,
// MSY, Fmsy, q(1), exponent, objective and result code, fprob and aic, and
// from K, BMSY, EMSY(1), BIOMASS(NYR+1) and FMORT(0,NYR). The record's
// exponent is the fit's, but kFoxRecordedExponent for shape "F"; its
// equilibrium yield takes the fit's. Another shape fills the record
// already designated, if any.
void store_results(FitState& s, ModelShape shape, const FitOutcome& fit, double fprob, double aic);

// The catch of one year in which a logistic stock with carrying capacity k
// and maximum yield msy starts at biomass b and is fished at constant f:
// f times the year's average biomass, with r = 4 msy / k.
double logistic_yield(double b, double f, double k, double msy);

// The catch of one year at fishing mortality f from start biomass b: 0 for
// f below 1e-30, otherwise logistic_yield for every shape. A generalized
// or Fox fit thus gets the logistic one-year catch with its own K and MSY
// (r = 4 MSY / K), as the report and the bootstrap expect it.
double yield_at_f(double b, double f, double k, double msy, ModelShape shape);

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_DERIVED_H_
