// The regularized incomplete beta function ratio I_x(a, b) and its
// complement, by the method of Didonato and Morris (ACM TOMS Algorithm 708,
// double precision): power series, continued fraction, upward recurrence,
// asymptotic expansions for large a and b and for large a and small b, with
// their auxiliary functions. Magnitudes below 1e-200 count as zero
// throughout.
#ifndef DOREK_NUMERICS_BRATIO_H_
#define DOREK_NUMERICS_BRATIO_H_

#include "base/console.h"

namespace dorek {

// w = I_x(a, b) and w1 = 1 - w, for a, b >= 0 and x in [0, 1], with y = 1 - x
// supplied by the caller (so that a y near 0 keeps its precision). Both
// outputs are set to 0 first and stay 0 unless ierr is 0:
//   0 success                    1 a < 0 or b < 0
//   2 a and b both zero          3 x < 0 or x > 1 (or x not a number)
//   4 y < 0 or y > 1 (or y not a number)
//   5 |x + y - 1| above 3 eps, eps = 2^-52
//   6 x and a both zero          7 y and b both zero
// (a or b not a number gives code 1.) Nothing is printed, except when the
// expansion for large a and small b cannot be computed in the branch for
// min(a, b) <= 1: then "Error in BGRAT" goes to the console and the program
// ends (ProgramStop).
void bratio(double a, double b, double x, double y, double& w, double& w1, int& ierr,
            Console& console);

// The pieces of the algorithm, open to the tests. Every function keeps the
// published contract on its arguments; eps is the tolerance handed down.
namespace toms708 {

// The evaluation bratio chooses for (a, b, x, y).
enum class BetaMethod {
  kInvalid,          // ierr not 0
  kXZero,            // x zero: w = 0
  kYZero,            // y zero: w = 1
  kAZero,            // a zero: w = 1
  kBZero,            // b zero: w = 0
  kTinyAB,           // max(a, b) < 0.001 eps: w = b / (a + b)
  kFpser,            // b0 < min(eps, eps a0): power series for tiny b0
  kApser,            // a0 < min(eps, eps b0), b0 x0 <= 1: series for tiny a0
  kBpser,            // power series in x0
  kBpserComplement,  // power series in y0 for the complement
  kBfrac,            // continued fraction (a, b > 1)
  kBupBgrat,         // min <= 1: 20 recurrence steps, then BGRAT
  kBgrat,            // min <= 1, b0 > 15: BGRAT alone
  kBupBpser,         // a, b > 1, b0 < 40, x0 <= 0.7: recurrence, power series
  kBupBupBgrat,      // a, b > 1, b0 < 40, x0 > 0.7, a0 <= 15: two recurrences, BGRAT
  kBupBgratLarge,    // a, b > 1, b0 < 40, x0 > 0.7, a0 > 15: recurrence, BGRAT
  kBasym,            // a, b >= 40 near the mean: asymptotic expansion
};

// Which evaluation bratio uses for these arguments.
BetaMethod bratio_method(double a, double b, double x, double y);

// I_x(a, b) for b < min(eps, eps a), x <= 0.5.
double fpser(double a, double b, double x, double eps);
// I_{1-x}(b, a) for a <= min(eps, eps b), b x <= 1, x <= 0.5.
double apser(double a, double b, double x, double eps);
// I_x(a, b) by its power series, for b <= 1 or b x <= 0.7.
double bpser(double a, double b, double x, double eps);
// I_x(a, b) - I_x(a + n, b), n a positive integer.
double bup(double a, double b, double x, double y, int n, double eps);
// I_x(a, b) by continued fraction, a, b > 1, lambda = (a + b) y - b.
double bfrac(double a, double b, double x, double y, double lambda, double eps);
// x^a y^b / Beta(a, b).
double brcomp(double a, double b, double x, double y);
// exp(mu) x^a y^b / Beta(a, b).
double brcmp1(int mu, double a, double b, double x, double y);
// I_x(a, b) for a, b >= 15, lambda = (a + b) y - b >= 0.
double basym(double a, double b, double lambda, double eps);
// Adds the expansion of I_x(a, b) for a >= 15, b <= 1 to w. ierr 0 on
// success; 1 (w unchanged) when the scale factor or b z is below 1e-200 or
// a partial sum is not positive.
void BGRAT(double a, double b, double x, double y, double& w, double eps, int& ierr);
// Incomplete gamma ratios P(a, x), Q(a, x) for a <= 1, r = e^-x x^a / Gamma(a).
void grat1(double a, double x, double r, double& p, double& q, double eps);

double exparg(int l);                 // exp_arg_limit
double esum(int mu, double x);        // exp(mu + x)
double rexp(double x);                // exp(x) - 1
double alnrel(double a);              // ln(1 + a)
double rlog1(double x);               // x - ln(1 + x)
double erf(double x);                 // error function
double erfc1(int ind, double x);      // erfc(x), times exp(x^2) when ind is not 0
double gam1(double a);                // 1/Gamma(a + 1) - 1, -0.5 <= a <= 1.5
double gamln1(double a);              // ln Gamma(1 + a), -0.2 <= a <= 1.25
double psi(double x);                 // digamma; 0 where it cannot be computed
double betaln(double a0, double b0);  // ln Beta(a0, b0)
double gsumln(double a, double b);    // ln Gamma(a + b), 1 <= a, b <= 2
double bcorr(double a0, double b0);   // del(a0) + del(b0) - del(a0 + b0), a0, b0 >= 8
double algdiv(double a, double b);    // ln(Gamma(b) / Gamma(a + b)), b >= 8
double gamln(double a);               // ln Gamma(a), a > 0

}  // namespace toms708
}  // namespace dorek

#endif  // DOREK_NUMERICS_BRATIO_H_
