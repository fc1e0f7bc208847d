#include "projection/trial_projection.h"

#include <cmath>
#include <string_view>

#include "numerics/fortran_format.h"
#include "projection/producg.h"
#include "projection/producl.h"

namespace dorek {

void project_trials(ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  console.write("Working...");
  const int ny = run.NY;
  double msy1 = 0;
  double fmsy1 = 0;
  TrialYears years;
  YearColumnArray<double>& data_in = years.data_in;
  for (int i = 1; i <= run.NTRIAL; ++i) {
    const double bmsy = run.BBMSY(i);
    const double fmsy = run.BFMSY(i);
    double k = 0, r = 0, msy = 0, n = 0;
    if (s.SHAPE == ProjShape::kLogistic) {
      k = 2 * bmsy;
      r = 2 * fmsy;
      msy = k * r * 0.25;
    } else {
      n = run.BPWR(i);
      msy = bmsy * fmsy;
      k = bmsy / std::pow(n, 1 / (1 - n));
    }
    if (i == 1) {
      msy1 = msy;
      fmsy1 = run.BFMSY(1);
    }
    for (int j = 1; j <= s.NPROJ; ++j) {
      const double value = s.DATA(j);
      switch (s.ptype(j)) {
        case ProjType::kYabs:
          data_in(j) = value;
          break;
        case ProjType::kMsy:
          data_in(j) = msy1 * value;
          break;
        case ProjType::kYrel:
          data_in(j) = value * run.reference_yield;
          break;
        case ProjType::kFrel:
          data_in(j) = value * run.EFF(i, ny - 1);
          break;
        case ProjType::kFmsy:
          data_in(j) = fmsy1 * value;
          break;
        case ProjType::kInvalid:
          break;
      }
    }
    years.bio(1) = run.BIO(i, ny);
    if (s.SHAPE == ProjShape::kLogistic)
      PRODUCL(s, run.random, console, LogisticTrial{.r = r, .K = k}, years);
    else
      PRODUCG(s, run.random, console, GeneralizedTrial{.n = n, .MSY = msy, .K = k, .Bmsy = bmsy},
              years);
    for (int j = 1; j <= s.NPROJ; ++j) {
      run.BIO(i, ny + j) = years.bio(j + 1);
      run.EFF(i, ny + j - 1) = years.eff(j);
      run.YIELD(i, j) = years.yield(j);
    }
  }
}

namespace {

[[noreturn]] void not_finite(const ProjectionRun& run, Console& console, std::string_view what,
                             int year) {
  console.write_line(fortran_format("('FATAL: ',a,' is not a finite number in ',i0,'.')", what,
                                    year));
  fatal_stop(console, "NOTE:  Check the trials of the BIO file (" + run.settings.BIOSHORT +
                          "); no output is written.");
}

}  // namespace

void check_finite_results(const ProjectionRun& run, Console& console) {
  const int ny = run.NY;
  const int nproj = run.settings.NPROJ;
  for (int i = 1; i <= run.NTRIAL; ++i) {
    const auto trial = [&](const char* quantity) {
      return fortran_format("('The projected ',a,' of trial ',i0,' of ',i0)", quantity, i,
                            run.NTRIAL);
    };
    for (int j = ny; j <= ny + nproj; ++j)
      if (!std::isfinite(run.BIO(i, j))) not_finite(run, console, trial("biomass"), run.ID(j));
    for (int j = ny; j <= ny + nproj - 1; ++j)
      if (!std::isfinite(run.EFF(i, j))) not_finite(run, console, trial("F"), run.ID(j));
    for (int k = 1; k <= nproj; ++k)
      if (!std::isfinite(run.YIELD(i, k)))
        not_finite(run, console, trial("yield"), run.ID(ny + k - 1));
  }
  const struct {
    const StatTable& table;
    const char* what;
    int columns;
  } tables[] = {
      {run.RBOUT, "A statistic of B/Bmsy", ny + nproj},
      {run.BOUT, "A statistic of the biomass", ny + nproj},
      {run.RFOUT, "A statistic of F/Fmsy", ny + nproj - 1},
      {run.FOUT, "A statistic of F", ny + nproj - 1},
  };
  for (const auto& t : tables)
    for (int j = 1; j <= t.columns; ++j)
      for (int r = 1; r <= kStatRows; ++r)
        if (!std::isfinite(t.table(r, j))) not_finite(run, console, t.what, run.ID(j));
  for (int k = 1; k <= nproj; ++k)
    for (int r = 1; r <= kStatRows; ++r)
      if (!std::isfinite(run.YOUT(r, k)))
        not_finite(run, console, "A statistic of the yield", run.ID(ny + k - 1));
}

}  // namespace dorek
