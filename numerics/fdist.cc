/*
 * Computes the F distribution's upper tail and its complement through the incomplete beta ratio,
 * and the small-sample corrected Akaike criterion.
 */
#include "numerics/fdist.h"

#include "numerics/bratio.h"

namespace dorek {

void fprob(int df1, int df2, double f, double& cdf, double& tail, int& ierr, Console& console) {
  ierr = 0;
  if (df1 <= 0 || df2 <= 0) {
    ierr = 1;
    return;
  }
  if (f < 0.0) {
    ierr = 2;
    return;
  }
  const double d1 = df1;
  const double d2 = df2;
  // With x = d2 / (d2 + d1 f), bratio's first result is the tail: f = 0 gives x = 1 and tail 1.
  const double x = d2 / (d2 + d1 * f);
  const double y = 1.0 - x;
  const double a = d2 / 2.0;
  const double b = d1 / 2.0;
  bratio(a, b, x, y, tail, cdf, ierr, console);
}

double aicc(double nll, int k, int n) {
  const double dk = k;
  return 2.0 * dk * (dk + 1.0) / (static_cast<double>(n) - dk - 1.0) + (2.0 * nll + 2.0 * dk);
}

}  // namespace dorek
