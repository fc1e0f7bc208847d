// The ESTIMATES FROM BOOTSTRAP ANALYSIS section of a "BOT" report.
#ifndef DOREK_FITTING_REPORT_BOOT_REPORT_H_
#define DOREK_FITTING_REPORT_BOOT_REPORT_H_

#include <ostream>

#include "fitting/control/fit_state.h"

namespace dorek {

// Adds the section on a new page: for every quantity its estimate, 80 %
// limits, limits at IPCTL, inter-quartile range and relative
// inter-quartile range (columns 1, 4-5, 6-7, 8 and 9 of bootres), "NA" for
// the limits of a parameter held fixed; then the reference point Fmsy/F.
// (fratio_ref, with its bootstrap CV fratio_cv), notes, the replaced-trial
// counts and the residual inflation factor RESIDFAC.
//
// Rows of bootres: 1 MSY, 2 Bmsy, 3 Fmsy, 4 B./Bmsy, 5 F./Fmsy, 6 Ye./MSY,
// 7 n, 8 phi, 9 B1/K, 11 Ye, 12 Y.(Fmsy), 20+i q(i), 20+NQ+i fmsy(i) =
// Fmsy/q(i), 20+2NQ+i q(i+1)/q(1).
void write_boot_results(std::ostream& out, FitState& s, const BootCounters& counters,
                        const BootTable& bootres, double fratio_ref, double fratio_cv);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_BOOT_REPORT_H_
