#include "projection/producl.h"

#include <cmath>
#include <string>

#include "numerics/fortran_format.h"
#include "projection/msy_variation.h"

namespace dorek {
namespace {

constexpr double kEps = 2.220446049250313e-16;  // 2^-52: a yield or F below it is zero
constexpr int kNotePass = 985;                  // the note; a trace line on every later pass
constexpr int kMaxPasses = 1000;

struct LogisticYear {
  double next_biomass;  // B' at the start of the next year
  double integral;      // I, the biomass integrated over the year
};

// The closed form of one year from biomass b at constant f, a = r_y/K.
LogisticYear logistic_year(double b, double f, double a, double ry) {
  const double x = ry - f;
  if (std::fabs(x) > 1e-15) {
    const double ex = std::exp(x);
    const double d = x + a * b * (ex - 1);
    return {x * ex * b / d, std::log(d / x) / a};
  }
  return {b / (a * b + 1), std::log(a * b + 1) / a};
}

// The F that takes the yield y from biomass b, by the fixed-point search
// on F' = Y / I(F) (in the form a Y / u, u = a I).
double search_f(Console& console, double y, double b, double a, double ry, double r, double fcap) {
  double f0 = y / (2 * b + 1e-30);
  if (f0 > fcap) f0 = r;
  if (!(std::fabs(ry - f0) > 1e-15)) {
    double f = a * y / std::log(1 + a * b);
    if (f >= fcap) f = fcap;
    return f;
  }
  double f = f0;
  double fnew = f0;
  for (int k = 1; k <= kMaxPasses; ++k) {
    double x = ry - f;
    if (x > 50) x = 50;
    // u = a I(F): zero growth once F has reached r_y, where (e^x - 1)/x
    // would be 0/0.
    const double u =
        std::fabs(x) > 1e-15 ? std::log(1 + (a / x) * b * (std::exp(x) - 1)) : std::log(1 + a * b);
    fnew = std::fabs(u) < 1e-20 ? fcap : a * y / u;
    if (2 * std::fabs(f - fnew) / (f + fnew) < 0.001) return fnew;
    if (fnew > fcap) return fcap;
    if (k == kNotePass) console.write_line("  NOTE: 985 iterations in PRODUCL");
    if (k > kNotePass)
      console.write_line(fortran_format("(1x,a,i0,1x,a,es14.7,1x,a,es14.7)", " Iter: ", k,
                                        "QF1: ", f, "QF2: ", fnew));
    f = fnew;
  }
  console.write_line("  ERROR: Could not find F in 1000 iterations.");
  return fnew;
}

[[noreturn]] void bad_type(const ProjectionState& s, Console& console, int i) {
  console.write_line(" FATAL: Bad value of PTYPE in PRODUCL.");
  console.write_line(" Value is" + s.PTYPE(i));
  fatal_stop(console, " ");
}

}  // namespace

void PRODUCL(const ProjectionState& s, RandomState& random, Console& console,
             const LogisticTrial& trial, TrialYears& years) {
  const double r = trial.r;
  const double K = trial.K;
  const YearColumnArray<double>& DATA_IN = years.data_in;
  YearColumnArray<double>& BIO = years.bio;
  YearColumnArray<double>& EFF = years.eff;
  YearColumnArray<double>& YIELD = years.yield;
  const int nproj = s.NPROJ;
  if (K <= 0) fatal_stop(console, " ERROR: K is nonpositive.");
  if (r <= 0) fatal_stop(console, " ERROR: r is nonpositive.");
  const double fcap = 4 * r;  // from the trial's r, whatever the yearly MSY
  for (int i = 1; i <= nproj; ++i) {
    const double b = BIO(i);
    const double msy = r * K / 4;
    double ry = r;
    if (s.USECV) ry = 4 * vary_msy(random, console, msy, s.CVMSY) / K;
    const double a = ry / K;
    const ProjType type = s.ptype(i);
    double f = 0;
    if (is_yield_type(type)) {
      const double y = DATA_IN(i);
      YIELD(i) = y;
      if (std::fabs(y) >= kEps) f = search_f(console, y, b, a, ry, r, fcap);
      EFF(i) = f;
      years.at_cap(i) = f >= fcap;
      BIO(i + 1) = logistic_year(b, f, a, ry).next_biomass;
    } else if (is_f_type(type)) {
      f = DATA_IN(i);
      EFF(i) = f;
      years.at_cap(i) = false;
      const LogisticYear year = logistic_year(b, f, a, ry);
      BIO(i + 1) = year.next_biomass;
      YIELD(i) = std::fabs(f) < kEps ? 0 : f * year.integral;
    } else {
      bad_type(s, console, i);
    }
  }
}

}  // namespace dorek
