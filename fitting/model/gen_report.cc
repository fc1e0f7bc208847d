/*
 * Text reports of the generalized-model drivers are written here: the logistic-versus-generalized
 * comparison table with its F-test line, the note on adjusted bounds, the exponent grid table, and
 * the header and rows of the .gen table. Each writer reads FitState, GenDriverState or a
 * FitOutcome and lays the values out with Fortran edit descriptors through fortran_format.
 * Likelihood objectives get an AIC_c column, while other objectives get relative differences and F
 * results instead. Heads, rows and feet are separate functions, kept in line by matching tab
 * stops.
 */
#include "fitting/model/gen_report.h"

#include <cmath>
#include <string>

#include "fitting/control/position.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// The 120-dash rule goes under each table heading and at the grid foot.
const std::string kRule(120, '-');

}  // namespace

void write_comparison_head(std::ostream& out, const FitState& s) {
  const bool fox = s.MODELSHAPE == ModelShape::kFox;
  out << "\n\n";
  out << "COMPARISON OF LOGISTIC AND " << (fox ? "FOX" : "GENERALIZED") << " MODELS\n";
  out << kRule << '\n';
  std::string columns = fortran_format(
      "(t2,'Model',t10,'Code',t17,'Exponent',t30,'Bmsy/K',t45,'B1/K',t59,'MSY',t71,'Fmsy',"
      "t86,'q1',t92,'Objective fn.')");
  // The AIC_c heading is appended after the formatted columns, so it is not placed by a tab stop;
  // rows add their value the same way.
  if (likelihood_objective(s.OBJFNTYPE)) columns += std::string(10, ' ') + "AIC_c";
  out << columns << '\n';
}

void write_comparison_row(std::ostream& out, const FitState& s, char shape, const FitOutcome& fit,
                          double exponent, double phi, double aic) {
  // A row whose shape letter is 'L' is preceded by a blank line.
  if (shape == 'L') out << '\n';
  // The shape char is turned into a one-letter NUL-terminated string for the a descriptor.
  const char letter[2] = {shape, '\0'};
  std::string row = fortran_format("(t3,a,t10,i3,t18,f7.2,t29,f7.3,4(1x,es12.3),3x,es13.5)", letter,
                                   fit.result_code, exponent, phi, fit.est.b1k, fit.est.msy,
                                   fit.est.fmsy, fit.est.q(1), fit.objfn);
  if (likelihood_objective(s.OBJFNTYPE)) row += fortran_format("(3x,es13.5)", aic);
  out << row << '\n';
}

void write_f_test_line(std::ostream& out, const GenDriverState& g, double fL, double fG) {
  std::string line = "Test of Ho, exponent = 2.00:  ";
  // If the logistic objective is not above the generalized one, no F statistic is printed, and the
  // early return also skips the caution line.
  if (fL <= fG) {
    out << line << "Fit of generalized model not better than logistic.  Fail to reject Ho.\n";
    return;
  }
  // Below 0.0001 a bound is printed, since f7.4 would show 0.0000; for example, FPROB 0.00003
  // prints "P < 0.0001".
  if (g.FPROB < 0.0001) {
    line += fortran_format(
        "('F-statistic is',1x,f0.3,1x,'with',1x,i0,1x,'and',1x,i0,1x,"
        "'degrees of freedom.  Under Ho, P < 0.0001.')",
        g.FSTAT, g.IDF1, g.IDF2);
  } else {
    line += fortran_format(
        "('F-statistic is',1x,f0.3,1x,'with',1x,i0,1x,'and',1x,i0,1x,"
        "'degrees of freedom.  Under Ho, P =',f7.4,'.')",
        g.FSTAT, g.IDF1, g.IDF2, g.FPROB);
  }
  out << line << '\n';
  out << "F- and related tests me be unreliable to select model shape. " << kShapeTestReference
      << '\n';
}

