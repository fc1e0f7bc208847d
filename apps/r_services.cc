#include "fitting/control/r_services.h"

namespace dorek {

// The R data files come with the R writers; until those are linked here a
// run writes neither.

void wrt_rfile(const FittingRun&, float, double, double, double, const SeriesArray<double>&, double,
               int, double, int, int, double) {}

void wrt_rfile_boot(const FittingRun&, float, int, int, double, int, const BootTable&) {}

}  // namespace dorek
