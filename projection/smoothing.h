// Smoothing of the confidence limits in a table of bootstrap statistics.
#ifndef DOREK_PROJECTION_SMOOTHING_H_
#define DOREK_PROJECTION_SMOOTHING_H_

#include "projection/projection_state.h"

namespace dorek {

// Smooths the limits of data-year columns 3..ny-1 in place, the 80 %
// limits (rows 4, 5) and the 50 % limits (rows 6, 7) separately. With
// the ratios ML(j) = lower(j)/estimate(j) and MU(j) = upper(j)/estimate(j)
// of columns 1..ny (both 0 where |estimate| < 2^-52), taken before any
// change:
//   a = (ML(j-1) + ML(j-2)) 0.5;  ML(j) < 0.5 a  -> lower(j) = a estimate(j)
//   a = (MU(j-1) + MU(j-2)) 0.5;  MU(j) > 1.5 a  -> upper(j) = a estimate(j)
// only where |estimate(j)| > 2^-52. Replacements never feed back into the
// ratios, the tests are strict (a NaN replaces nothing), and columns 1, 2,
// ny and later (the projection years), the estimate, the biases and the
// interquartile rows 8 and 9 are never changed.
void smooth_ci_table(StatTable& SMDATA, int ny);

}  // namespace dorek

#endif  // DOREK_PROJECTION_SMOOTHING_H_
