// The tables of bootstrap statistics of a projection run: by year, the
// first nine values of bc_limits over the trials (trial 1 the point
// estimate), with the 50 % interval as the second one and the run's
// interval type.
#ifndef DOREK_PROJECTION_STATISTICS_TABLES_H_
#define DOREK_PROJECTION_STATISTICS_TABLES_H_

#include "base/console.h"
#include "projection/projection_state.h"

namespace dorek {

// Builds the tables after the projection, writing "..." (no line end)
// before each:
//   YOUT   YIELD(., k), k = 1..NPROJ, only when some year has type "FMSY"
//          or "FREL" (sets YLDEST; otherwise YOUT is not touched)
//   RBOUT  (BIO + 1e-30)/(Bmsy + 1e-30), columns 1..NY+NPROJ
//   BOUT   BIO, columns 1..NY+NPROJ
//   RFOUT  (EFF + 1e-30)/(Fmsy + 1e-30), columns 1..NY+NPROJ-1
//   FOUT   EFF, columns 1..NY+NPROJ-1
// In the four trajectory tables a statistic below 1e-30 in magnitude
// becomes 0; YOUT keeps what bc_limits returned.
void build_statistics_tables(ProjectionRun& run, Console& console);

// With DO_SMOOTH, writes "..." and smooths RBOUT, BOUT, RFOUT and FOUT in
// this order (smooth_ci_table, never YOUT); then writes "..." and ends the
// console line.
void smooth_statistics_tables(ProjectionRun& run, Console& console);

}  // namespace dorek

#endif  // DOREK_PROJECTION_STATISTICS_TABLES_H_
