#include "fitting/model/genfit.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "fitting/control/model_form.h"
#include "fitting/control/position.h"
#include "fitting/model/gen_report.h"
#include "numerics/fdist.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// A line of the logistic failure block: to the console, then the report.
void to_both(GenDriverContext& ctx, const std::string& line) {
  ctx.console.write_line(line);
  ctx.report << line << '\n';
}

// The warning block after a logistic start fit that did not converge or
// that still ends at a bound after its re-fits.
void write_logistic_failure(GenDriverContext& ctx, int ierr, const SeriesArray<double>& q) {
  const FitState& s = ctx.s;
  std::string stars(79, '*');  // a blank and 78 stars
  stars[0] = ' ';
  to_both(ctx, "");
  to_both(ctx, stars);
  to_both(ctx, " WARNING: Logistic fit encountered a problem.");
  to_both(ctx, fortran_format("(' Fitting error code is ',i0,'.')", ierr));
  const std::span<const double> qs(q.at(1), static_cast<size_t>(s.NQ));
  switch (ierr) {
    case 1:
      to_both(ctx, fortran_format("('No convergence in',i4,' restarts.')", s.MAXRESTART));
      break;
    case kNotFiniteCode:
      to_both(ctx, "The objective function or an estimate is not a finite number.");
      break;
    case 10:
      to_both(ctx, "MSY is at minimum bound.");
      break;
    case 11:
      to_both(ctx, "MSY is at maximum bound.");
      break;
    case 20:
    case 21: {
      const bool lower = ierr == 20;
      to_both(ctx, lower ? "Estimate(s) of q are at the minimum bound."
                         : "Estimate(s) of q are at the maximum bound.");
      to_both(ctx, fortran_format("(t4,'Estimates of q follow:   ',10(2x,es10.3))", qs));
      const SeriesArray<double>& bound = lower ? s.QMIN : s.QMAX;
      const std::span<const double> bs(bound.at(1), static_cast<size_t>(s.NQ));
      to_both(ctx, fortran_format(lower ? "(t4,'Values of qmin follow:',10(2x,es10.3))"
                                        : "(t4,'Values of qmax follow:',10(2x,es10.3))",
                                  bs));
      break;
    }
    // Free-format lines of one text item: they begin with a blank.
    case 30:
      ctx.console.write_line(" Fmsy is at minimum bound.");
      ctx.report << " Fmsy is at at minimum bound.\n";
      break;
    case 31:
      to_both(ctx, " Fmsy is at at maximum bound.");
      break;
    case 51:
      to_both(ctx, " B1/K is at at maximum bound.");
      break;
    default:
      ctx.console.write_line(" No specific information available.");
      ctx.report << " No specific information on error is available.\n";
      break;
  }
  to_both(ctx, stars);
}

// The logistic model (n = 2) of the run's data under its conditioning
// (NPARM = NQ + 3), with the searches of `choice`.
FitChoice logistic_choice(const FitState& s, const FitChoice& choice) {
  FitChoice logistic = choice;
  logistic.MODELTYPE = ModelType::kLogistic;
  logistic.MODELSHAPE = ModelShape::kLogistic;
  logistic.MODCONTYPE = model_and_conditioning(ModelShape::kLogistic, s.CONDTYPE);
  logistic.NPARM = s.NQ + 3;
  logistic.exponent = kLogisticExponent;
  return logistic;
}

// `choice` with a quarter of its search trials: the generalized or Fox fit
// after the logistic start fit.
FitChoice quarter_searches(const FitChoice& choice) {
  FitChoice quarter = choice;
  quarter.NSEARCH = choice.NSEARCH / 4;
  return quarter;
}

// Row 1 (or 0) of FITTAB from a fit, with the exponent.
void store_row(GenDriverState& g, int row, int nq, const FitOutcome& fit, double exponent) {
  store_fittab_row(g, row, nq, fit);
  g.FITTAB(row, nq + 5) = exponent;
}

