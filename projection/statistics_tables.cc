/*
 * Turns the per-trial projection arrays into yearly tables of statistics. For each quantity the
 * values of all trials are copied into TEMP, bc_limits fills TSTAT from them, and the first nine
 * TSTAT values become one table column. TEMP and TSTAT are shared scratch space, so each column
 * must be read out before the next one is loaded. smooth_statistics_tables runs afterwards and
 * rewrites only the four trajectory tables.
 */
#include "projection/statistics_tables.h"

#include <cmath>
#include <span>

#include "numerics/bootstrap_limits.h"
#include "projection/smoothing.h"

namespace dorek {
namespace {

// bc_limits of TEMP(1..NTRIAL) into TSTAT.
void limits_of_temp(ProjectionRun& run, Console& console) {
  bc_limits(console, std::span<const double>(run.TEMP.data(), run.NTRIAL), run.TSTAT, run.NTRIAL,
            50, keyword(run.settings.CITYPE));
}

// Column j of a trajectory table from TEMP, with the zero rule.
void store_trajectory_column(ProjectionRun& run, Console& console, StatTable& table, int j) {
  limits_of_temp(run, console);
  for (int row = 1; row <= kStatRows; ++row) {
    double v = run.TSTAT[row - 1];
    if (std::fabs(v) < 1e-30) v = 0;
    table(row, j) = v;
  }
}

}  // namespace

void build_statistics_tables(ProjectionRun& run, Console& console) {
  ProjectionState& s = run.settings;
  const int ntrial = run.NTRIAL;
  const int nbio = run.NY + s.NPROJ;  // biomass columns; the F tables have one fewer

  // YLDEST is reset first, so a run whose years hold no FMSY or FREL type ends with it false,
  // whatever it held before.
  s.YLDEST = false;
  for (int k = 1; k <= s.NPROJ; ++k)
    if (s.ptype(k) == ProjType::kFmsy || s.ptype(k) == ProjType::kFrel) s.YLDEST = true;
  if (s.YLDEST) {
    console.write("...");
    for (int k = 1; k <= s.NPROJ; ++k) {
      for (int i = 1; i <= ntrial; ++i) run.TEMP(i) = run.YIELD(i, k);
      limits_of_temp(run, console);
      for (int row = 1; row <= kStatRows; ++row) run.YOUT(row, k) = run.TSTAT[row - 1];
    }
  }

  console.write("...");
  for (int j = 1; j <= nbio; ++j) {
    for (int i = 1; i <= ntrial; ++i)
      run.TEMP(i) = (run.BIO(i, j) + 1e-30) / (run.BBMSY(i) + 1e-30);
    store_trajectory_column(run, console, run.RBOUT, j);
  }
  console.write("...");
  for (int j = 1; j <= nbio; ++j) {
    for (int i = 1; i <= ntrial; ++i) run.TEMP(i) = run.BIO(i, j);
    store_trajectory_column(run, console, run.BOUT, j);
  }
  console.write("...");
  for (int j = 1; j <= nbio - 1; ++j) {
    for (int i = 1; i <= ntrial; ++i)
      run.TEMP(i) = (run.EFF(i, j) + 1e-30) / (run.BFMSY(i) + 1e-30);
    store_trajectory_column(run, console, run.RFOUT, j);
  }
  console.write("...");
  for (int j = 1; j <= nbio - 1; ++j) {
    for (int i = 1; i <= ntrial; ++i) run.TEMP(i) = run.EFF(i, j);
    store_trajectory_column(run, console, run.FOUT, j);
  }
}

void smooth_statistics_tables(ProjectionRun& run, Console& console) {
  if (run.settings.DO_SMOOTH) {
    for (StatTable* table : {&run.RBOUT, &run.BOUT, &run.RFOUT, &run.FOUT}) {
      console.write("...");
      smooth_ci_table(*table, run.NY);
    }
  }
  console.write_line("...");
}

}  // namespace dorek
