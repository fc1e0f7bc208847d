// Time plots at the end of a fit run's report: for every data series the
// observed ("O") and estimated ("*") index by year, then the estimated
// F/Fmsy ("F") and B/Bmsy ("B") with a dashed line ("-") at 1.0. Two plots
// share a page: series 1 starts a page, series 2 follows on it, and so on;
// the F/Fmsy and B/Bmsy plot starts a page when NQ is even.
//
// Each plot holds 90 years from the decade start x0 (the year ending in 0
// at or before YEAR(1)); its X axis runs from x0 to the first year ending
// in 0 at or after YEAR(NYR+1). A value that must not appear (a missing
// observation, a year without F) is placed at -1e6 times the largest value
// plotted, far below the Y axis.
#ifndef DOREK_FITTING_REPORT_TIME_PLOTS_H_
#define DOREK_FITTING_REPORT_TIME_PLOTS_H_

#include <ostream>

#include "fitting/control/fit_state.h"
#include "shared_output/time_plot_axes.h"

namespace dorek {

// Observed and estimated index of every series, from CPUE and CPUEHAT (a
// negative value is missing), one plot per series. Reads the fit state and
// advances the report's page counter IPAGE for every new page.
void plot_cpue_fit(FitState& fs, std::ostream& report);

// F/Fmsy = FMORT(0, y)/Fmsy of every data year and B/Bmsy = BIOMASS(y)/BMSY
// of every data year and of the year after; draws nothing when iswitch is
// 0. fmsy is the fitted Fmsy. Advances IPAGE when it starts a page.
void plot_ratio_series(FitState& fs, int iswitch, std::ostream& report, double fmsy);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_TIME_PLOTS_H_
