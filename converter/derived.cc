#include "converter/derived.h"

#include <algorithm>

namespace dorek {

void derive_values(ConverterState& st) {
  // B1/K: a tenth of the guess, at least 0.05; up to eight times the guess,
  // at most 3. A bound that does not lie beyond the guess is moved to half
  // or twice the guess.
  st.B1KMIN = std::max(0.05, st.B1KGUES / 10.0);
  if (st.B1KMIN >= st.B1KGUES) st.B1KMIN = 0.5 * st.B1KGUES;
  st.B1KMAX = std::min(3.0, 8.0 * st.B1KGUES);
  if (st.B1KGUES >= st.B1KMAX) st.B1KMAX = 2.0 * st.B1KGUES;

  st.NRNEED0 = std::max(8, 2 * st.NQ);

  // Fmsy of the logistic model with the MSY and K guesses: 2 MSY / K.
  st.FMSYGUES = 2.0 * st.MSYGUES / st.KGUES;
  st.FMSYMIN = st.FMSYGUES / 20.0;
  st.FMSYMAX = std::min(1.5, 10.0 * st.FMSYGUES);
  if (st.FMSYGUES >= st.FMSYMAX) st.FMSYMAX = 2.0 * st.FMSYGUES;

  // Biomass series have q fixed near 1; the others get bounds from their
  // guess, the upper one the tighter the smaller the guess.
  for (int i = 1; i <= st.NQ; ++i) {
    const std::string& type = st.QTYPE(i);
    if (type == "B0" || type == "B1" || type == "B2") {
      st.QMIN(i) = 0.8;
      st.QMAX(i) = 1.2;
      continue;
    }
    const double q = st.QGUES(i);
    st.QMIN(i) = q / 60.0;
    if (q >= 0.5)
      st.QMAX(i) = 6.0 * q;
    else if (q > 0.1)
      st.QMAX(i) = 1.2;
    else
      st.QMAX(i) = std::min(0.8, 100.0 * q);
  }
}

}  // namespace dorek
