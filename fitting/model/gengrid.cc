#include "fitting/model/gengrid.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "fitting/control/model_form.h"
#include "fitting/control/position.h"
#include "fitting/model/gen_report.h"
#include "numerics/fdist.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

// How far above the previous grid fit's objective, relative to it, a grid
// fit may end before it is refitted.
double acceptance_limit(ObjFnType t) {
  switch (t) {
    case ObjFnType::kSSE:
      return 4.0;
    case ObjFnType::kLAV:
      return 1.8;
    default:
      return 1.4;
  }
}

// The check lines of the grid (VERBOSE > 3), free format.
void write_grid_check(const GenDriverState& g, const GridLayout& lay, Console& console) {
  std::vector<double> pwr, pos, powers;
  std::vector<int> ipos, order_all, order;
  for (int k = 1; k <= g.NPWR; ++k) {
    pwr.push_back(g.PWRVEC(k));
    pos.push_back(g.POSVEC(k));
    ipos.push_back(g.IPOSVEC(k));
    order_all.push_back(g.ORDER(k));
  }
  for (int j = 1; j <= g.NGENFITS; ++j) {
    order.push_back(g.ORDER(j));
    powers.push_back(g.PWRVEC(g.ORDER(j)));
  }
  console.write_line(fortran_format("(a,i0)", " At GENGRID line 82, NPWR=", g.NPWR));
  console.write_line(fortran_format("(a,i0)", " NGENFITS=", g.NGENFITS));
  console.write_line(fortran_format("(a,20(:,1x,f0.6))", " PWRVEC=", pwr));
  console.write_line(fortran_format("(a,20(:,1x,f0.6))", " POSVEC=", pos));
  console.write_line(fortran_format("(a,20(:,1x,i0))", " ORDER=", order_all));
  console.write_line(fortran_format("(a,i0)", " IFIRST0 =  ", lay.IFIRST0));
  console.write_line(fortran_format("(a,i0)", " IFIRST1 =  ", lay.IFIRST1));
  console.write_line(fortran_format("(a,i0)", " I50     =  ", lay.I50));
  console.write_line(fortran_format("(a,i0)", " NGENFITS = ", g.NGENFITS));
  console.write_line(fortran_format("(a,20(:,1x,i0))", " Positions are:       ", ipos));
  console.write_line(fortran_format("(a,20(:,1x,i0))", " Order of evaluation: ", order));
  console.write_line(fortran_format("(' Powers to evaluate: ',(10f5.2))", powers));
}

}  // namespace

GridLayout make_grid(GenDriverState& g, const FitState& s, Console& console) {
  g.NPWR = 0;
  for (int p = s.POSMIN; p <= s.POSMAX && g.NPWR < kMaxGridPositions; p += s.POSSTEP) {
    ++g.NPWR;
    g.IPOSVEC(g.NPWR) = p;
    if (s.POSSTEP < 1) break;  // the input checks allow no such step
  }
  for (int k = 1; k <= g.NPWR; ++k) {
    g.POSVEC(k) = g.IPOSVEC(k) / 100.0;
    g.PWRVEC(k) = pos2exp(g.POSVEC(k));
  }

  GridLayout lay;
  const bool all_low = g.IPOSVEC(g.NPWR) <= 50;  // the positions increase
  const bool all_high = g.IPOSVEC(1) >= 50;
  g.NGENFITS = 0;
  if (all_low) {
    lay.layout = 1;
    for (int k = g.NPWR; k >= 1; --k) g.ORDER(++g.NGENFITS) = k;
    if (s.VERBOSE > 2) console.write_line(" NOTE: In SUBROUTINE GENGRID, all powers <= 2.0.");
  } else if (all_high) {
    lay.layout = 2;
    for (int k = 1; k <= g.NPWR; ++k) g.ORDER(++g.NGENFITS) = k;
    if (s.VERBOSE > 2) console.write_line(" NOTE: In SUBROUTINE GENGRID, all powers >= 2.0.");
  } else {
    lay.layout = 3;
    for (int k = 1; k <= g.NPWR; ++k) {
      if (g.IPOSVEC(k) < 50) lay.IFIRST0 = k;
      if (g.IPOSVEC(k) == 50) lay.I50 = k;
      if (g.IPOSVEC(k) > 50 && lay.IFIRST1 == 0) lay.IFIRST1 = k;
    }
    // Outwards from the logistic position: down from just below 50, then
    // up from just above it.
    for (int k = lay.IFIRST0; k >= 1; --k) g.ORDER(++g.NGENFITS) = k;
    for (int k = lay.IFIRST1; k <= g.NPWR; ++k) g.ORDER(++g.NGENFITS) = k;
    if (s.VERBOSE > 2)
      console.write_line(" NOTE: In SUBROUTINE GENGRID, powers are both > and < 2.");
  }
  for (int k = g.NGENFITS + 1; k <= kMaxGridPositions; ++k) g.ORDER(k) = 0;
  if (s.VERBOSE > 3) write_grid_check(g, lay, console);
  return lay;
}

