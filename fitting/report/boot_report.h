// The ESTIMATES FROM BOOTSTRAP ANALYSIS section of a "BOT" report.
#ifndef DOREK_FITTING_REPORT_BOOT_REPORT_H_
#define DOREK_FITTING_REPORT_BOOT_REPORT_H_

#include <ostream>

#include "fitting/control/fit_state.h"
#include "numerics/fixed_array.h"

namespace dorek {

// Bootstrap statistics: row k a quantity, column s a statistic of the
// bootstrap limits (1 estimate, 2 bias, 3 relative bias %, 4-5 the 80 %
// limits, 6-7 the limits at IPCTL, 8 inter-quartile range, 9 relative
// inter-quartile range, 10 standard deviation, 11 the 84.1 % - 15.9 %
// spread). Rows: 1 MSY, 2 Bmsy, 3 Fmsy, 4 B./Bmsy, 5 F./Fmsy, 6 Ye./MSY,
// 7 n, 8 phi, 9 B1/K, 10 K, 11 Ye, 12 Y.(Fmsy), 20+i q(i), 20+NQ+i
// fmsy(i) = Fmsy/q(i), 20+2NQ+i q(i+1)/q(1).
inline constexpr int kBootResultRows = 68;
inline constexpr int kBootResultStats = 11;
using BootResults = Array2<double, 1, kBootResultRows, 1, kBootResultStats>;

// Adds the section on a new page: the statistics of every quantity, the
// reference point Fmsy/F. (fratio_ref, with its bootstrap CV fratio_cv),
// notes, the replaced-trial counts and the residual inflation factor
// RESIDFAC. A quantity held fixed shows "NA" for its limits.
void write_boot_results(std::ostream& out, FitState& s, const BootCounters& counters,
                        const BootResults& bootres, double fratio_ref, double fratio_cv);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_BOOT_REPORT_H_
