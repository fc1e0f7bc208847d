#include "projection/trial_projection.h"

#include <cmath>

#include "projection/producg.h"
#include "projection/producl.h"

namespace dorek {

void project_trials(ProjectionRun& run, Console& console) {
  const ProjectionState& s = run.settings;
  console.write("Working...");
  const int ny = run.NY;
  double msy1 = 0;
  double fmsy1 = 0;
  // DTEMP, BTEMP, FTEMP, YTEMP of one trial, reused for every trial.
  YearColumnArray<double> data_in, bio, eff, yield;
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
    bio(1) = run.BIO(i, ny);
    if (s.SHAPE == ProjShape::kLogistic)
      PRODUCL(s, run.random, console, r, k, data_in, bio, eff, yield);
    else
      PRODUCG(s, run.random, console, n, msy, k, bmsy, data_in, bio, eff, yield);
    for (int j = 1; j <= s.NPROJ; ++j) {
      run.BIO(i, ny + j) = bio(j + 1);
      run.EFF(i, ny + j - 1) = eff(j);
      run.YIELD(i, j) = yield(j);
    }
  }
}

}  // namespace dorek
