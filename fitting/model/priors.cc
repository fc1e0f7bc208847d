#include "fitting/model/priors.h"

#include <cmath>
#include <string>

#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/control/prior_terms.h"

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
  if (prior.dist == PriorDist::kNone)
    fatal_stop(console, std::string("Unknown distribution in subroutine map_bounds: ") +
                            std::string(keyword(prior.dist)));
  double lo = 0.0;
  double hi = 0.0;
  if (!bounded_support(prior, lo, hi)) return;  // normal, lognormal: unbounded support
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

// Narrows the bounds of slot k's parameter to its prior and stops the run
// when no value is left between them: when the prior's support lies wholly
// below or wholly above the bounds (the ratio tests of map_bounds miss a
// support that ends at or below 0), or when the narrowed lower bound lies
// above the upper one, or meets it after a bound was moved. The fit could
// then never draw an admissible value.
void narrow_to_prior(FitState& s, int k, Console& console) {
  const ParameterRow<FitState> p = parameter_row(s, k);
  const PriorSpec& prior = p.prior;
  double& lower = p.lower;
  double& upper = p.upper;
  const std::string name = parameter_name(s, k);
  const std::string note = prior_outside_bounds_note(name + " has", prior, lower, upper);
  const double lower_in = lower;
  const double upper_in = upper;
  map_bounds(prior, lower, upper, s.PRIORFLAG, console);
  const bool moved = lower != lower_in || upper != upper_in;
  if (!note.empty() || lower > upper || (moved && lower >= upper))
    fatal_stop(console, prior_outside_bounds_message(name), note);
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
  if (!objective_has_priors(s.OBJFNTYPE)) {
    console.write_line(
        "WARNING: routine 'adjust_all_bounds' called, but DOREK is not in MAP mode.");
    return;
  }
  // A parameter that is not estimated keeps its value: its guess is the
  // value the model uses (a biomass series' q is 1, a guess the input left
  // at 0 has been replaced by an internal one), whatever its bounds say.
  for_each_vector_slot(s, [&](int k, const ParameterRow<FitState>& p) {
    if (!prior_narrows_bounds(s, k)) return;
    narrow_to_prior(s, k, console);
    if (reset_guess(p.guess, p.lower, p.upper) && s.VERBOSE > 0) {
      // The notes of the q are written (1x,a,i0,a).
      console.write_line(std::string(p.series > 0 ? " " : "") + "NOTE: Starting guess of " +
                         parameter_name(s, k) + " was reset within bounds implied by prior.");
    }
  });
  const int position = position_slot(s.NQ);

  if (prior_narrows_bounds(s, position)) {
    narrow_to_prior(s, position, console);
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
