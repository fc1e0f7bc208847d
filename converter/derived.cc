#include "converter/derived.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "base/text.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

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

void refuse_k_guess_without_fmsy(const ConverterState& st, Console& console) {
  const bool positive = st.KGUES > 0;
  if (positive && std::isfinite(st.FMSYGUES) && std::isfinite(st.FMSYMIN) &&
      std::isfinite(st.FMSYMAX))
    return;
  fatal_stop(console,
             fortran_format("('FATAL input error: the K guess ',a,' on line ',i0,' of input file ',"
                            "a,'; the Fmsy guess of the converted file, 2 MSY/K, ',a,'.')",
                            free_format_real(st.KGUES), st.KGUES_line,
                            positive ? "is too small" : "is not above 0",
                            positive ? "would be infinite" : "needs a K guess above 0"));
}

namespace {

// The derived values as the converted file writes them.
std::string as_written(double value) { return std::string(trim(fortran_format("(es8.2)", value))); }

// "WARNING: Line 16 of input file: the K guess 0.25 lies outside the K
// bounds 200 to 5000 of line 20." and its note; nothing when the guess lies
// within its bounds. A bound of 0 or below bounds no MSY or K, which lie
// above 0: for MSY it is the default that dorek7 makes from the guess (as
// it reads the converted line), and the K bounds are not carried over.
void warn_of_guess(std::string_view what, double guess, int guess_line, double low, double high,
                   int bounds_line, const std::string& note, Console& console) {
  if (!(low > 0 && guess < low) && !(high > 0 && guess > high)) return;
  console.write_line(fortran_format(
      "('WARNING: Line ',i0,' of input file: the ',a,' guess ',a,' lies outside the ',a,"
      "' bounds ',a,' to ',a,' of line ',i0,'.')",
      guess_line, what, free_format_real(guess), what, free_format_real(low),
      free_format_real(high), bounds_line));
  console.write_line(note);
}

}  // namespace

void warn_of_guesses_outside_their_bounds(const ConverterState& st, Console& console) {
  // An MSY guess of 0 is one that dorek7 takes from the data.
  if (st.MSYGUES != 0)
    warn_of_guess("MSY", st.MSYGUES, st.MSYGUES_line, st.MSYMIN, st.MSYMAX, st.MSYBOUNDS_line,
                  "NOTE:  The converted file keeps the MSY guess and bounds as they are; dorek7 "
                  "refuses a guess outside its bounds.",
                  console);
  warn_of_guess(
      "K", st.KGUES, st.KGUES_line, st.KMIN, st.KMAX, st.KBOUNDS_line,
      "NOTE:  The converted file's Fmsy guess, 2 MSY/K, comes from it: " + as_written(st.FMSYGUES) +
          ", with the bounds " + as_written(st.FMSYMIN) + " to " + as_written(st.FMSYMAX) + ".",
      console);
}

}  // namespace dorek
