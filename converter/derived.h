// The bounds and counts that a .d7inp file needs and a version-5 file does
// not hold, derived from the guesses read.
#ifndef DOREK_CONVERTER_DERIVED_H_
#define DOREK_CONVERTER_DERIVED_H_

#include "base/console.h"
#include "converter/converter_state.h"

namespace dorek {

// Sets B1KMIN, B1KMAX, NRNEED0 (replacing the value read), FMSYGUES,
// FMSYMIN, FMSYMAX and QMIN, QMAX of series 1 to NQ from B1KGUES,
// MSYGUES, KGUES, NQ, QTYPE and QGUES. Nothing is checked: a K guess of
// zero or below gives a non-finite or negative Fmsy guess
// (refuse_k_guess_without_fmsy).
void derive_values(ConverterState& st);

// After derive_values: stops the run before anything is written when the
// K guess gives the converted file no Fmsy guess that the fitting program
// can read, naming the line of the guess: a K guess of 0 or below (2 MSY/K
// infinite, not a number or negative, which the file would hold as
// "Infinity" or asterisks), or one so small that 2 MSY/K or its bounds are
// infinite. "FATAL input error: the K guess 0 on line 16 of input file is
// not above 0; the Fmsy guess of the converted file, 2 MSY/K, needs a K
// guess above 0."
void refuse_k_guess_without_fmsy(const ConverterState& st, Console& console);

// After derive_values: a warning for each guess of the version-5 file
// that lies outside the file's own bounds of it (MSY, and K, of which
// B1/K and q have none), naming its line, the guess and the bounds, with
// a note of what the converted file makes of it. A K guess outside its
// bounds is most often another value written in its place (an Fmsy of
// 0.25): the Fmsy guess derived from it is far from any real one. A bound
// of 0 is none, and so is an MSY guess of 0 (dorek7 makes them: a guess
// from the data, a bound from the guess). The file is still converted as
// it stands.
void warn_of_guesses_outside_their_bounds(const ConverterState& st, Console& console);

}  // namespace dorek

#endif  // DOREK_CONVERTER_DERIVED_H_