void write_gen_record(GenDriverContext& ctx, const FitOutcome& fit) {
  GenDriverState& g = ctx.g;
  const FitState& s = ctx.s;
  if (!g.gen_started) {
    if (g.gen_out == nullptr) {
      assert(ctx.gen_file != nullptr);
      ctx.gen_file->open(std::string(ctx.genfile), ctx.console);
      g.gen_out = ctx.gen_file;
    }
    *g.gen_out << gen_header_line() << '\n';
    g.gen_started = true;
  }
  // The logistic fit, standing for the position 50, shows 0.50.
  const double posn =
      std::fabs(fit.est.exponent - kLogisticExponent) < 1e-6 ? kLogisticPosition : g.POSVEC(g.IPOS);
  *g.gen_out << gen_row_line(s, posn, fit) << '\n';
  if (g.IGEN == g.NGENFITS) {
    if (g.gen_out == ctx.gen_file)
      ctx.gen_file->finish();
    else
      g.gen_out->flush();
  }
}

namespace {

// The logistic start fit as row 0 of the grid's tables (FITTAB, ERRTAB,
// AICTAB) and the logistic summary record; in layout 3 with a position
// equal to 50 also as that position's row, and the first row of the .gen
// table.
void fit_logistic_row(GenDriverContext& ctx, const FitChoice& choice, const GridLayout& lay,
                      FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  const bool likelihood = likelihood_objective(s.OBJFNTYPE);
  const int nobs = s.NOBS(0, 0);
  fit_logistic_start(ctx, choice, fit);
  store_fittab_row(g, 0, s.NQ, fit);
  g.AICTAB(0) = likelihood ? aicc(fit.objfn, s.NPARME, nobs) : 0.0;
  g.ERRTAB(0) = fit.result_code;
  // The logistic record of the summary describes this fit (with the AICc
  // for "MLE" and "MAP", as in a "GENFIT" run); the fit state still holds
  // its trajectory.
  ctx.engine.store_results(ModelShape::kLogistic, fit, -1.0, g.AICTAB(0));

  if (lay.I50 != 0) {
    // The logistic fit stands for the grid point 50 and opens the table.
    store_fittab_row(g, lay.I50, s.NQ, fit);
    g.ERRTAB(lay.I50) = fit.result_code;
    g.AICTAB(lay.I50) = likelihood ? aicc(fit.objfn, s.NPARME + 1, nobs) : g.AICTAB(0);
    write_gen_record(ctx, fit);
  }
}

// The fit of the grid fit `grid` (at its position's exponent) from fit.est,
// judged against fref, the objective of the grid fit before it (of the
// logistic fit for the first): a fit more than the objective's limit above
// fref (relative), or with a code that is not accepted, is fitted again
// from a Monte Carlo search around the logistic estimates, at most twice;
// the second refit is taken as it ends.
void fit_grid_position(GenDriverContext& ctx, const FitChoice& grid, double fref, FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  const double limit = acceptance_limit(s.OBJFNTYPE);
  const std::span<double> mcvec(g.MCVEC.data(), static_cast<size_t>(grid.NPARM));
  fit.objfn = fref;
  ctx.engine.fit(grid, fit);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const double rel = (fit.objfn - fref) / fref;
    if (rel < limit && fit_accepted(fit.result_code)) break;
    // A search cannot make an objective that is no finite number finite.
    if (fit.result_code == kNotFiniteCode) break;
    ctx.console.write_line(
        fortran_format("('Possible fitting problem (code: ',i2,').  Refitting this exponent...')",
                       fit.result_code));
    g.MCVEC[0] = g.FITTAB(0, 2);
    g.MCVEC[1] = g.FITTAB(0, 3);
    g.MCVEC[2] = g.FITTAB(0, 4);
    for (int j = 1; j <= s.NQ; ++j) g.MCVEC[2 + j] = g.FITTAB(0, 4 + j);
    g.NMCTRIAL = std::max(attempt * 8000, grid.NSEARCH / 2);
    // The search has to beat the rejected fit.
    ctx.engine.monte(grid, mcvec, fit.objfn, g.NMCTRIAL);
    from_parameter_vector(mcvec.first(static_cast<size_t>(s.NQ + 3)), s.NQ, fit.est);
    ctx.engine.fit(grid, fit);
  }
}

// The best grid fit, row ibest of FITTAB at its position's exponent, as
// the grid's outcome: result code 40 when the best position is an end of
// a grid of more than two (no true minimum), 2 when that fit was not
// finite (it stays a failure), else 0. fit.objfn stays the last grid
// fit's.
void take_best_grid_fit(const GenDriverState& g, int nq, int ibest, FitOutcome& fit) {
  fit.result_code = g.NPWR > 2 && (ibest == 1 || ibest == g.NPWR) ? 40 : 0;
  if (g.ERRTAB(ibest) == kNotFiniteCode) fit.result_code = kNotFiniteCode;
  fittab_estimates(g, ibest, nq, fit.est);
  fit.est.exponent = g.PWRVEC(ibest);
}