void write_bounds_note(std::ostream& out, const FitState& s) {
  const bool fox = s.MODELSHAPE == ModelShape::kFox;
  out << '\n';
  out << (fox ? "NOTE: Fox model was fit" : "NOTE: Generalized model was fit")
      << fortran_format(
             "(' w/ adjusted bounds on MSY (',es8.2,', ',es8.2,') and Fmsy (',f5.3,',',f6.3,')')",
             s.MSYMIN, s.MSYMAX, s.FMSYMIN, s.FMSYMAX)
      << '\n';
  // Only bootstrap runs get the extra line about restored bounds.
  if (s.RUNTYPE == RunType::kBot) {
    out << fortran_format("(t7,'User bounds were restored for bootstrap trials.')") << '\n';
  }
}

std::string_view grid_objective_name(ObjFnType t) {
  // MLE is labelled NLL; other types use their keyword, shown in the grid head's a3 field.
  return t == ObjFnType::kMLE ? std::string_view("NLL") : keyword(t);
}

void write_grid_head(std::ostream& out, const FitState& s) {
  const std::string name(grid_objective_name(s.OBJFNTYPE));
  out << "\n\n";
  out << "RESULTS OF GRID SEARCH FOR EXPONENT -- GENERALIZED MODEL\n";
  out << kRule << '\n';
  if (likelihood_objective(s.OBJFNTYPE)) {
    out << fortran_format(
               "(t1,'Exponent',t11,'Bmsy/K',t21,'Error',t30,'B1/K',t42,'MSY',t52,'Fmsy',"
               "t66,'q1',t80,a3,t94,'AIC_c',t104,'Best')",
               name)
        << '\n';
    // The 18 dashes span the exponent and Bmsy/K columns; the rest spans the fit columns.
    out << std::string(18, '-') << "  " << std::string(100, '-') << '\n';
  } else {
    out << fortran_format(
               "(t1,'Exponent',t11,'Bmsy/K',t21,'Error',t30,'B1/K',t42,'MSY',t52,'Fmsy',"
               "t66,'q1',t80,a3,t90,'Rel. diff.',t104,'Best',t113,'Pr(>F)')",
               name)
        << '\n';
    out << std::string(18, '-') << "  " << std::string(51, '-') << "  " << std::string(47, '-')
        << '\n';
  }
}

void write_grid_logistic_row(std::ostream& out, const FitState& s, const GenDriverState& g) {
  if (likelihood_objective(s.OBJFNTYPE)) {
    // The logistic row uses exponent 2.0 and kLogisticPosition rather than grid values; column 5
    // of FITTAB is q(1).
    out << fortran_format("(f5.2,t10,f6.2,t21,i3,1x,f10.5,3(es12.3),t73,es13.5,t89,es12.3)", 2.0,
                          kLogisticPosition, g.ERRTAB(0), g.FITTAB(0, 2), g.FITTAB(0, 3),
                          g.FITTAB(0, 4), g.FITTAB(0, 5), g.FITTAB(0, 1), g.AICTAB(0));
  } else {
    // Without a likelihood objective, the logistic row is marked as the basis that grid rows'
    // relative differences are measured from.
    out << fortran_format("(f5.2,t10,f6.2,t21,i3,1x,f10.5,3(es12.3),t73,es13.5,t92,'(Basis)')", 2.0,
                          kLogisticPosition, g.ERRTAB(0), g.FITTAB(0, 2), g.FITTAB(0, 3),
                          g.FITTAB(0, 4), g.FITTAB(0, 5), g.FITTAB(0, 1));
  }
  out << "\n\n";
}

