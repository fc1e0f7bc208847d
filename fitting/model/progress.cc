/*
 * Writes one progress record of a simplex run to the console. screen_progress first settles a
 * verbosity level, then picks a Fortran-style format by model and level. It hands the run number,
 * evaluation count, estimates, objective label and value, and mark to fortran_format, which
 * produces the text. objective_label supplies the name printed before the objective value.
 */
#include "fitting/model/progress.h"

#include <span>
#include <string>

#include "fitting/control/position.h"
#include "numerics/fortran_format.h"

namespace dorek {

std::string_view objective_label(ObjFnType type) {
  return type == ObjFnType::kMLE ? "NLL" : keyword(type);
}

void screen_progress(const FitState& s, const FitChoice& choice, Console& console, int nrest,
                     int nfunk, const FitEstimates& est, double fval, char mark) {
  const double b1k = est.b1k, msy = est.msy, fmsy = est.fmsy;
  const SeriesArray<double>& q = est.q;
  int level = s.VERBOSE;
  const bool genfit = choice.MODELTYPE == ModelType::kGenfit;
  // A bootstrap prints one level below VERBOSE unless the fit is GENFIT, so a logistic bootstrap
  // at VERBOSE 1 prints nothing.
  if (s.RUNTYPE == RunType::kBot && !genfit) level = s.VERBOSE - 1;
  if (level <= 0) return;
  const std::string_view label = objective_label(s.OBJFNTYPE);
  const std::string m(1, mark);

  // Levels 1 and 2 write a single line with fval in es15.8; a GENFIT fit shows phi, the position
  // of its exponent, in place of B1/K.
  if (level <= 2) {
    if (genfit) {
      console.write_line(fortran_format(
          "(\"R:\",i0,t9,\"It:\",i4,3x,\"phi:\",f6.4,4x,\"Fmsy:\",es8.2,3x,\"MSY:\",es8.2,3x,a3,"
          "\":\",es15.8,a1)",
          nrest, nfunk, exp2pos(est.exponent), fmsy, msy, label, fval, m));
    } else if (b1k < 10) {
      // f6.4 holds B1/K below 10, for example 0.9 as 0.9000. The comparison is false for NaN, so
      // NaN takes the es8.2 branch.
      console.write_line(fortran_format(
          "(\"R:\",i0,t9,\"It:\",i4,2x,\"B1/K:\",f6.4,4x,\"Fmsy:\",es8.2,3x,\"MSY:\",es8.2,3x,"
          "a3,\":\",es15.8,a1)",
          nrest, nfunk, b1k, fmsy, msy, label, fval, m));
    } else {  // b1k >= 10, or not a number
      console.write_line(fortran_format(
          "(\"R:\",i0,t9,\"It:\",i4,2x,\"B1/K:\",es8.2,1x,\"Fmsy:\",es8.2,3x,\"MSY:\",es8.2,3x,"
          "a3,\":\",es15.8,a1)",
          nrest, nfunk, b1k, fmsy, msy, label, fval, m));
    }
    return;
  }

  // The first NQ q values, starting at q(1). The 10(es9.3,2x) group prints ten per line, and the
  // format puts the rest on a new line without the 3x indent, as q(11) and q(12) show in the
  // tests.
  const std::span<const double> qs(q.data(), s.NQ);
  if (genfit) {
    console.write_line(fortran_format(
        "(\"R:\",i0,t9,\"It:\",i4,3x,\"phi:\",f6.4,4x,\"Fmsy:\",es8.2,3x,\"MSY:\",es8.2,3x,a3,"
        "\":\",es14.7,a1,/,3x,\"q(i): \",10(es9.3,2x))",
        nrest, nfunk, exp2pos(est.exponent), fmsy, msy, label, fval, m, qs));
  } else {
    console.write_line(fortran_format(
        "(\"R:\",i0,t9,\"It:\",i4,3x,\"B1/K:\",es8.2,3x,\"Fmsy:\",es8.2,3x,\"MSY:\",es8.2,3x,a3,"
        "\":\",es14.7,a1,/,3x,\"q(i): \",10(es9.3,2x))",
        nrest, nfunk, b1k, fmsy, msy, label, fval, m, qs));
  }
  // A line of three blanks closes each record at level 3 and above.
  console.write_line(fortran_format("(3x)"));
}

}  // namespace dorek
