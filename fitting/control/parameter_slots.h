// The parameters of a fit by slot, one row each. The slot k of a
// parameter is that of its estimate flag EFLAG(k): 1 B1/K, 2 MSY, 3 Fmsy,
// 3 + i the q of series i, NQ + 4 the Bmsy/K position ("GENFIT",
// "GENGRID"). Slots 1 to NQ + 3 are also the elements 0 to NQ + 2 of the
// parameter vector; its element NQ + 3 ("GENFIT") is the exponent that the
// position's slot estimates.
//
// The fit state keeps each field under its own name (B1KGUES, MSYMIN,
// PRIOR_Q(i), ...); parameter_row gives the fields of one slot together,
// so that a rule that holds for every parameter is one loop over the
// slots, and the fields of a parameter are named here and nowhere else.
#ifndef DOREK_FITTING_CONTROL_PARAMETER_SLOTS_H_
#define DOREK_FITTING_CONTROL_PARAMETER_SLOTS_H_

#include <string>
#include <type_traits>

#include "fitting/control/fit_state.h"

namespace dorek {

inline constexpr int kB1KSlot = 1;
inline constexpr int kMSYSlot = 2;
inline constexpr int kFmsySlot = 3;
inline constexpr int q_slot(int series) { return 3 + series; }
inline constexpr int position_slot(int nq) { return nq + 4; }

// The fields of one parameter in a fit state State (FitState, or const
// FitState for read-only fields): its starting guess, second guess,
// bounds, prior, estimate flag and the input line that gave them
// (LINES(k)). The position's are those of Bmsy/K as a fraction (PHIGUES,
// PHIGUES2, PHIMIN, PHIMAX), on which its prior is stated; the exponent
// that it estimates has bounds of its own (PWRMIN, PWRMAX).
template <class State>
struct ParameterRow {
  template <class T>
  using Field = std::conditional_t<std::is_const_v<State>, const T, T>;
  Field<double>& guess;
  Field<double>& second_guess;
  Field<double>& lower;
  Field<double>& upper;
  Field<PriorSpec>& prior;
  Field<int>& flag;
  Field<int>& line;
  const char* name;  // as the messages name it: "B1/K", "MSY", "Fmsy", "q", "Bmsy/K"
  int series;        // the series of a q; 0 for the others
};

// The row of the q of series i, slot q_slot(i).
template <class State>
ParameterRow<State> q_row(State& s, int i) {
  const int k = q_slot(i);
  return {s.QGUES(i), s.QGUES2(i), s.QMIN(i), s.QMAX(i), s.PRIOR_Q(i),
          s.EFLAG(k), s.LINES(k),  "q",       i};
}

// The row of the position, slot position_slot(NQ).
template <class State>
ParameterRow<State> position_row(State& s) {
  const int k = position_slot(s.NQ);
  return {s.PHIGUES,  s.PHIGUES2, s.PHIMIN, s.PHIMAX, s.PRIOR_POS,
          s.EFLAG(k), s.LINES(k), "Bmsy/K", 0};
}

// The row of slot k, 1 to NQ + 4.
template <class State>
ParameterRow<State> parameter_row(State& s, int k) {
  switch (k) {
    case kB1KSlot:
      return {s.B1KGUES,  s.B1KGUES2, s.B1KMIN, s.B1KMAX, s.PRIOR_B1K,
              s.EFLAG(k), s.LINES(k), "B1/K",   0};
    case kMSYSlot:
      return {s.MSYGUES,  s.MSYGUES2, s.MSYMIN, s.MSYMAX, s.PRIOR_MSY,
              s.EFLAG(k), s.LINES(k), "MSY",    0};
    case kFmsySlot:
      return {s.FMSYGUES, s.FMSYGUES2, s.FMSYMIN, s.FMSYMAX, s.PRIOR_FMSY,
              s.EFLAG(k), s.LINES(k),  "Fmsy",    0};
    default:
      break;
  }
  return k == position_slot(s.NQ) ? position_row(s) : q_row(s, k - 3);
}

// Calls f(k, row) for each slot k of the parameter vector, 1 to NQ + 3, in
// order: B1/K, MSY, Fmsy, then the q of each series. Inlined, with the
// rows of the first three found as the code is compiled, so that a loop in
// the objective costs no more than naming each parameter.
template <class State, class F>
[[gnu::always_inline]] inline void for_each_vector_slot(State& s, F&& f) {
  f(kB1KSlot, parameter_row(s, kB1KSlot));
  f(kMSYSlot, parameter_row(s, kMSYSlot));
  f(kFmsySlot, parameter_row(s, kFmsySlot));
  for (int i = 1; i <= s.NQ; ++i) f(q_slot(i), q_row(s, i));
}

// The parameter of slot k as the messages name it: "B1/K", "MSY", "Fmsy",
// "q(2)", "Bmsy/K".
std::string parameter_name(const FitState& s, int k);

}  // namespace dorek

#endif  // DOREK_FITTING_CONTROL_PARAMETER_SLOTS_H_
