// The bounds and counts that a .d7inp file needs and a version-5 file does
// not hold, derived from the guesses read.
#ifndef DOREK_CONVERTER_DERIVED_H_
#define DOREK_CONVERTER_DERIVED_H_

#include "converter/converter_state.h"

namespace dorek {

// Sets B1KMIN, B1KMAX, NRNEED0 (replacing the value read), FMSYGUES,
// FMSYMIN, FMSYMAX and QMIN, QMAX of series 1 to NQ from B1KGUES,
// MSYGUES, KGUES, NQ, QTYPE and QGUES. Nothing is checked: a K guess of
// zero or below gives a non-finite or negative Fmsy guess, which the
// fitting program refuses when it reads the file.
void derive_values(ConverterState& st);

}  // namespace dorek

#endif  // DOREK_CONVERTER_DERIVED_H_