// The fit to the data as read (trial 1).
void genfit_first(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  const bool fox = choice.MODELSHAPE == ModelShape::kFox;
  const bool likelihood = likelihood_objective(s.OBJFNTYPE);

  fit_logistic_start(ctx, choice, fit);
  const FitOutcome logistic = fit;
  const double fL = logistic.objfn;
  const int cL = logistic.result_code;
  store_row(g, 0, s.NQ, logistic, logistic.est.exponent);
  g.ERRTAB(0) = cL;
  // The exponent is among the estimated parameters of "GENFIT" only.
  g.KLOG = fox ? s.NPARME : s.NPARME - 1;
  const double aicL = likelihood ? aicc(fL, g.KLOG, s.NOBS(0, 0)) : 0.0;
  // Both records are filled in a bootstrap too (its fit to the data as
  // read), so that its summary line carries them.
  ctx.engine.store_results(ModelShape::kLogistic, logistic, -1.0, aicL);

  // After a logistic fit that did not converge the bounds stay the user's;
  // narrowed, they are the user's again when this fit ends.
  std::optional<NarrowedBounds> narrowed;
  if (!fit_failed(cL)) narrowed.emplace(ctx, logistic.est.msy, logistic.est.fmsy);

  write_comparison_head(ctx.report, s);
  write_comparison_row(ctx.report, s, 'L', logistic, logistic.est.exponent, kLogisticPosition,
                       aicL);

  if (s.VERBOSE > 0) {
    ctx.console.write_line("");
    ctx.console.write_line(fox ? "Fitting Fox model...." : "Fitting generalized model....");
  }

  // The second fit starts from the logistic estimates, or from the guesses
  // after a logistic fit that failed. A "GENFIT" fit starts at the logistic
  // shape when the range of positions allows it and the logistic fit did
  // not fail, else at the guessed position; a Fox fit runs at its own
  // exponent (choice.exponent).
  if (fit_failed(cL)) {
    fit.est.b1k = s.B1KGUES;
    fit.est.msy = s.MSYGUES;
    fit.est.fmsy = s.FMSYGUES;
    for (int j = 1; j <= s.NQ; ++j) fit.est.q(j) = s.QGUES(j);
  }
  if (!fox) {
    const bool logistic_shape = !fit_failed(cL) && s.POSMIN <= 50 && 50 <= s.POSMAX;
    fit.est.exponent = logistic_shape ? kLogisticExponent : pos2exp(s.POSGUES / 100.0);
  }
  // FIT judges its first Monte Carlo search against the logistic fit; a
  // logistic objective that is not finite is beaten by any, so the search runs.
  fit.objfn = std::isfinite(fL) ? fL : std::numeric_limits<double>::infinity();
  ctx.engine.fit(quarter_searches(choice), fit);

  const double fG = fit.objfn;
  const int cG = fit.result_code;
  store_row(g, 1, s.NQ, fit, fit.est.exponent);
  g.ERRTAB(1) = cG;
  const double aicG = aicc(fG, s.NPARME, s.NOBS(0, 0));

  // The F test of the logistic model against the generalized one.
  if (s.OBJFNTYPE == ObjFnType::kSSE && fL > fG) {
    logistic_f_test(ctx, fL, fG, s.NOBS(0, 0) - s.NQ - 3, "GENFIT");
  } else {
    g.FPROB = 1.0;
  }

  const double phi = fox ? kFoxPosition : exp2pos(fit.est.exponent);

  write_comparison_row(ctx.report, s, fox ? 'F' : 'G', fit, fit.est.exponent, phi, aicG);
  ctx.report << '\n';
  if (!fox && s.OBJFNTYPE == ObjFnType::kSSE) write_f_test_line(ctx.report, g, fL, fG);
  write_bounds_note(ctx.report, s);

  ctx.engine.store_results(choice.MODELSHAPE, fit, g.FPROB, aicG);
}

}  // namespace

