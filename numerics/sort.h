// In-place quicksort of doubles, optionally carrying a companion array
// through the same interchanges.
#ifndef DOREK_NUMERICS_SORT_H_
#define DOREK_NUMERICS_SORT_H_

#include <span>

#include "base/console.h"

namespace dorek {

// Sorts x[0..n-1] by the sort control k:
//    2  increasing, making the same interchanges in y[0..n-1]
//    1  increasing; y is not touched (it may be empty)
//   -1  decreasing; y is not touched
//   -2  decreasing, making the same interchanges in y
// The sort is not stable: with |k| = 2, y entries whose x values are equal
// may change their relative order. The interchanges are exactly those of
// the SLATEC quicksort (pivot at the fraction 0.4140625 of each segment),
// so equal keys always end up with the same companions.
// n below 1, or k not one of 2, 1, -1, -2 (n is tested first), writes the
// error message to the console and ends the program (dorek::ProgramStop).
// x (and y when |k| = 2) must hold at least n values.
void SSORT(Console& console, std::span<double> x, std::span<double> y, int n, int k);

}  // namespace dorek

#endif  // DOREK_NUMERICS_SORT_H_
