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

bool likelihood_objective(ObjFnType t) { return t == ObjFnType::kMLE || t == ObjFnType::kMAP; }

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
      std::fabs(fit.est.exponent - kLogisticExponent) < 1e-6 ? 0.5 : g.POSVEC(g.IPOS);
  *g.gen_out << gen_row_line(s, posn, fit) << '\n';
  if (g.IGEN == g.NGENFITS) {
    if (g.gen_out == ctx.gen_file)
      ctx.gen_file->finish();
    else
      g.gen_out->flush();
  }
}

void GENGRID(GenDriverContext& ctx, const FitChoice& choice, FitOutcome& fit) {
  const FitState& s = ctx.s;
  GenDriverState& g = ctx.g;
  Console& console = ctx.console;
  const bool likelihood = likelihood_objective(s.OBJFNTYPE);
  const int nobs = s.NOBS(0, 0);

  const GridLayout lay = make_grid(g, s, console);
  g.IGEN = 0;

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
  const double limit = acceptance_limit(s.OBJFNTYPE);
  const std::span<double> mcvec(g.MCVEC.data(), static_cast<size_t>(grid.NPARM));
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
    fit.objfn = fref;
    ctx.engine.fit(grid, fit);
    for (int attempt = 1; attempt <= 2; ++attempt) {
      const double rel = (fit.objfn - fref) / fref;
      if (rel < limit && fit_accepted(fit.result_code)) break;
      // A search cannot make an objective that is no finite number finite.
      if (fit.result_code == kNotFiniteCode) break;
      console.write_line(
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
    store_fittab_row(g, g.IPOS, s.NQ, fit);
    g.ERRTAB(g.IPOS) = fit.result_code;
    fref = fit.objfn;
    // The exponent counts as an estimated parameter.
    if (likelihood) g.AICTAB(g.IPOS) = aicc(fit.objfn, s.NPARME + 1, nobs);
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

  for (int k = 1; k <= g.NPWR; ++k) {
    char mark = '-';
    bool with_fprob = false;
    if (k == ibest) {
      // A best exponent at an end of the grid is no true minimum.
      fit.result_code = g.NPWR > 2 && (ibest == 1 || ibest == g.NPWR) ? 40 : 0;
      // A best fit that is not finite stays a failure.
      if (g.ERRTAB(ibest) == kNotFiniteCode) fit.result_code = kNotFiniteCode;
      fittab_estimates(g, ibest, s.NQ, fit.est);
      fit.est.exponent = g.PWRVEC(ibest);
      g.FPROB = 0.0;
      if (s.OBJFNTYPE == ObjFnType::kSSE) {
        if (best <= fL) {
          g.IDF1 = 1;
          g.IDF2 = nobs - s.NPARME;
          g.FSTAT = (fL - best) / (best / g.IDF2);
          double complement = 0;
          int ierr2 = 0;
          fprob(g.IDF1, g.IDF2, g.FSTAT, complement, g.FPROB, ierr2, console);
          if (ierr2 > 0) {
            console.write_line(" NOTE: Error in F-PROB ROUTINE, called from GENGRID.");
            g.FPROB = 2.0;
          }
        } else {
          g.FPROB = -1.0;
        }
      }
      mark = likelihood || best < fL ? '*' : '-';
      with_fprob = s.OBJFNTYPE == ObjFnType::kSSE && mark == '*';
    }
    write_grid_row(ctx.report, s, g, k, fL, mark, with_fprob);
  }
  write_grid_foot(ctx.report, s, g, fL, best);

  if (ibest != g.ORDER(g.NGENFITS)) {
    // The fit state describes the last grid fit: fit the best one again.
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