void fit_logistic_start(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  const FitChoice logistic = logistic_choice(s, choice);
  // The first fit searches at most in mode 1; the re-fits run with the
  // user's ISEARCH.
  FitChoice first = logistic;
  first.ISEARCH = std::min(logistic.ISEARCH, 1);
  for (int pass = 1;; ++pass) {
    ctx.console.write_line("Fitting logistic model to improve starting guesses....");
    ctx.engine.fit(pass == 1 ? first : logistic, fit);
    const int ierr = fit.result_code;
    if (fit_accepted(ierr)) {
      if (s.VERBOSE > 1) ctx.console.write_line("NOTE: Logistic fit appears successful.");
      return;
    }
    if (pass >= 3 || fit_failed(ierr)) {
      write_logistic_failure(ctx, ierr, fit.est.q);
      return;
    }
    ctx.console.write_line(
        fortran_format("('NOTE: Parameter at bound (code ',i0,').  Attempting re-fit.')", ierr));
    // The logistic parameter vector (NPARM = NQ + 3).
    const std::span<double> x(g.MCVEC.data(), static_cast<size_t>(logistic.NPARM));
    to_parameter_vector(fit.est, s.NQ, x);
    g.NMCTRIAL = pass * pass * 20000;
    ctx.engine.monte(logistic, x, fit.objfn, g.NMCTRIAL);
    from_parameter_vector(x, s.NQ, fit.est);
  }
}

NarrowedBounds::NarrowedBounds(GenDriverContext& ctx, double msy, double fmsy)
    : s_(ctx.s),
      msymin_(ctx.s.MSYMIN),
      msymax_(ctx.s.MSYMAX),
      fmsymin_(ctx.s.FMSYMIN),
      fmsymax_(ctx.s.FMSYMAX) {
  FitState& s = s_;
  const double f = s.MINMAXFACTOR;
  if (std::fabs(f) <= kZeroFactor) return;
  if (f > kSmallestBoundsFactor) {
    // The estimate flags are not consulted: a fixed parameter has both
    // bounds at its value, which the narrowing keeps.
    s.MSYMAX = std::min(s.MSYMAX, msy * f);
    s.MSYMIN = std::max(s.MSYMIN, msy / f);
    s.FMSYMAX = std::min(s.FMSYMAX, fmsy * f);
    s.FMSYMIN = std::max(s.FMSYMIN, fmsy / f);
    ctx.report << fortran_format("(13x,'Number of steps for numerical integration:',6x,i7)",
                                 s.NSTEP)
               << '\n';
    ctx.report << fortran_format("('Bounds factor for generalized fit:',t43,f9.3)", f) << '\n';
    if (s.VERBOSE > 1) {
      ctx.console.write_line("");
      ctx.console.write_line(
          fortran_format("('NOTE: MSY and Fmsy bounds adjusted with bounds factor = ',f0.3)", f));
    }
    return;
  }
  ctx.console.write_line(
      " FATAL: Incorrect factor for setting min and max parameters in generalized fit.");
  fatal_stop(
      ctx.console,
      fortran_format("(t9,'Factor must be zero or at least 3.0.  Value in input file =',f7.2)", f));
}

NarrowedBounds::~NarrowedBounds() {
  s_.MSYMIN = msymin_;
  s_.MSYMAX = msymax_;
  s_.FMSYMIN = fmsymin_;
  s_.FMSYMAX = fmsymax_;
}

void logistic_f_test(GenDriverContext& ctx, double fL, double f, int df2, std::string_view driver) {
  GenDriverState& g = ctx.g;
  g.IDF1 = 1;
  g.IDF2 = df2;
  g.FSTAT = (fL - f) / (f / g.IDF2);
  double complement = 0;
  int ierr2 = 0;
  fprob(g.IDF1, g.IDF2, g.FSTAT, complement, g.FPROB, ierr2, ctx.console);
  if (ierr2 > 0) {
    ctx.console.write_line(" NOTE: Error in F-PROB ROUTINE, called from " + std::string(driver) +
                           ".");
    g.FPROB = 2.0;
  }
}

void refit_start(const GenDriverState& g, int nq, FitEstimates& est) {
  fittab_estimates(g, 1, nq, est);
  est.exponent = g.FITTAB(1, nq + 5);
}

void GENFIT(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit) {
  const FitState& s = ctx.s;
  if (s.trial_counter <= 1) {
    genfit_first(ctx, choice, fit);
    return;
  }
  // A later bootstrap trial: refit the resampled data from the fit to the
  // data as read (its exponent too), with a quarter of the trial's search
  // trials.
  refit_start(ctx.g, s.NQ, fit.est);
  ctx.engine.fit(quarter_searches(choice), fit);
}

}  // namespace dorek