// FPROB of the logistic model against the best grid fit (objective best;
// fL the logistic fit's). "SSE": the F test (logistic_f_test) with df2 =
// NOBS - NPARME when the best fit is no worse, else (or when either is not
// a number) -1. The other objectives: 0.
void grid_f_test(GenDriverContext& ctx, double fL, double best) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  g.FPROB = 0.0;
  if (s.OBJFNTYPE != ObjFnType::kSSE) return;
  // Written so that an objective that is not a number makes no test.
  if (!(best <= fL)) {
    g.FPROB = -1.0;
    return;
  }
  logistic_f_test(ctx, fL, best, s.NOBS(0, 0) - s.NPARME, "GENGRID");
}

// The rows of the grid table, by position, and its foot. The best row
// (ibest) is marked "*" for "MLE" and "MAP", and for "SSE" and "LAV" when
// it beats the logistic fit; the "SSE" best row then ends in FPROB.
void write_grid_table(GenDriverContext& ctx, int ibest, double fL, double best) {
  const FitState& s = ctx.s;
  const GenDriverState& g = ctx.g;
  const bool star = likelihood_objective(s.OBJFNTYPE) || best < fL;
  for (int k = 1; k <= g.NPWR; ++k) {
    const char mark = k == ibest && star ? '*' : '-';
    const bool with_fprob = s.OBJFNTYPE == ObjFnType::kSSE && mark == '*';
    write_grid_row(ctx.report, s, g, k, fL, mark, with_fprob);
  }
  write_grid_foot(ctx.report, s, g, fL, best);
}

}  // namespace

void GENGRID(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  Console& console = ctx.console;

  const GridLayout lay = make_grid(g, s, console);
  g.IGEN = 0;
  fit_logistic_row(ctx, choice, lay, fit);

  // Narrowed around the logistic estimates until the grid ends.
  const NarrowedBounds narrowed(ctx, fit.est.msy, fit.est.fmsy);
  const double fL = fit.objfn;
  double fref = fit.objfn;

  write_grid_head(ctx.report, s);
  write_grid_logistic_row(ctx.report, s, g);

  // The grid's fits search a mode lower, each at its position's exponent.
  FitChoice grid = choice;
  grid.ISEARCH = std::max(choice.ISEARCH - 1, 0);

  int ibest = 0;
  double best = 1e300;
  for (g.IGEN = 1; g.IGEN <= g.NGENFITS; ++g.IGEN) {
    g.IPOS = g.ORDER(g.IGEN);
    grid.exponent = g.PWRVEC(g.IPOS);
    if (s.VERBOSE > 0) {
      console.write_line("");
      console.write_line(
          fortran_format("('Fitting generalized model with exponent = ',f0.3,1x,'(Bmsy/K =',"
                         "f6.3,')....')",
                         grid.exponent, g.POSVEC(g.IPOS)));
    }
    if (g.IPOS == lay.IFIRST0 || g.IPOS == lay.IFIRST1) {
      // The first fit on each side of 50 starts from the logistic fit.
      console.write_line("NOTE: Initializing with logistic estimates....");
      fittab_estimates(g, 0, s.NQ, fit.est);
    }
    fit_grid_position(ctx, grid, fref, fit);
    store_fittab_row(g, g.IPOS, s.NQ, fit);
    g.ERRTAB(g.IPOS) = fit.result_code;
    fref = fit.objfn;
    // The exponent counts as an estimated parameter.
    if (likelihood_objective(s.OBJFNTYPE))
      g.AICTAB(g.IPOS) = aicc(fit.objfn, s.NPARME + 1, s.NOBS(0, 0));
    // Ties keep the position fitted first. A first objective that is not
    // below 1e300 (not a number) is taken so that a best position exists,
    // and gives way to the first finite one.
    if (fit.objfn < best || ibest == 0 || (!std::isfinite(best) && std::isfinite(fit.objfn))) {
      ibest = g.IPOS;
      best = fit.objfn;
    }
    write_gen_record(ctx, fit);
  }
  g.IGEN = g.NGENFITS;
  assert(ibest != 0);  // a grid has two positions or more, one of them fitted

  take_best_grid_fit(g, s.NQ, ibest, fit);
  grid_f_test(ctx, fL, best);
  write_grid_table(ctx, ibest, fL, best);

  if (ibest != g.ORDER(g.NGENFITS)) {
    // The fit state describes the last grid fit: fit the best one again,
    // from its estimates, judged against the last grid fit. A clean refit
    // keeps the best fit's code.
    const int code = fit.result_code;
    grid.exponent = g.PWRVEC(ibest);
    if (s.VERBOSE > 0) {
      console.write_line("");
      console.write_line(fortran_format("('Re-fitting with exponent:',f6.3)", grid.exponent));
    }
    ctx.engine.fit(grid, fit);
    if (fit.result_code == 0) fit.result_code = code;
  }

  ctx.engine.store_results(ModelShape::kGeneralized, fit, g.FPROB, g.AICTAB(ibest));
}

}  // namespace dorek
