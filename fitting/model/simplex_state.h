// The storage of dorek7's restart-driven fit (the simplex, its objective
// values, the best point and a work vector, and the parameter ranges the
// simplices are drawn over). A plain record that the run owns for its whole
// length, beside the fit state; only the fit driver reads and writes it.
#ifndef DOREK_FITTING_MODEL_SIMPLEX_STATE_H_
#define DOREK_FITTING_MODEL_SIMPLEX_STATE_H_

#include <array>

#include "fitting/control/fit_state.h"
#include "fitting/control/parameter_slots.h"

namespace dorek {

// The storage of the restart-driven fit. It lives for the whole run and
// belongs to the run: the ranges are fixed by the first simplex of the run
// and hold for every later fit (grid fits and bootstrap trials included).
struct SimplexState {
  static constexpr int kRows = 17;  // vertices, NPARM + 1 used
  static constexpr int kCols = 16;  // parameters, NPARM used
  // The simplex handed to AMOEBA, column by column: vertex i (1-based),
  // element j (1-based) at PSIMP[(i - 1) + (j - 1) * kRows].
  std::array<double, kRows * kCols> PSIMP{};
  std::array<double, kRows> YSIMP{};                 // objective at each vertex, 0-based
  std::array<double, kCols> PBEST{};                 // best point of this fit, element j at [j - 1]
  std::array<double, kCols> XVEC{};                  // work vector, element j at [j - 1]
  double B1KRANGE = 0, MSYRANGE = 0, FMSYRANGE = 0;  // max - min of each bound pair
  SeriesArray<double> QRANGE;
  double PHIRANGE = 0;    // PHIMAX - PHIMIN, "GENFIT" only
  bool FIRSTCALL = true;  // the ranges are still to be computed
  // Whether restart 1 of the last fit agreed with restart 0: the next fit
  // (a bootstrap trial after another) then runs its restarts ahead from
  // restart 1 on. Speed only; no result depends on it.
  bool first_restart_agreed = false;

  double& psimp(int vertex, int element) { return PSIMP[(vertex - 1) + (element - 1) * kRows]; }
  double psimp(int vertex, int element) const {
    return PSIMP[(vertex - 1) + (element - 1) * kRows];
  }
  // The range of the parameter of slot k (parameter_slots.h), 1 to NQ + 3:
  // B1KRANGE, MSYRANGE, FMSYRANGE or the QRANGE of its series.
  double& range(int k) {
    switch (k) {
      case kB1KSlot:
        return B1KRANGE;
      case kMSYSlot:
        return MSYRANGE;
      case kFmsySlot:
        return FMSYRANGE;
      default:
        return QRANGE(k - q_slot(0));
    }
  }
};

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_SIMPLEX_STATE_H_
