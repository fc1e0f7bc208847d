#include "fitting/control/position.h"

#include <cmath>
#include <string>
#include <string_view>

#include "fitting/control/parameter_slots.h"
#include "numerics/fortran_format.h"

namespace dorek {

double exp2pos(double n) {
  if (n <= 0.0) return -1.0;
  if (std::fabs(n - 1.0) < 0.001) return kFoxPosition;
  return std::pow(1.0 / n, 1.0 / (n - 1.0));
}

double pos2exp(double phi) {
  // Written so that a phi that is not a number fails here too.
  if (!(phi > 0.0 && phi < 1.0)) return -1.0;
  if (std::fabs(phi - kFoxPosition) < 0.001) return 1.0;
  double hi = 80.0;
  double lo = 0.01;
  if (phi > exp2pos(hi) || phi < exp2pos(lo)) return -1.0;
  // exp2pos rises with n, so the bracket [lo, hi] always holds the root.
  double n = 10.0;
  for (;;) {
    double f = exp2pos(n);
    if (std::fabs(2.0 * (f - phi) / (phi + f)) < 1e-5) return n;
    if (f > phi) {
      hi = n;
      n = (lo + n) / 2.0;
    } else {
      lo = n;
      n = (hi + n) / 2.0;
    }
  }
}

namespace {

// The note after a refused position range: the "POS" line that gave it
// and its bounds (said to be written upper first when they are), or that
// no line gave one. about ends the note for bounds in order.
std::string range_note(const FitState& fit, std::string_view about) {
  if (fit.POSMIN > fit.POSMAX)
    about = ": they are written upper first; the lower bound comes first, then the upper.";
  if (fit.LINES(position_slot(fit.NQ)) == 0)
    return fit.MODELTYPE == ModelType::kGengrid
               ? "NOTE:  No pos line gives the range (pos lower upper step factor)."
               : "NOTE:  No pos line gives the range (pos guess flag lower upper factor, with a "
                 "flag other than 0).";
  return fortran_format("('NOTE:  Line',1x,i0,1x,'gives the bounds',1x,i0,1x,'and',1x,i0,a)",
                        fit.LINES(position_slot(fit.NQ)), fit.POSMIN, fit.POSMAX, about);
}

// The note after the reset of a "GENFIT" starting position outside its
// range: the line of the guess and that of the range (the same line, or
// a later "POS" line that gave the guess alone).
std::string guess_outside_note(const FitState& fit, int reset) {
  const std::string lines =
      fit.POSGUES_LINE == fit.LINES(position_slot(fit.NQ))
          ? fortran_format("('Line',1x,i0,1x,'gives the guess',1x,i0,1x,'and the bounds')",
                           fit.POSGUES_LINE, fit.POSGUES)
          : fortran_format(
                "('Line',1x,i0,1x,'gives the guess',1x,i0,1x,'and line',1x,i0,1x,"
                "'the bounds')",
                fit.POSGUES_LINE, fit.POSGUES, fit.LINES(position_slot(fit.NQ)));
  return fortran_format("('NOTE:  ',a,1x,i0,1x,'and',1x,i0,'; the guess is now',1x,i0,'.')", lines,
                        fit.POSMIN, fit.POSMAX, reset);
}

}  // namespace

void check_genboth(FitState& fit, Console& console) {
  if (fit.POSMIN < 10 || fit.POSMIN > 80)
    fatal_stop(console, "FATAL: Minimum 'pos' (100*Bmsy/K) out of range (10 to 80) in input file.",
               range_note(fit, "."));
  if (fit.POSMAX < 20 || fit.POSMAX > 90)
    fatal_stop(console, "FATAL: Maximum 'pos' (100*Bmsy/K) out of range (20 to 90) in input file.",
               range_note(fit, "."));
  if (fit.POSMIN >= fit.POSMAX)
    fatal_stop(console,
               "FATAL: In input file, minimum 'pos' (100*Bmsy/K) is larger than or equal to "
               "maximum.",
               range_note(fit, "; the lower bound must be below the upper."));
  if (fit.MODELTYPE == ModelType::kGenfit) {
    if (fit.POSGUES > fit.POSMAX || fit.POSGUES < fit.POSMIN) {
      console.write_line(
          "WARNING: In input file, guess for pos (Bmsy/K)*100 was outside pos bounds.");
      console.write_line("         Guess was reset to (min+max)/2.");
      // nint: halves away from zero (25 and 40 give 33).
      const int reset = static_cast<int>(std::lround(0.5 * (fit.POSMIN + fit.POSMAX)));
      console.write_line(guess_outside_note(fit, reset));
      fit.POSGUES = reset;
    }
    fit.PHIGUES = fit.POSGUES / 100.0;
    fit.PWRGUES = pos2exp(fit.PHIGUES);
    if (fit.PWRGUES < 0.0)
      fatal_stop(console, "FATAL: PWRGUES conversion error in subroutine check_genboth.");
  }
  if (fit.MODELTYPE == ModelType::kGengrid) {
    if (fit.POSSTEP < 1)
      fatal_stop(console, "FATAL: Step size for phi grid search must be > zero.");
    // At least three grid positions: POSMIN, POSMIN + POSSTEP, ... POSMAX.
    if (fit.POSSTEP > (fit.POSMAX - fit.POSMIN) / 2)
      fatal_stop(console, "FATAL: Step size for grid search is too large.");
    if ((fit.POSMAX - fit.POSMIN) / fit.POSSTEP + 1 > kMaxGridPositions)
      fatal_stop(console,
                 fortran_format("(\"FATAL: Too many values in generalized-model grid search for "
                                "exponent.  Maximum is\",i3/t3,\"Please correct input file.\")",
                                kMaxGridPositions));
    if (fit.RUNTYPE != RunType::kFit)
      fatal_stop(console, "FATAL: 'GENGRID' compatible only with 'FIT' run type.");
  }
  fit.PHIMIN = fit.POSMIN / 100.0;
  fit.PWRMIN = pos2exp(fit.PHIMIN);
  if (fit.PWRMIN < 0.0)
    fatal_stop(console, "FATAL: PWRMIN conversion error in subroutine check_genboth.");
  fit.PHIMAX = fit.POSMAX / 100.0;
  fit.PWRMAX = pos2exp(fit.PHIMAX);
  if (fit.PWRMAX < 0.0)
    fatal_stop(console, "FATAL: PWRMAX conversion error in subroutine check_genboth.");
}

}  // namespace dorek
