/*
 * Both R-file writers check the run's DO_RFILE flag first and return at once when it is unset.
 */
#include "fitting/control/r_services.h"

namespace dorek {

void wrt_rfile(const FittingRun& run, float, double, double, double, const SeriesArray<double>&,
               double, int, double, int, int, double) {
  if (!run.fit.DO_RFILE) return;
}

void wrt_rfile_boot(const FittingRun& run, float, int, int, double, int, const BootTable&) {
  if (!run.fit.DO_RFILE) return;
}

}  // namespace dorek
