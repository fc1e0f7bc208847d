// Tail probability of the F distribution and the small-sample Akaike
// criterion, by which the generalized fit is compared with the logistic one.
#ifndef DOREK_NUMERICS_FDIST_H_
#define DOREK_NUMERICS_FDIST_H_

#include "base/console.h"

namespace dorek {

// tail = P(F(df1, df2) > f) and cdf = 1 - tail, df1 and df2 the numerator
// and denominator degrees of freedom: tail = I_x(df2/2, df1/2) with
// x = df2 / (df2 + df1 f). ierr: 0 success; 1 df1 <= 0 or df2 <= 0; 2 f < 0
// (cdf and tail left as they were for 1 and 2); otherwise the code of bratio
// (cdf and tail then 0). Prints nothing unless bratio ends the program.
void fprob(int df1, int df2, double f, double& cdf, double& tail, int& ierr, Console& console);

// AICc = 2 k (k + 1) / (n - k - 1) + (2 nll + 2 k), nll the negative
// log-likelihood, k the number of estimated parameters, n the number of
// observations. n - k - 1 is not tested: 0 gives an infinite correction,
// a negative value a negative one.
double aicc(double nll, int k, int n);

}  // namespace dorek

#endif  // DOREK_NUMERICS_FDIST_H_
