// Bootstrap confidence limits of one estimated quantity.
#ifndef DOREK_NUMERICS_BOOTSTRAP_LIMITS_H_
#define DOREK_NUMERICS_BOOTSTRAP_LIMITS_H_

#include <span>
#include <string_view>

#include "base/console.h"

namespace dorek {

// Summarises xra[0..n-1]: xra[0] is the point estimate (the fit to the
// data as read), xra[1..n-1] the n - 1 bootstrap trial values; xra is not
// changed. n is at least 3 (a bootstrap has at least 3 trials).
//
// The limits are read from the sorted trial values xs(1..n-1) (1-based
// positions): the value at a probability P is xs(k) with
// k = nint(P (n - 1)), halves away from zero, clamped to 1..n-1.
// method "PC" takes the nominal probabilities; "BC" (the default, and the
// meaning of any other text) the bias-corrected ones Phi(2 z0 +- z_q), with
// z0 the normal quantile of the fraction of sorted trials up to the one
// nearest the estimate. The method is compared as 2-character text: a
// longer text counts by its first two characters, a shorter one is
// blank-padded.
//
// out (0-based index: statistic):
//   0  the estimate
//   1  bias: mean of the trials - estimate
//   2  relative bias in percent: 100 out[1] / (estimate + 1e-50)
//   3, 4  the 80 % limits: values at the probabilities of 0.1 and 0.9
//   5, 6  the limits at level %: values at alpha and 1 - alpha,
//         alpha = (100 - level) / 200
//   7  inter-quartile range: value at 0.75 - value at 0.25
//   8  relative inter-quartile range: out[7] / (estimate + 1e-50)
//   9  standard deviation of the trials (divisor n - 2; not a number for
//      n = 2)
//  10  value at 0.841 - value at 0.159 (about two standard deviations)
//
// n below 2 leaves no trial to sort: the sort's error message is written
// and the program ends (dorek::ProgramStop).
void bc_limits(Console& console, std::span<const double> xra, std::span<double, 11> out, int n,
               int level, std::string_view method = "BC");

}  // namespace dorek

#endif  // DOREK_NUMERICS_BOOTSTRAP_LIMITS_H_
