#include "projection/producg.h"

#include <array>
#include <cmath>
#include <string>

#include "numerics/fortran_format.h"
#include "projection/msy_variation.h"

namespace dorek {
namespace {

// An exponent within kOffOne of 1 is projected as kBelowOne (below 1) or
// kAboveOne, where the production is not defined. These differ on purpose
// from the fits', which move every exponent within 0.001 of 1 to 0.999 or
// 1.001: the Fox trials' exponent (about 1.001) is projected as it is.
constexpr double kOffOne = 1e-4;
constexpr double kBelowOne = 0.9999;
constexpr double kAboveOne = 1.0001;

constexpr double kEps = 2.220446049250313e-16;  // 2^-52
constexpr int kSubSteps = 90;
constexpr int kNotePass = 895;  // the note and the first trace line
constexpr int kMaxPasses = 900;

// BSTEP(1..91): the biomass at the sub-step boundaries of one year.
using SubStepBiomass = std::array<double, kSubSteps + 1>;

struct YearIntegral {
  double catch_;  // C, the year's catch
  double sum;     // S, the sum of the sub-steps' mean biomasses
};

// One year from bstep[0] at constant f. g = gamma MSY_y and the exponent
// n do not change inside the year; they are formed once by the caller, in
// the order the production term multiplies them. A yield year clamps and
// collapses at 2^-52, an F year clamps at 0.
template <bool kYieldYear>
YearIntegral integrate_year(SubStepBiomass& bstep, double f, double k, double g, double n) {
  double c = 0;
  double sum = 0;
  for (int j = 0; j < kSubSteps; ++j) {
    const double b = bstep[j];
    const double x = b / k;
    const double p = g * (x - std::pow(x, n)) / kSubSteps;
    const double c0 = b * f / kSubSteps;
    double end = b + p - c0;
    if (kYieldYear ? end < kEps : end < 0) end = 0;
    const double m = (b + end) / 2;
    const double mf = m * f / kSubSteps;
    c = c + mf;
    sum = sum + m;
    end = end + c0 - mf;
    if constexpr (kYieldYear) {
      if (end < kEps) {
        for (int t = j + 1; t <= kSubSteps; ++t) bstep[t] = 0;
        break;
      }
    } else if (end < 0) {
      end = 0;
    }
    bstep[j + 1] = end;
  }
  return {c, sum};
}

[[noreturn]] void bad_type(const ProjectionState& s, Console& console, int i) {
  console.write_line(" FATAL: Bad value of PTYPE in PRODUCG.");
  console.write_line(" Value is '" + s.PTYPE(i) + "'");
  fatal_stop(console, " ");
}

}  // namespace

void PRODUCG(const ProjectionState& s, RandomState& random, Console& console,
             const GeneralizedTrial& trial, TrialYears& years) {
  const double n = trial.n;
  const double MSY = trial.MSY;
  const double K = trial.K;
  const double Bmsy = trial.Bmsy;
  const YearColumnArray<double>& DATA_IN = years.data_in;
  YearColumnArray<double>& BIO = years.bio;
  YearColumnArray<double>& EFF = years.eff;
  YearColumnArray<double>& YIELD = years.yield;
  const int nproj = s.NPROJ;
  double pwr = n;  // n'
  if (std::fabs(n - 1) < kOffOne) pwr = n < 1 ? kBelowOne : kAboveOne;
  const double gamma = std::pow(pwr, pwr / (pwr - 1)) / (pwr - 1);
  const double fmax = 8 * MSY / Bmsy;
  SubStepBiomass bstep;
  for (int i = 1; i <= nproj; ++i) {
    double msy_y = MSY;
    if (s.USECV) msy_y = vary_msy(random, console, MSY, s.CVMSY);
    const double g = gamma * msy_y;
    const ProjType type = s.ptype(i);
    bstep[0] = BIO(i);
    if (is_f_type(type)) {
      const double f = DATA_IN(i);
      EFF(i) = f;
      years.at_cap(i) = false;
      const YearIntegral year = integrate_year<false>(bstep, f, K, g, pwr);
      BIO(i + 1) = bstep[kSubSteps];
      YIELD(i) = std::fabs(f) < kEps ? 0 : f * year.sum / kSubSteps;
    } else if (is_yield_type(type)) {
      const double y = DATA_IN(i);
      YIELD(i) = y;
      double f = 0;
      if (std::fabs(y) >= kEps) {
        f = y / (2 * BIO(i) + 1e-30);
        if (f > fmax) f = 0.95 * fmax;
      }
      for (int k = 1; k <= kMaxPasses; ++k) {
        const double c = integrate_year<true>(bstep, f, K, g, pwr).catch_;
        if (std::fabs(y) < kEps) break;
        const double yhat = c < 0 ? 0 : c;
        if (2 * std::fabs(y - yhat) / (y + yhat) < 1e-4) break;
        const double fpass = f;
        if (yhat < kEps) {
          f = fmax;
        } else {
          if (k < 300)
            f = fpass * y / yhat;
          else if (k < 600)
            f = fpass * (0.6 + 0.4 * y / yhat);
          else
            f = fpass * (0.98 + 0.02 * y / yhat);
          if (f > fmax) f = fmax;
        }
        if (f >= fmax) {
          f = fmax;
          break;
        }
        if (k == kNotePass)
          console.write_line(fortran_format("(1x,'Note:',i4,' iterations in PRODG.')", k));
        if (k >= kNotePass)
          console.write_line(fortran_format(
              "(3x,'Iter:',i4,3x,'Y:',es12.6,3x,'Yhat:',es13.6,3x,'F: ',f8.4)", k, y, yhat, fpass));
      }
      BIO(i + 1) = bstep[kSubSteps];
      EFF(i) = f;
      years.at_cap(i) = f >= fmax;
    } else {
      bad_type(s, console, i);
    }
  }
}

}  // namespace dorek