// k is the grid row, fL is the logistic objective used for the relative difference, and mark fills
// the Best column.
void write_grid_row(std::ostream& out, const FitState& s, const GenDriverState& g, int k, double fL,
                    char mark, bool with_fprob) {
  const char mark_text[2] = {mark, '\0'};
  const double objfn = g.FITTAB(k, 1);
  if (likelihood_objective(s.OBJFNTYPE)) {
    out << fortran_format("(f5.2,t10,f6.2,t21,i3,1x,f10.5,3(es12.3),t73,es13.5,t89,es12.3,t106,a)",
                          g.PWRVEC(k), g.POSVEC(k), g.ERRTAB(k), g.FITTAB(k, 2), g.FITTAB(k, 3),
                          g.FITTAB(k, 4), g.FITTAB(k, 5), objfn, g.AICTAB(k), mark_text)
        << '\n';
    return;
  }
  // The relative difference is 100*(objfn-fL)/fL with a forced sign; for example, fL=200 and
  // objfn=190 give -5.000%.
  std::string row =
      fortran_format("(f5.2,t10,f6.2,t21,i3,1x,f10.5,3(es12.3),t73,es13.5,t87,sp,f11.3,'%',t106,a)",
                     g.PWRVEC(k), g.POSVEC(k), g.ERRTAB(k), g.FITTAB(k, 2), g.FITTAB(k, 3),
                     g.FITTAB(k, 4), g.FITTAB(k, 5), objfn, 100.0 * (objfn - fL) / fL, mark_text);
  // The probability is a write of its own: the sign mode of the row does
  // not carry over to it.
  if (with_fprob) row += fortran_format("(5x,f8.4)", g.FPROB);
  out << row << '\n';
}

void write_grid_foot(std::ostream& out, const FitState& s, const GenDriverState& g, double fL,
                     double best) {
  out << kRule << '\n';
  // With a likelihood objective the foot only states the parameter counts, NPARME for the logistic
  // row and NPARME+1 for the others.
  if (likelihood_objective(s.OBJFNTYPE)) {
    out << fortran_format(
               "(' * AIC_c for initial logistic fit uses k = ',i0,'. Other values use k = ',i0,"
               "'.')",
               s.NPARME, s.NPARME + 1)
        << '\n';
  } else if (fL <= best) {
    out << " * The logistic (Schaefer) model provides the best fit.\n";
  } else if (s.OBJFNTYPE == ObjFnType::kSSE) {
    out << fortran_format(
               "(' * F-statistic is',1x,f0.4,1x,'with',1x,i0,1x,'and',1x,i0,1x,"
               "'degrees of freedom.')",
               g.FSTAT, g.IDF1, g.IDF2)
        << '\n';
  }
  out << " * The best fitting NON-LOGISTIC model is described in the following report.\n";
}

std::string gen_header_line() {
  return fortran_format(
      "(t1,'exponent',t11,'posn',t23,'B1.K',t36,'MSY',t50,'Fmsy',t61,'q1',t71,'Bmsy',"
      "t81,'B.Bmsy',t93,'F.Fmsy',t109,'Ye',t120,'objfn',t128,'ierr')");
}

std::string gen_row_line(const FitState& s, double posn, const FitOutcome& fit) {
  const double fmsy = fit.est.fmsy, msy = fit.est.msy;
  const double n = fit.est.exponent;
  // Adding 1e-50 to both sides keeps the ratio finite when BMSY or fmsy is zero; 0 over 0 gives 1.
  const double brel = (s.BIOMASS(s.NYR + 1) + 1e-50) / (s.BMSY + 1e-50);
  const double frel = (s.FMORT(0, s.NYR) + 1e-50) / (fmsy + 1e-50);
  // For n=2, gamma = 2^2/1 = 4, so ye = 4*msy*(x - x^2), which at x=0.5 equals msy.
  const double gamma = std::pow(n, n / (n - 1.0)) / (n - 1.0);
  // x is the biomass after the last year as a fraction of K, so Ye is the production curve's yield
  // at that level.
  const double x = s.BIOMASS(s.NYR + 1) / s.K;
  const double ye = gamma * msy * (x - std::pow(x, n));
  return fortran_format("(2x,2(f6.2),8(2x,es10.3),2x,es12.5,3x,i3)", n, posn, fit.est.b1k, msy,
                        fmsy, fit.est.q(1), s.BMSY, brel, frel, ye, fit.objfn, fit.result_code);
}

}  // namespace dorek
