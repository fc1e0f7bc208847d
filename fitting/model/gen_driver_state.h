// The state of dorek7's generalized-model drivers (GENFIT, GENGRID and
// the .gen table): the results of their fits, the F test and the exponent
// grid. A plain record that the run owns for its whole length, beside the
// fit state: the bootstrap trials after the first start from row 1 of
// FITTAB.
#ifndef DOREK_FITTING_MODEL_GEN_DRIVER_STATE_H_
#define DOREK_FITTING_MODEL_GEN_DRIVER_STATE_H_

#include <array>
#include <ostream>

#include "fitting/control/fit_results.h"
#include "fitting/control/fit_state.h"
#include "numerics/fixed_array.h"

namespace dorek {

inline constexpr int kFitTabRows = 20;  // rows 1..20 besides row 0
inline constexpr int kFitTabCols = 17;  // objective, B1/K, MSY, Fmsy, q(1..12), exponent

struct GenDriverState {
  // Results of the fits of one driver call; row r: column 1 the objective,
  // 2 B1/K, 3 MSY, 4 Fmsy, 4+j q(j), NQ+5 the exponent. GENFIT: row 0 the
  // logistic start fit, row 1 the generalized or Fox fit. GENGRID: row 0
  // the logistic fit, row k the fit at grid position k.
  Array2<double, 0, kFitTabRows, 1, kFitTabCols> FITTAB;
  Array1<int, 0, kFitTabRows> ERRTAB;  // result code of each row
  int KLOG = 0;                        // parameters counted in the logistic AICc
  double FSTAT = 0;  // F statistic of the logistic model against the generalized one
  double FPROB = 0;  // its tail probability under the logistic model
  int IDF1 = 0, IDF2 = 0;
  std::array<double, kMaxParms> MCVEC{};  // point of a driver's Monte Carlo search
  int NMCTRIAL = 0;                       // its number of trials

  // The exponent grid (gengrid.h).
  int NPWR = 0;                                 // grid positions
  Array1<int, 1, kMaxGridPositions> IPOSVEC;    // positions in percent
  Array1<double, 1, kMaxGridPositions> POSVEC;  // as Bmsy/K fractions
  Array1<double, 1, kMaxGridPositions> PWRVEC;  // their exponents
  Array1<int, 1, kMaxGridPositions> ORDER;      // evaluation order
  int NGENFITS = 0;                             // entries of ORDER used
  int IPOS = 0;                                 // position being fitted
  int IGEN = 0;                                 // grid fit under way, 0 before
  Array1<double, 0, kFitTabRows> AICTAB;        // AICc of each row ("MLE", "MAP")

  // The .gen table: written to gen_out when a test sets it, else to the
  // run's output, opened on GENFILE by the first row.
  std::ostream* gen_out = nullptr;
  bool gen_started = false;
};

// Row row of FITTAB from a fit: its objective, B1/K, MSY, Fmsy and q; the
// exponent column is left as it is.
inline void store_fittab_row(GenDriverState& g, int row, int nq, const FitOutcome& fit) {
  g.FITTAB(row, 1) = fit.objfn;
  g.FITTAB(row, 2) = fit.est.b1k;
  g.FITTAB(row, 3) = fit.est.msy;
  g.FITTAB(row, 4) = fit.est.fmsy;
  for (int j = 1; j <= nq; ++j) g.FITTAB(row, 4 + j) = fit.est.q(j);
}

// B1/K, MSY, Fmsy and q of row row of FITTAB into est (its exponent is
// left as it is).
inline void fittab_estimates(const GenDriverState& g, int row, int nq, FitEstimates& est) {
  est.b1k = g.FITTAB(row, 2);
  est.msy = g.FITTAB(row, 3);
  est.fmsy = g.FITTAB(row, 4);
  for (int j = 1; j <= nq; ++j) est.q(j) = g.FITTAB(row, 4 + j);
}

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_GEN_DRIVER_STATE_H_
