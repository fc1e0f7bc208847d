// The R data files written at the end of a run: .rdat after a "FIT" run,
// .rdatb after a "BOT" run, both only when DO_RFILE is set. The files
// themselves are written with the R writers.
#ifndef DOREK_FITTING_CONTROL_R_SERVICES_H_
#define DOREK_FITTING_CONTROL_R_SERVICES_H_

#include "fitting/control/fitting_run.h"

namespace dorek {

void wrt_rfile(const FittingRun& run, float version, double b1k, double msy, double fmsy,
               const SeriesArray<double>& q, double objfn, int err, double yfmsy, int hours,
               int minutes, double seconds);

void wrt_rfile_boot(const FittingRun& run, float version, int hours, int minutes, double seconds,
                    int err, const BootTable& table);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_R_SERVICES_H_
