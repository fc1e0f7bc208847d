// The R data files written at the end of a run: .rdat after a "FIT" run,
// .rdatb after a "BOT" run, both only when DO_RFILE is set, to RDATFILE
// (an existing file is replaced). The run control declares them here and
// calls them; their definitions belong to the R writers (rdata/), which
// every program that runs fitting_main links.
#ifndef DOREK_FITTING_CONTROL_R_SERVICES_H_
#define DOREK_FITTING_CONTROL_R_SERVICES_H_

#include "fitting/control/fitting_run.h"
#include "numerics/console.h"

namespace dorek {

// The .rdat of a "FIT" run from the fit state and the fit's results:
// estimates b1k, msy, fmsy and q(1..NQ), objective value objfn, result code
// err, next-year yield at Fmsy yfmsy and the elapsed time. A file that
// cannot be written stops the run with a message naming it.
void wrt_rfile(const FittingRun& run, Console& console, float version, double b1k, double msy,
               double fmsy, const SeriesArray<double>& q, double objfn, int err, double yfmsy,
               int hours, int minutes, double seconds);

// The .rdatb of a "BOT" run: inputs, the replaced-trial counters and the
// bootstrap statistics of table (rows are quantities, columns statistics).
void wrt_rfile_boot(const FittingRun& run, Console& console, float version, int hours, int minutes,
                    double seconds, int err, const BootTable& table);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_R_SERVICES_H_
