#include "fitting/model/priors.h"

#include <cmath>
#include <string>

#include "fitting/control/position.h"

namespace dorek {

double dens_triangular(double x, const double* par) {
  if (x <= par[0] || x >= par[2]) return kLogDensityFloor;
  if (std::fabs(x - par[1]) < (par[0] + par[2]) / 1000000.0) return 0.0;
  if (x < par[1]) return std::log((x - par[0]) / (par[1] - par[0]));
  return std::log((par[2] - x) / (par[2] - par[1]));
}

double dens_uniform(double x, const double* par) {
  return par[0] < x && x < par[1] ? 0.0 : kLogDensityFloor;
}

double dens_normal(double x, const double* par) {
  const double d = x - par[0];
  const double sd = par[1] * par[0];
  return -(d * d) / (2.0 * (sd * sd));
}

double dens_lognormal(double x, const double* par) {
  if (x <= 0.0) return kLogDensityFloor;
  const double s2 = par[1] * par[1];
  const double m = std::log(par[0]) + s2;
  const double lx = std::log(x);
  const double d = lx - m;
  return -((d * d) / (2.0 * s2) + lx);
}

double dens_beta(double x, const double* par) {
  if (x <= par[2] || x >= par[3]) return kLogDensityFloor;
  const double y = (x - par[2]) / (par[3] - par[2]);
  return (par[0] - 1.0) * std::log(y) + (par[1] - 1.0) * std::log(1.0 - y);
}

double logdens(const PriorSpec& prior, double x, Console& console) {
  double d = 0.0;
  switch (prior.dist) {
    case PriorDist::kTriangular:
      d = dens_triangular(x, prior.parms);
      break;
    case PriorDist::kUniform:
      d = dens_uniform(x, prior.parms);
      break;
    case PriorDist::kNormal:
      d = dens_normal(x, prior.parms);
      break;
    case PriorDist::kLognormal:
      d = dens_lognormal(x, prior.parms);
      break;
    case PriorDist::kBeta:
      d = dens_beta(x, prior.parms);
      break;
    case PriorDist::kNone:
      fatal_stop(console, "Bad statistical distribution in function logdens.");
  }
  return d < kLogDensityFloor ? kLogDensityFloor : d;
}

void map_bounds(const PriorSpec& prior, double& lower, double& upper, bool& priorflag,
                Console& console) {
  double lo = 0.0;
  double hi = 0.0;
  switch (prior.dist) {
    case PriorDist::kTriangular:
      lo = prior.parms[0];
      hi = prior.parms[2];
      break;
    case PriorDist::kUniform:
      lo = prior.parms[0];
      hi = prior.parms[1];
      break;
    case PriorDist::kBeta:
      lo = prior.parms[2];
      hi = prior.parms[3];
      break;
    case PriorDist::kNormal:
    case PriorDist::kLognormal:
      return;  // unbounded support
    case PriorDist::kNone:
      fatal_stop(console, std::string("Unknown distribution in subroutine map_bounds: ") +
                              std::string(keyword(prior.dist)));
  }
  // Ratios, not differences: a bound moves only when the support end lies
  // more than 0.01 % inside it; a prior never widens a bound.
  if (lo / lower > 1.0001) {
    lower = lo;
    priorflag = true;
  }
  if (upper / hi > 1.0001) {
    upper = hi;
    priorflag = true;
  }
}

namespace {

// Narrows one estimated parameter's bounds to its prior and stops the run
// when no value is left between them. The open ranges (lower, upper) and
// the support miss each other when the narrowed lower bound lies above the
// upper one, or meets it after a bound was moved; the fit could then never
// draw an admissible value.
void narrow_to_prior(const PriorSpec& prior, std::string_view name, double& lower, double& upper,
                     FitState& s, Console& console) {
  const double lower_in = lower;
  const double upper_in = upper;
  map_bounds(prior, lower, upper, s.PRIORFLAG, console);
  const bool moved = lower != lower_in || upper != upper_in;
  if (lower > upper || (moved && lower >= upper)) {
    fatal_stop(console, "FATAL: The prior of " + std::string(name) +
                            " lies outside its bounds: no value is both within the bounds"
                            " and inside the prior. Check input file!");
  }
}

// An estimated parameter's guess outside its (narrowed) bounds moves to
// their midpoint. A guess equal to a bound stays.
bool reset_guess(double& guess, double lower, double upper) {
  if (guess < lower || guess > upper) {
    guess = 0.5 * (lower + upper);
    return true;
  }
  return false;
}

int nint(double x) { return static_cast<int>(std::lround(x)); }

}  // namespace

void adjust_all_bounds(FitState& s, Console& console) {
  if (s.OBJFNTYPE != ObjFnType::kMAP) {
    console.write_line(
        "WARNING: routine 'adjust_all_bounds' called, but DOREK is not in MAP mode.");
    return;
  }
  // A parameter that is not estimated keeps its value: its guess is the
  // value the model uses (a biomass series' q is 1, a guess the input left
  // at 0 has been replaced by an internal one), whatever its bounds say.
  const auto one = [&](int flag_index, const PriorSpec& prior, std::string_view name, double& guess,
                       double& lower, double& upper, std::string_view note) {
    if (s.EFLAG(flag_index) == 0) return;
    narrow_to_prior(prior, name, lower, upper, s, console);
    if (reset_guess(guess, lower, upper) && s.VERBOSE > 0) console.write_line(note);
  };
  one(1, s.PRIOR_B1K, "B1/K", s.B1KGUES, s.B1KMIN, s.B1KMAX,
      "NOTE: Starting guess of B1/K was reset within bounds implied by prior.");
  one(2, s.PRIOR_MSY, "MSY", s.MSYGUES, s.MSYMIN, s.MSYMAX,
      "NOTE: Starting guess of MSY was reset within bounds implied by prior.");
  one(3, s.PRIOR_FMSY, "Fmsy", s.FMSYGUES, s.FMSYMIN, s.FMSYMAX,
      "NOTE: Starting guess of Fmsy was reset within bounds implied by prior.");
  for (int i = 1; i <= s.NQ; ++i) {
    const std::string index = std::to_string(i);
    one(3 + i, s.PRIOR_Q(i), "q(" + index + ")", s.QGUES(i), s.QMIN(i), s.QMAX(i),
        " NOTE: Starting guess of q(" + index + ") was reset within bounds implied by prior.");
  }

  if (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(s.NQ + 4) != 0) {
    narrow_to_prior(s.PRIOR_POS, "Bmsy/K", s.PHIMIN, s.PHIMAX, s, console);
    s.POSMAX = nint(100.0 * s.PHIMAX);
    s.POSMIN = nint(100.0 * s.PHIMIN);
    s.PWRMIN = pos2exp(s.PHIMIN);
    s.PWRMAX = pos2exp(s.PHIMAX);
    if (reset_guess(s.PHIGUES, s.PHIMIN, s.PHIMAX)) {
      s.POSGUES = nint(100.0 * s.PHIGUES);
      s.PWRGUES = pos2exp(s.PHIGUES);
      if (s.VERBOSE > 0) {
        console.write_line("NOTE: Starting guess of phi was reset within bounds implied by prior.");
      }
    }
  }
}

}  // namespace dorek
