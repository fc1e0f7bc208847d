/*
 * Computes the incomplete beta ratio I_x(a, b) and its complement 1 - I_x(a, b), together with the
 * gamma, log-gamma, digamma, error-function and exponential helpers its methods call. plan_bratio
 * checks the arguments, sets the results of the special cases, and picks one method, possibly
 * exchanging (a, x) with (b, y) so that x0 <= 0.5 or lambda >= 0. bratio then runs that method's
 * series, recurrence, continued fraction or asymptotic expansion. It swaps the two results back
 * when the arguments were exchanged. bratio_method runs only the planning step.
 */
#include "numerics/bratio.h"

#include <algorithm>
#include <cmath>

#include "numerics/machine_param.h"

namespace dorek {
namespace toms708 {
namespace {

// Every test for an exact zero of the published algorithm is a test for a
// magnitude below this bound.
constexpr double kZero = 1e-200;
// A magnitude below 1e-200 counts as zero, subnormals included; a value that is not a number is
// not zero.
bool is_zero(double v) { return std::fabs(v) < kZero; }

// Coefficients of the series for del(a) = ln Gamma(a) - (a - 0.5) ln a + a
// - 0.5 ln(2 pi), a >= 8 (gamln, algdiv, bcorr).
constexpr double kDel0 = .833333333333333e-01;
constexpr double kDel1 = -.277777777760991e-02;
constexpr double kDel2 = .793650666825390e-03;
constexpr double kDel3 = -.595202931351870e-03;
constexpr double kDel4 = .837308034031215e-03;
constexpr double kDel5 = -.165322962780713e-02;

// Rational approximations shared by erf and erfc1.
constexpr double kErfA[5] = {.771058495001320e-04, -.133733772997339e-02, .323076579225834e-01,
                             .479137145607681e-01, .128379167095513e+00};
constexpr double kErfB[3] = {.301048631703895e-02, .538971687740286e-01, .375795757275549e+00};
constexpr double kErfP[8] = {-1.36864857382717e-07, 5.64195517478974e-01, 7.21175825088309e+00,
                             4.31622272220567e+01,  1.52989285046940e+02, 3.39320816734344e+02,
                             4.51918953711873e+02,  3.00459261020162e+02};
constexpr double kErfQ[8] = {1.00000000000000e+00, 1.27827273196294e+01, 7.70001529352295e+01,
                             2.77585444743988e+02, 6.38980264465631e+02, 9.31354094850610e+02,
                             7.90950925327898e+02, 3.00459260956983e+02};
constexpr double kErfR[5] = {2.10144126479064e+00, 2.62370141675169e+01, 2.13688200555087e+01,
                             4.65807828718470e+00, 2.82094791773523e-01};
constexpr double kErfS[4] = {9.41537750555460e+01, 1.87114811799590e+02, 9.90191814623914e+01,
                             1.80124575948747e+01};
constexpr double kRsqrtPi = .564189583547756e0;  // 1/sqrt(pi)

// Evaluation of I_x(a, b) after the argument checks, the special cases and
// the choice of method: the possibly exchanged arguments a0, b0, x0, y0 and
// what the chosen method needs of them.
struct BetaPlan {
  // Stays kInvalid whenever ierr is nonzero, including ierr 6 and 7.
  BetaMethod method = BetaMethod::kInvalid;
  bool swapped = false;  // w and w1 exchange at the end
  // Still 0 for the special cases and kTinyAB, which return before these are set.
  double a0 = 0, b0 = 0, x0 = 0, y0 = 0;
  double lambda = 0;  // (a0 + b0) y0 - b0, methods for a, b > 1
  int n = 0;          // recurrence steps of kBupBpser, kBupBupBgrat, kBupBgratLarge
  double eps = 0;     // tolerance of the computation
};

// Checks the arguments (ierr), settles the special cases (w, w1) and
// chooses the method.
BetaPlan plan_bratio(double a, double b, double x, double y, double& w, double& w1, int& ierr) {
  BetaPlan p;
  // eps serves as the tolerance of every method below.
  double eps = dbl_machine_param(1);
  // Both results are 0 on every error return.
  w = 0.0;
  w1 = 0.0;
  // Written so that a value that is not a number fails its test.
  if (!(a >= 0.0) || !(b >= 0.0)) {
    ierr = 1;
    return p;
  }
  if (is_zero(a) && is_zero(b)) {
    ierr = 2;
    return p;
  }
  if (!(x >= 0.0 && x <= 1.0)) {
    ierr = 3;
    return p;
  }
  if (!(y >= 0.0 && y <= 1.0)) {
    ierr = 4;
    return p;
  }
  // x + y must equal 1 to within 3 eps. For example, x = 0.25 and y = 0.75 give z = 0.
  const double z = ((x + y) - 0.5) - 0.5;
  if (std::fabs(z) > 3.0 * eps) {
    ierr = 5;
    return p;
  }
  ierr = 0;
  // I_0(a, b) = 0 unless a is also zero, which is undefined (ierr 6). The case y = 0 mirrors this
  // with b (ierr 7).
  if (is_zero(x)) {
    if (is_zero(a)) {
      ierr = 6;
      return p;
    }
    w = 0.0;
    w1 = 1.0;
    p.method = BetaMethod::kXZero;
    return p;
  }
  if (is_zero(y)) {
    if (is_zero(b)) {
      ierr = 7;
      return p;
    }
    w = 1.0;
    w1 = 0.0;
    p.method = BetaMethod::kYZero;
    return p;
  }
  if (is_zero(a)) {
    w = 1.0;
    w1 = 0.0;
    p.method = BetaMethod::kAZero;
    return p;
  }
  if (is_zero(b)) {
    w = 0.0;
    w1 = 1.0;
    p.method = BetaMethod::kBZero;
    return p;
  }
  // The tolerance is never tighter than 1e-15.
  eps = std::max(eps, 1e-15);
  p.eps = eps;
  // Both parameters are negligible next to eps, so the ratio is b / (a + b). For example, a =
  // 1e-20 and b = 3e-20 give w = 0.75 and w1 = 0.25.
  if (std::max(a, b) < 1e-3 * eps) {
    w = b / (a + b);
    w1 = a / (a + b);
    p.method = BetaMethod::kTinyAB;
    return p;
  }

  p.a0 = a;
  p.b0 = b;
  p.x0 = x;
  p.y0 = y;
  // swapped tells bratio to exchange w and w1 at the end, so callers always get I_x(a, b) first.
  auto swap_arguments = [&] {
    p.swapped = true;
    p.a0 = b;
    p.b0 = a;
    p.x0 = y;
    p.y0 = x;
  };

  // Methods for a small parameter. After the exchange, x0 is at most 0.5.
  if (std::min(a, b) <= 1.0) {
    // a0 <= 1 or b0 <= 1; x0 <= 0.5 after the exchange.
    if (x > 0.5) swap_arguments();
    const double a0 = p.a0, b0 = p.b0, x0 = p.x0;
    if (b0 < std::min(eps, eps * a0)) {
      p.method = BetaMethod::kFpser;
    } else if (a0 < std::min(eps, eps * b0) && b0 * x0 <= 1.0) {
      p.method = BetaMethod::kApser;
    } else if (std::max(a0, b0) <= 1.0) {
      if (a0 >= std::min(0.2, b0) || std::pow(x0, a0) <= 0.9) {
        p.method = BetaMethod::kBpser;
      } else if (x0 >= 0.3) {
        p.method = BetaMethod::kBpserComplement;
      } else {
        p.method = BetaMethod::kBupBgrat;
      }
    } else if (b0 <= 1.0) {
      p.method = BetaMethod::kBpser;
    } else if (x0 >= 0.3) {
      p.method = BetaMethod::kBpserComplement;
    } else if (x0 < 0.1 && std::pow(x0 * b0, a0) <= 0.7) {
      p.method = BetaMethod::kBpser;
    } else if (b0 > 15.0) {
      p.method = BetaMethod::kBgrat;
    } else {
      p.method = BetaMethod::kBupBgrat;
    }
    return p;
  }

  // a0 > 1 and b0 > 1; lambda >= 0 after the exchange.
  double lambda = a > b ? (a + b) * y - b : a - (a + b) * x;
  if (lambda < 0.0) {
    swap_arguments();
    lambda = std::fabs(lambda);
  }
  p.lambda = lambda;
  const double a0 = p.a0, b0 = p.b0, x0 = p.x0;
  // For b0 < 40 with a small b0 x0, the power series alone is used.
  if (b0 < 40.0 && b0 * x0 <= 0.7) {
    p.method = BetaMethod::kBpser;
  } else if (b0 < 40.0) {
    // b0 = n + a fraction in (0, 1]: n steps of the recurrence bring the
    // fraction up to b0.
    p.n = static_cast<int>(b0);
    p.b0 = b0 - p.n;
    // A whole b0 would leave a fraction of 0, so one step fewer keeps the fraction in (0, 1]. For
    // example, b0 = 5 gives n = 4 and b0 = 1, while b0 = 5.3 gives n = 5 and b0 of about 0.3.
    if (is_zero(p.b0)) {
      p.n = p.n - 1;
      p.b0 = 1.0;
    }
    if (x0 <= 0.7) {
      p.method = BetaMethod::kBupBpser;
    } else if (a0 <= 15.0) {
      p.method = BetaMethod::kBupBupBgrat;
    } else {
      p.method = BetaMethod::kBupBgratLarge;
    }
  } else if (a0 > b0) {
    // Both parameters are at least 40. basym is taken only when the smaller one exceeds 100 and
    // lambda is at most 3 % of it; otherwise bfrac is used.
    p.method = (b0 <= 100.0 || lambda > 0.03 * b0) ? BetaMethod::kBfrac : BetaMethod::kBasym;
  } else {
    p.method = (a0 <= 100.0 || lambda > 0.03 * a0) ? BetaMethod::kBfrac : BetaMethod::kBasym;
  }
  return p;
}

}  // namespace

// w, w1 and ierr are local and dropped. Invalid arguments give kInvalid.
BetaMethod bratio_method(double a, double b, double x, double y) {
  double w, w1;
  int ierr;
  return plan_bratio(a, b, x, y, w, w1, ierr).method;
}

// The callers use exparg(1) as the lowest exponent still evaluated; fpser returns 0 below it and
// erfc1 returns 0 past it.
double exparg(int l) { return exp_arg_limit(l); }

// Returns exp(mu + x). mu and x are added before one exp only when their signs differ and the sum
// keeps the sign of mu. For example, mu = -700 and x = 710 give exp(10); mu = 5 and x = 3 give
// exp(5) * exp(3).
double esum(int mu, double x) {
  double w;
  if (x > 0.0) {
    if (mu <= 0) {
      w = mu + x;
      if (w >= 0.0) return std::exp(w);
    }
  } else if (mu >= 0) {
    w = mu + x;
    if (w <= 0.0) return std::exp(w);
  }
  w = mu;
  return std::exp(w) * std::exp(x);
}

// Returns exp(x) - 1. For |x| <= 0.15 a rational form gives the value without subtracting 1 from
// exp(x). Larger x use the two split forms, each equal to w - 1.
double rexp(double x) {
  constexpr double p1 = .914041914819518e-09, p2 = .238082361044469e-01, q1 = -.499999999085958e+00,
                   q2 = .107141568980644e+00, q3 = -.119041179760821e-01, q4 = .595130811860248e-03;
  if (std::fabs(x) <= 0.15) {
    return x * (((p2 * x + p1) * x + 1.0) / ((((q4 * x + q3) * x + q2) * x + q1) * x + 1.0));
  }
  const double w = std::exp(x);
  if (x <= 0.0) return (w - 0.5) - 0.5;
  return w * (0.5 + (0.5 - 1.0 / w));
}

// Returns ln(1 + a). For |a| <= 0.375, t = a / (a + 2) gives (1 + t) / (1 - t) = 1 + a, so the log
// is 2 t times a rational function of t squared.
double alnrel(double a) {
  constexpr double p1 = -.129418923021993e+01, p2 = .405303492862024e+00,
                   p3 = -.178874546012214e-01, q1 = -.162752256355323e+01,
                   q2 = .747811014037616e+00, q3 = -.845104217945565e-01;
  if (std::fabs(a) <= 0.375) {
    const double t = a / (a + 2.0);
    const double t2 = t * t;
    const double w =
        (((p3 * t2 + p2) * t2 + p1) * t2 + 1.0) / (((q3 * t2 + q2) * t2 + q1) * t2 + 1.0);
    return 2.0 * t * w;
  }
  return std::log(1.0 + a);
}

// Returns x - ln(1 + x). Outside [-0.39, 0.57] the log is taken directly.
double rlog1(double x) {
  constexpr double a = .566749439387324e-01;  // -0.3 - ln 0.7
  constexpr double b = .456512608815524e-01;  // 1/3 - ln(4/3)
  constexpr double p0 = .333333333333333e+00, p1 = -.224696413112536e+00, p2 = .620886815375787e-02,
                   q1 = -.127408923933623e+01, q2 = .354508718369557e+00;
  if (x < -0.39 || x > 0.57) {
    const double w = (x + 0.5) + 0.5;
    return x - std::log(w);
  }
  // Argument reduction: 1 + x = 0.7 (1 + h) or 4/3 (1 + h).
  double h, w1;
  if (x < -0.18) {
    h = x + 0.3;
    h = h / 0.7;
    w1 = a - h * 0.3;
  } else if (x > 0.18) {
    h = 0.75 * x - 0.25;
    w1 = b + h / 3.0;
  } else {
    h = x;
    w1 = 0.0;
  }
  // This is the same t = h / (h + 2) transform as in alnrel, now applied to the reduced h.
  const double r = h / (h + 2.0);
  const double t = r * r;
  const double w = ((p2 * t + p1) * t + p0) / ((q2 * t + q1) * t + 1.0);
  return 2.0 * t * (1.0 / (1.0 - r) - r * w) + w1;
}

// Returns erf(x), using three rational forms chosen by |x|. At |x| >= 5.8 it returns ±1.
double erf(double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5) {
    const double t = x * x;
    const double top =
        (((kErfA[0] * t + kErfA[1]) * t + kErfA[2]) * t + kErfA[3]) * t + kErfA[4] + 1.0;
    const double bot = ((kErfB[0] * t + kErfB[1]) * t + kErfB[2]) * t + 1.0;
    return x * (top / bot);
  }
  // For 0.5 < |x| <= 4, erfc(|x|) is exp(-x^2) times the P/Q ratio, and erf is 1 minus that.
  if (ax <= 4.0) {
    const double top =
        ((((((kErfP[0] * ax + kErfP[1]) * ax + kErfP[2]) * ax + kErfP[3]) * ax + kErfP[4]) * ax +
          kErfP[5]) *
             ax +
         kErfP[6]) *
            ax +
        kErfP[7];
    const double bot =
        ((((((kErfQ[0] * ax + kErfQ[1]) * ax + kErfQ[2]) * ax + kErfQ[3]) * ax + kErfQ[4]) * ax +
          kErfQ[5]) *
             ax +
         kErfQ[6]) *
            ax +
        kErfQ[7];
    const double e = 0.5 + (0.5 - std::exp(-x * x) * top / bot);
    return x < 0.0 ? -e : e;
  }
  // For 4 < |x| < 5.8, an expansion in 1 / x^2 is used.
  if (ax < 5.8) {
    const double x2 = x * x;
    const double t = 1.0 / x2;
    const double top = (((kErfR[0] * t + kErfR[1]) * t + kErfR[2]) * t + kErfR[3]) * t + kErfR[4];
    const double bot = (((kErfS[0] * t + kErfS[1]) * t + kErfS[2]) * t + kErfS[3]) * t + 1.0;
    double e = (kRsqrtPi - top / (x2 * bot)) / ax;
    e = 0.5 + (0.5 - std::exp(-x2) * e);
    return x < 0.0 ? -e : e;
  }
  return x < 0.0 ? -1.0 : 1.0;
}

// With ind = 0 this returns erfc(x). With any other ind it returns the scaled exp(x^2) erfc(x),
// which stays finite where erfc underflows.
double erfc1(int ind, double x) {
  const double ax = std::fabs(x);
  if (ax <= 0.5) {
    const double t = x * x;
    const double top =
        (((kErfA[0] * t + kErfA[1]) * t + kErfA[2]) * t + kErfA[3]) * t + kErfA[4] + 1.0;
    const double bot = ((kErfB[0] * t + kErfB[1]) * t + kErfB[2]) * t + 1.0;
    double e = 0.5 + (0.5 - x * (top / bot));
    if (ind != 0) e = std::exp(t) * e;
    return e;
  }
  double e;
  if (ax <= 4.0) {
    const double top =
        ((((((kErfP[0] * ax + kErfP[1]) * ax + kErfP[2]) * ax + kErfP[3]) * ax + kErfP[4]) * ax +
          kErfP[5]) *
             ax +
         kErfP[6]) *
            ax +
        kErfP[7];
    const double bot =
        ((((((kErfQ[0] * ax + kErfQ[1]) * ax + kErfQ[2]) * ax + kErfQ[3]) * ax + kErfQ[4]) * ax +
          kErfQ[5]) *
             ax +
         kErfQ[6]) *
            ax +
        kErfQ[7];
    e = top / bot;
  } else {
    // Limits for large |x|.
    if (x <= -5.6) return ind != 0 ? 2.0 * std::exp(x * x) : 2.0;
    // When the unscaled value would fall below the exparg(1) bound, 0 is returned without
    // evaluating.
    if (ind == 0 && (x > 100.0 || x * x > -exparg(1))) return 0.0;
    const double t = (1.0 / x) * (1.0 / x);
    const double top = (((kErfR[0] * t + kErfR[1]) * t + kErfR[2]) * t + kErfR[3]) * t + kErfR[4];
    const double bot = (((kErfS[0] * t + kErfS[1]) * t + kErfS[2]) * t + kErfS[3]) * t + 1.0;
    e = (kRsqrtPi - t * top / bot) / ax;
  }
  if (ind != 0) {
    // Negative x use erfc(x) = 2 - erfc(-x). In scaled form the 2 carries the exp(x^2) factor.
    if (x < 0.0) e = 2.0 * std::exp(x * x) - e;
    return e;
  }
  e = std::exp(-(x * x)) * e;
  if (x < 0.0) e = 2.0 - e;
  return e;
}

// Returns 1 / Gamma(a + 1) - 1. t is a for a <= 0.5 and a - 1 above. a = 0 and a = 1 give exactly
// 0, since t is zero there.
double gam1(double a) {
  constexpr double p[7] = {.577215664901533e+00, -.409078193005776e+00, -.230975380857675e+00,
                           .597275330452234e-01, .766968181649490e-02,  -.514889771323592e-02,
                           .589597428611429e-03};
  constexpr double q[5] = {.100000000000000e+01, .427569613095214e+00, .158451672430138e+00,
                           .261132021441447e-01, .423244297896961e-02};
  constexpr double r[9] = {-.422784335098468e+00, -.771330383816272e+00, -.244757765222226e+00,
                           .118378989872749e+00,  .930357293360349e-03,  -.118290993445146e-01,
                           .223047661158249e-02,  .266505979058923e-03,  -.132674909766242e-03};
  constexpr double s1 = .273076135303957e+00, s2 = .559398236957378e-01;
  double t = a;
  const double d = a - 0.5;
  if (d > 0.0) t = d - 0.5;
  if (is_zero(t)) return 0.0;
  if (t > 0.0) {
    const double top =
        (((((p[6] * t + p[5]) * t + p[4]) * t + p[3]) * t + p[2]) * t + p[1]) * t + p[0];
    const double bot = (((q[4] * t + q[3]) * t + q[2]) * t + q[1]) * t + 1.0;
    const double w = top / bot;
    if (d > 0.0) return (t / a) * ((w - 0.5) - 0.5);
    return a * w;
  }
  const double top =
      (((((((r[8] * t + r[7]) * t + r[6]) * t + r[5]) * t + r[4]) * t + r[3]) * t + r[2]) * t +
       r[1]) *
          t +
      r[0];
  const double bot = (s2 * t + s1) * t + 1.0;
  const double w = top / bot;
  if (d > 0.0) return t * w / a;
  return a * ((w + 0.5) + 0.5);
}

// Returns ln Gamma(1 + a), splitting at a = 0.6 into two rational forms.
double gamln1(double a) {
  constexpr double p0 = .577215664901533e+00, p1 = .844203922187225e+00, p2 = -.168860593646662e+00,
                   p3 = -.780427615533591e+00, p4 = -.402055799310489e+00,
                   p5 = -.673562214325671e-01, p6 = -.271935708322958e-02;
  constexpr double q1 = .288743195473681e+01, q2 = .312755088914843e+01, q3 = .156875193295039e+01,
                   q4 = .361951990101499e+00, q5 = .325038868253937e-01, q6 = .667465618796164e-03;
  constexpr double r0 = .422784335098467e+00, r1 = .848044614534529e+00, r2 = .565221050691933e+00,
                   r3 = .156513060486551e+00, r4 = .170502484022650e-01, r5 = .497958207639485e-03;
  constexpr double s1 = .124313399877507e+01, s2 = .548042109832463e+00, s3 = .101552187439830e+00,
                   s4 = .713309612391000e-02, s5 = .116165475989616e-03;
  if (a < 0.6) {
    const double w = ((((((p6 * a + p5) * a + p4) * a + p3) * a + p2) * a + p1) * a + p0) /
                     ((((((q6 * a + q5) * a + q4) * a + q3) * a + q2) * a + q1) * a + 1.0);
    return -a * w;
  }
  const double x = (a - 0.5) - 0.5;
  const double w = (((((r5 * x + r4) * x + r3) * x + r2) * x + r1) * x + r0) /
                   (((((s5 * x + s4) * x + s3) * x + s2) * x + s1) * x + 1.0);
  return x * w;
}

// Returns the digamma function psi(xx). Arguments below 0.5 are reflected to 1 - x, and pi cot(pi
// x) is carried in aug.
double psi(double xx) {
  constexpr double piov4 = .785398163397448e0;
  constexpr double dx0 = 1.461632144968362341262659542325721325e0;  // zero of psi
  // psi(x) / (x - dx0), 0.5 <= x <= 3.
  constexpr double p1[7] = {.895385022981970e-02, .477762828042627e+01, .142441585084029e+03,
                            .118645200713425e+04, .363351846806499e+04, .413810161269013e+04,
                            .130560269827897e+04};
  constexpr double q1[6] = {.448452573429826e+02, .520752771467162e+03, .221000799247830e+04,
                            .364127349079381e+04, .190831076596300e+04, .691091682714533e-05};
  // psi(x) - ln x + 1/(2x), x > 3.
  constexpr double p2[4] = {-.212940445131011e+01, -.701677227766759e+01, -.448616543918019e+01,
                            -.648157123766197e+00};
  constexpr double q2[4] = {.322703493791143e+02, .892920700481861e+02, .546117738103215e+02,
                            .777788548522962e+01};
  // Beyond xmax1 psi(x) is ln x; its negative bounds the arguments below 0.
  double xmax1 = int_machine_param(3);
  xmax1 = std::min(xmax1, 1.0 / dbl_machine_param(1));
  constexpr double xsmall = 1e-9;  // below it pi cot(pi x) is 1/x

  double x = xx;
  double aug = 0.0;
  if (x < 0.5) {
    // Reflection: psi(1 - x) = psi(x) + pi cot(pi x).
    if (std::fabs(x) <= xsmall) {
      // x = 0, a pole, returns 0.
      if (is_zero(x)) return 0.0;
      aug = -1.0 / x;
    } else {
      double w = -x;
      double sgn = piov4;
      if (w <= 0.0) {
        w = -w;
        sgn = -sgn;
      }
      // An argument too large in magnitude to place within its period returns 0.
      if (w >= xmax1) return 0.0;
      int nq = static_cast<int>(w);
      w = w - static_cast<double>(nq);
      nq = static_cast<int>(w * 4.0);
      w = 4.0 * (w - static_cast<double>(nq) * .25);
      // w is now the fractional part of 4 x; move to the first quadrant.
      int n = nq / 2;
      if (n + n != nq) w = 1.0 - w;
      const double z = piov4 * w;
      int m = n / 2;
      if (m + m != n) sgn = -sgn;
      n = (nq + 1) / 2;
      m = n / 2;
      m = m + m;
      // The quadrant decides between cotangent and tangent. A cotangent at z = 0 is a pole and
      // returns 0.
      if (m == n) {
        if (is_zero(z)) return 0.0;
        aug = sgn * ((std::cos(z) / std::sin(z)) * 4.0);
      } else {
        aug = sgn * ((std::sin(z) / std::cos(z)) * 4.0);
      }
    }
    // From here x >= 0.5, and aug holds the reflection term to be added.
    x = 1.0 - x;
  }
  // The rational form is multiplied by x - dx0, so the result goes to zero exactly at psi's root.
  if (x <= 3.0) {
    double den = x;
    double upper = p1[0] * x;
    for (int i = 1; i <= 5; ++i) {
      den = (den + q1[i - 1]) * x;
      upper = (upper + p1[i]) * x;
    }
    den = (upper + p1[6]) / (den + q1[5]);
    const double xmx0 = x - dx0;
    return den * xmx0 + aug;
  }
  if (x < xmax1) {
    const double w = 1.0 / (x * x);
    double den = w;
    double upper = p2[0] * w;
    for (int i = 1; i <= 3; ++i) {
      den = (den + q2[i - 1]) * w;
      upper = (upper + p2[i]) * w;
    }
    // Beyond xmax1 the correction is skipped and only ln x plus aug remains.
    aug = upper / (den + q2[3]) - 0.5 / x + aug;
  }
  return aug + std::log(x);
}

// Returns ln Gamma(a). Below 0.8 it uses ln Gamma(1 + a) - ln a; up to 2.25 it calls gamln1
// directly.
double gamln(double a) {
  constexpr double d = .418938533204673e0;  // 0.5 (ln(2 pi) - 1)
  if (a <= 0.8) return gamln1(a) - std::log(a);
  if (a <= 2.25) {
    const double t = (a - 0.5) - 0.5;
    return gamln1(t);
  }
  if (a < 10.0) {
    // Recurrence down to an argument in (1.25, 2.25]. For example, a = 5.5 gives n = 4 and w = 4.5
    // * 3.5 * 2.5 * 1.5, with gamln1(0.5) = ln Gamma(1.5).
    const int n = static_cast<int>(a - 1.25);
    double t = a;
    double w = 1.0;
    for (int i = 1; i <= n; ++i) {
      t = t - 1.0;
      w = t * w;
    }
    return gamln1(t - 1.0) + std::log(w);
  }
  // At a >= 10, Stirling's form is used with the del series.
  const double t = (1.0 / a) * (1.0 / a);
  const double w = (((((kDel5 * t + kDel4) * t + kDel3) * t + kDel2) * t + kDel1) * t + kDel0) / a;
  return (d + w) + (a - 0.5) * (std::log(a) - 1.0);
}

// Returns ln Gamma(a + b) through gamln1, with x = a + b - 2. The two larger ranges add back ln(1
// + x), or ln(x (1 + x)), which the shifted gamln1 argument leaves out.
double gsumln(double a, double b) {
  const double x = a + b - 2.0;
  if (x <= 0.25) return gamln1(1.0 + x);
  if (x <= 1.25) return gamln1(x) + alnrel(x);
  return gamln1(x - 1.0) + std::log(x * (1.0 + x));
}

namespace {

// w = del(b) - del(a + b) for b >= 8, with c = a / (a + b) and
// x = b / (a + b) as the callers form them; sn = (1 - x^n) / (1 - x).
double del_difference(double b, double c, double x) {
  const double x2 = x * x;
  // Each s follows from the last by s = 1 + x + x^2 s_prev, for example s3 = 1 + x + x^2.
  const double s3 = 1.0 + (x + x2);
  const double s5 = 1.0 + (x + x2 * s3);
  const double s7 = 1.0 + (x + x2 * s5);
  const double s9 = 1.0 + (x + x2 * s7);
  const double s11 = 1.0 + (x + x2 * s9);
  const double t = (1.0 / b) * (1.0 / b);
  double w =
      ((((kDel5 * s11 * t + kDel4 * s9) * t + kDel3 * s7) * t + kDel2 * s5) * t + kDel1 * s3) * t +
      kDel0;
  w = w * (c / b);
  return w;
}

}  // namespace

// Returns del(a) + del(b) - del(a + b) for the smaller a and larger b. Every caller in this file
// passes both at 8 or above.
double bcorr(double a0, double b0) {
  const double a = std::min(a0, b0);
  const double b = std::max(a0, b0);
  const double h = a / b;
  const double c = h / (1.0 + h);
  const double x = 1.0 / (1.0 + h);
  const double w = del_difference(b, c, x);
  const double t = (1.0 / a) * (1.0 / a);
  return (((((kDel5 * t + kDel4) * t + kDel3) * t + kDel2) * t + kDel1) * t + kDel0) / a + w;
}

// Returns ln Gamma(b) - ln Gamma(a + b) for b >= 8. c and x are formed as del_difference expects
// whichever parameter is larger.
double algdiv(double a, double b) {
  double h, c, x, d;
  if (a > b) {
    h = b / a;
    c = 1.0 / (1.0 + h);
    x = h / (1.0 + h);
    d = a + (b - 0.5);
  } else {
    h = a / b;
    c = h / (1.0 + h);
    x = 1.0 / (1.0 + h);
    d = b + (a - 0.5);
  }
  const double w = del_difference(b, c, x);
  const double u = d * alnrel(a / b);
  const double v = a * (std::log(b) - 1.0);
  // The larger of u and v is subtracted last.
  if (u > v) return (w - v) - u;
  return (w - u) - v;
}

// Returns ln Beta(a0, b0), symmetric in its arguments. The branches depend on the smaller
// parameter a.
double betaln(double a0, double b0) {
  constexpr double e = .918938533204673e0;  // 0.5 ln(2 pi)
  double a = std::min(a0, b0);
  double b = std::max(a0, b0);
  // Both are at least 8: Stirling's form plus the bcorr correction.
  if (a >= 8.0) {
    const double w = bcorr(a, b);
    const double h = a / b;
    const double c = h / (1.0 + h);
    const double u = -(a - 0.5) * std::log(c);
    const double v = b * alnrel(h);
    if (u > v) return (((-0.5 * std::log(b) + e) + w) - v) - u;
    return (((-0.5 * std::log(b) + e) + w) - u) - v;
  }
  if (a < 1.0) {
    if (b < 8.0) return gamln(a) + (gamln(b) - gamln(a + b));
    return gamln(a) + algdiv(a, b);
  }
  // 1 <= a < 8.
  double w;
  if (a <= 2.0) {
    if (b <= 2.0) return gamln(a) + gamln(b) - gsumln(a, b);
    w = 0.0;
    if (b >= 8.0) return gamln(a) + algdiv(a, b);
  } else if (b > 1000.0) {
    // Reduction of a when b > 1000.
    const int n = static_cast<int>(a - 1.0);
    w = 1.0;
    for (int i = 1; i <= n; ++i) {
      a = a - 1.0;
      w = w * (a / (1.0 + a / b));
    }
    // This return uses w only, ignoring the b < 8 reduction below; b > 1000 already holds here.
    return (std::log(w) - n * std::log(b)) + (gamln(a) + algdiv(a, b));
  } else {
    // Reduction of a when b <= 1000.
    const int n = static_cast<int>(a - 1.0);
    w = 1.0;
    for (int i = 1; i <= n; ++i) {
      a = a - 1.0;
      const double h = a / b;
      w = w * (h / (1.0 + h));
    }
    w = std::log(w);
    if (b >= 8.0) return w + gamln(a) + algdiv(a, b);
  }
  // Reduction of b when b < 8.
  const int n = static_cast<int>(b - 1.0);
  double z = 1.0;
  for (int i = 1; i <= n; ++i) {
    b = b - 1.0;
    z = z * (b / (a + b));
  }
  return w + std::log(z) + (gamln(a) + (gamln(b) - gsumln(a, b)));
}

// Series for I_x(a, b) when b is negligible next to eps and next to eps a. bratio calls it with x
// <= 0.5.
double fpser(double a, double b, double x, double eps) {
  // Starts from x^a; 1/Beta(a, b) is b here.
  double result = 1.0;
  // x^a is formed unless a is negligible. When a ln x is below exparg(1), the result is 0.
  if (a > 1e-3 * eps) {
    result = 0.0;
    const double t = a * std::log(x);
    if (t < exparg(1)) return result;
    result = std::exp(t);
  }
  result = (b / a) * result;
  const double tol = eps / a;
  double an = a + 1.0;
  double t = x;
  double s = t / an;
  double c;
  do {
    an = an + 1.0;
    t = x * t;
    c = t / an;
    s = s + c;
  } while (std::fabs(c) > tol);
  return result * (1.0 + a * s);
}

// Returns 1 - I_x(a, b) for negligible a; bratio stores it as w1.
double apser(double a, double b, double x, double eps) {
  constexpr double g = .577215664901533e0;  // Euler's constant
  const double bx = b * x;
  double t = x - bx;
  double c;
  // The digamma form is used while b eps <= 0.02; larger b use ln(b x).
  if (b * eps <= 2e-2) {
    c = std::log(x) + psi(b) + g + t;
  } else {
    c = std::log(bx) + g + t;
  }
  const double tol = 5.0 * eps * std::fabs(c);
  double j = 1.0;
  double s = 0.0;
  double aj;
  do {
    j = j + 1.0;
    t = t * (x - bx / j);
    aj = t / j;
    s = s + aj;
  } while (std::fabs(aj) > tol);
  return -a * (c + s);
}

// Power series for I_x(a, b). bratio also calls it with exchanged arguments to get the complement.
// x = 0 gives 0.
double bpser(double a, double b, double x, double eps) {
  double result = 0.0;
  if (is_zero(x)) return result;
  // The factor x^a / (a Beta(a, b)).
  const double a0 = std::min(a, b);
  // With both parameters at least 1, the factor comes from betaln.
  if (a0 >= 1.0) {
    const double z = a * std::log(x) - betaln(a, b);
    result = std::exp(z) / a;
  } else {
    double b0 = std::max(a, b);
    if (b0 >= 8.0) {
      const double u = gamln1(a0) + algdiv(a0, b0);
      const double z = a * std::log(x) - u;
      result = (a0 / a) * std::exp(z);
    } else if (b0 > 1.0) {
      double u = gamln1(a0);
      const int m = static_cast<int>(b0 - 1.0);
      if (m >= 1) {
        double c = 1.0;
        for (int i = 1; i <= m; ++i) {
          b0 = b0 - 1.0;
          c = c * (b0 / (a0 + b0));
        }
        u = std::log(c) + u;
      }
      const double z = a * std::log(x) - u;
      b0 = b0 - 1.0;
      const double apb = a0 + b0;
      double t;
      if (apb > 1.0) {
        const double u1 = a0 + b0 - 1.0;
        t = (1.0 + gam1(u1)) / apb;
      } else {
        t = 1.0 + gam1(apb);
      }
      result = std::exp(z) * (a0 / a) * (1.0 + gam1(b0)) / t;
    } else {
      result = std::pow(x, a);
      if (is_zero(result)) return result;
      const double apb = a + b;
      double z;
      if (apb > 1.0) {
        const double u = a + b - 1.0;
        z = (1.0 + gam1(u)) / apb;
      } else {
        z = 1.0 + gam1(apb);
      }
      const double c = (1.0 + gam1(a)) * (1.0 + gam1(b)) / z;
      result = result * c * (b / apb);
    }
  }
  // The series is skipped when the factor is zero or a is negligible next to eps.
  if (is_zero(result) || a <= 0.1 * eps) return result;
  // The series.
  double sum = 0.0;
  double n = 0.0;
  double c = 1.0;
  const double tol = eps / a;
  double w;
  do {
    n = n + 1.0;
    // c_n = c_(n-1) (1 - b / n) x. Terms c_n / (a + n) are summed until one falls to eps / a.
    c = c * (0.5 + (0.5 - b / n)) * x;
    w = c / (a + n);
    sum = sum + w;
  } while (std::fabs(w) > tol);
  return result * (1.0 + a * sum);
}

namespace {

// The logarithms ln x, ln y that brcomp and brcmp1 use below min(a, b) = 8.
void log_xy(double x, double y, double& lnx, double& lny) {
  if (x <= 0.375) {
    lnx = std::log(x);
    lny = alnrel(-x);
  } else if (y <= 0.375) {
    lnx = alnrel(-y);
    lny = std::log(y);
  } else {
    lnx = std::log(x);
    lny = std::log(y);
  }
}

// For a, b >= 8: x0, y0 = the point a / (a + b), b / (a + b) and the
// exponent a u + b v of x^a y^b relative to its value there, written as
// deviations e from it.
double large_ab_exponent(double a, double b, double x, double y, double& x0) {
  double h, y0, lambda;
  if (a > b) {
    h = b / a;
    x0 = 1.0 / (1.0 + h);
    y0 = h / (1.0 + h);
    lambda = (a + b) * y - b;
  } else {
    h = a / b;
    x0 = h / (1.0 + h);
    y0 = 1.0 / (1.0 + h);
    lambda = a - (a + b) * x;
  }
  // x / x0 = 1 + e with e = -lambda / a. When |e| <= 0.6, rlog1 gives e - ln(1 + e) without
  // forming the log.
  double e = -lambda / a;
  double u;
  if (std::fabs(e) > 0.6) {
    u = e - std::log(x / x0);
  } else {
    u = rlog1(e);
  }
  e = lambda / b;
  double v;
  if (std::fabs(e) > 0.6) {
    v = e - std::log(y / y0);
  } else {
    v = rlog1(e);
  }
  return -(a * u + b * v);
}

constexpr double kRsqrt2Pi = .398942280401433e0;  // 1/sqrt(2 pi)

}  // namespace

// Returns x^a y^b / Beta(a, b); 0 when x or y is zero.
double brcomp(double a, double b, double x, double y) {
  double result = 0.0;
  if (is_zero(x) || is_zero(y)) return result;
  const double a0 = std::min(a, b);
  // With both parameters at least 8, it works from the exponent measured from the peak at x0, plus
  // the bcorr correction.
  if (a0 >= 8.0) {
    double x0;
    const double z = std::exp(large_ab_exponent(a, b, x, y, x0));
    return kRsqrt2Pi * std::sqrt(b * x0) * z * std::exp(-bcorr(a, b));
  }
  double lnx, lny;
  log_xy(x, y, lnx, lny);
  double z = a * lnx + b * lny;
  if (a0 >= 1.0) {
    z = z - betaln(a, b);
    return std::exp(z);
  }
  // a < 1 or b < 1.
  double b0 = std::max(a, b);
  if (b0 >= 8.0) {
    const double u = gamln1(a0) + algdiv(a0, b0);
    return a0 * std::exp(z - u);
  }
  if (b0 > 1.0) {
    double u = gamln1(a0);
    const int n = static_cast<int>(b0 - 1.0);
    if (n >= 1) {
      double c = 1.0;
      for (int i = 1; i <= n; ++i) {
        b0 = b0 - 1.0;
        c = c * (b0 / (a0 + b0));
      }
      u = std::log(c) + u;
    }
    z = z - u;
    b0 = b0 - 1.0;
    const double apb = a0 + b0;
    double t;
    if (apb > 1.0) {
      const double u1 = a0 + b0 - 1.0;
      t = (1.0 + gam1(u1)) / apb;
    } else {
      t = 1.0 + gam1(apb);
    }
    return a0 * std::exp(z) * (1.0 + gam1(b0)) / t;
  }
  // b0 <= 1.
  result = std::exp(z);
  if (is_zero(result)) return result;
  const double apb = a + b;
  if (apb > 1.0) {
    const double u = a + b - 1.0;
    z = (1.0 + gam1(u)) / apb;
  } else {
    z = 1.0 + gam1(apb);
  }
  const double c = (1.0 + gam1(a)) * (1.0 + gam1(b)) / z;
  return result * (a0 * c) / (1.0 + a0 / b0);
}

// Returns exp(mu) times brcomp's value: every final exponential goes through esum(mu, ...).
double brcmp1(int mu, double a, double b, double x, double y) {
  const double a0 = std::min(a, b);
  if (a0 >= 8.0) {
    double x0;
    const double z = esum(mu, large_ab_exponent(a, b, x, y, x0));
    return kRsqrt2Pi * std::sqrt(b * x0) * z * std::exp(-bcorr(a, b));
  }
  double lnx, lny;
  log_xy(x, y, lnx, lny);
  double z = a * lnx + b * lny;
  if (a0 >= 1.0) {
    z = z - betaln(a, b);
    return esum(mu, z);
  }
  double b0 = std::max(a, b);
  if (b0 >= 8.0) {
    const double u = gamln1(a0) + algdiv(a0, b0);
    return a0 * esum(mu, z - u);
  }
  if (b0 > 1.0) {
    double u = gamln1(a0);
    const int n = static_cast<int>(b0 - 1.0);
    if (n >= 1) {
      double c = 1.0;
      for (int i = 1; i <= n; ++i) {
        b0 = b0 - 1.0;
        c = c * (b0 / (a0 + b0));
      }
      u = std::log(c) + u;
    }
    z = z - u;
    b0 = b0 - 1.0;
    const double apb = a0 + b0;
    double t;
    if (apb > 1.0) {
      const double u1 = a0 + b0 - 1.0;
      t = (1.0 + gam1(u1)) / apb;
    } else {
      t = 1.0 + gam1(apb);
    }
    return a0 * esum(mu, z) * (1.0 + gam1(b0)) / t;
  }
  double result = esum(mu, z);
  if (is_zero(result)) return result;
  const double apb = a + b;
  if (apb > 1.0) {
    const double u = a + b - 1.0;
    z = (1.0 + gam1(u)) / apb;
  } else {
    z = 1.0 + gam1(apb);
  }
  const double c = (1.0 + gam1(a)) * (1.0 + gam1(b)) / z;
  return result * (a0 * c) / (1.0 + a0 / b0);
}

// Returns I_x(a, b) - I_x(a + n, b), a sum of n terms whose first term is brcmp1 / a. bratio uses
// it to raise a parameter by n before calling bpser or BGRAT.
double bup(double a, double b, double x, double y, int n, double eps) {
  // The scale factor exp(-mu), and exp(mu) x^a y^b / (a Beta(a, b)).
  const double apb = a + b;
  const double ap1 = a + 1.0;
  int mu = 0;
  double d = 1.0;
  // The scale is used only when n > 1, a >= 1 and a + b >= 1.1 (a + 1). Then mu is the smaller of
  // |exparg(1)| and exparg(0), and d = exp(-mu) takes back the exp(mu) that brcmp1 put in.
  if (n != 1 && a >= 1.0 && apb >= 1.1 * ap1) {
    mu = static_cast<int>(std::fabs(exparg(1)));
    const int k = static_cast<int>(exparg(0));
    if (k < mu) mu = k;
    const double t = mu;
    d = std::exp(-t);
  }
  double result = brcmp1(mu, a, b, x, y) / a;
  // With n = 1 the sum is its first term alone.
  if (n == 1 || is_zero(result)) return result;
  const int nm1 = n - 1;
  double w = d;
  // k: index of the largest term.
  int k = 0;
  bool increasing = false;
  if (b > 1.0) {
    // When y is at most 1e-4, every term counts as growing and all are summed without a stopping
    // test.
    if (y <= 1e-4) {
      k = nm1;
      increasing = true;
    } else {
      // The terms grow while r stays at least 1. k is the count of growing terms, capped at n - 1.
      // For example, a = 2, b = 10, x = y = 0.5 gives r = 7, so k = 7 for n = 20.
      const double r = (b - 1.0) * x / y - a;
      if (r >= 1.0) {
        k = nm1;
        const double t = nm1;
        if (r < t) k = static_cast<int>(r);
        increasing = true;
      }
    }
  }
  if (increasing) {
    // The increasing terms.
    for (int i = 1; i <= k; ++i) {
      const double l = i - 1;
      d = ((apb + l) / (ap1 + l)) * x * d;
      w = w + d;
    }
  }
  if (k != nm1) {
    // The remaining terms.
    for (int i = k + 1; i <= nm1; ++i) {
      const double l = i - 1;
      d = ((apb + l) / (ap1 + l)) * x * d;
      w = w + d;
      // Only the falling terms may stop early, once a term is no more than eps times the sum.
      if (d <= eps * w) break;
    }
  }
  return result * w;
}

// Continued fraction for I_x(a, b), used for a, b > 1 with lambda = (a + b) y - b >= 0. The brcomp
// factor multiplies the converged fraction.
double bfrac(double a, double b, double x, double y, double lambda, double eps) {
  double result = brcomp(a, b, x, y);
  if (is_zero(result)) return result;
  const double c = 1.0 + lambda;
  const double c0 = b / a;
  const double c1 = 1.0 + 1.0 / a;
  const double yp1 = y + 1.0;
  double n = 0.0;
  double p = 1.0;
  double s = a + 1.0;
  double an = 0.0;
  double bn = 1.0;
  double anp1 = 1.0;
  double bnp1 = c / c1;
  double r = c1 / c;
  for (;;) {
    n = n + 1.0;
    double t = n / a;
    const double w = n * (b - n) * x;
    double e = a / s;
    const double alpha = (p * (p + c0) * e * e) * (w * x);
    e = (1.0 + t) / (c1 + t + t);
    const double beta = n + w / s + e * (c + n * yp1);
    p = 1.0 + t;
    s = s + 2.0;
    // Update an, bn, anp1 and bnp1.
    t = alpha * an + beta * anp1;
    an = anp1;
    anp1 = t;
    t = alpha * bn + beta * bnp1;
    bn = bnp1;
    bnp1 = t;
    const double r0 = r;
    r = anp1 / bnp1;
    // Stops when two successive convergents agree to eps relative to the newer one.
    if (std::fabs(r - r0) <= eps * r) break;
    // Rescale.
    an = an / bnp1;
    bn = bn / bnp1;
    anp1 = r;
    bnp1 = 1.0;
  }
  return result * r;
}

// Asymptotic expansion of I_x(a, b) for large a and b with small lambda. Only a, b and lambda are
// needed, not x.
double basym(double a, double b, double lambda, double eps) {
  // num: the largest n of the expansion, even; the arrays hold num + 1.
  constexpr int num = 20;
  constexpr double e0 = 1.12837916709551e0;  // 2/sqrt(pi)
  constexpr double e1 = .353553390593274e0;  // 2^(-3/2)
  // Index 0 unused: the arrays count from 1 as the expansion does.
  double a0[num + 2], b0[num + 2], c[num + 2], d[num + 2];
  double h, r0, r1, w0;
  if (a < b) {
    h = a / b;
    r0 = 1.0 / (1.0 + h);
    r1 = (b - a) / b;
    w0 = 1.0 / std::sqrt(a * (1.0 + h));
  } else {
    h = b / a;
    r0 = 1.0 / (1.0 + h);
    r1 = (b - a) / a;
    w0 = 1.0 / std::sqrt(b * (1.0 + h));
  }
  // f is at least 0. When exp(-f) is zero, the result is 0.
  const double f = a * rlog1(-lambda / a) + b * rlog1(lambda / b);
  const double t = std::exp(-f);
  if (is_zero(t)) return 0.0;
  const double z0 = std::sqrt(f);
  const double z = 0.5 * (z0 / e1);
  const double z2 = f + f;

  a0[1] = (2.0 / 3.0) * r1;
  c[1] = -0.5 * a0[1];
  d[1] = -c[1];
  double j0 = (0.5 / e0) * erfc1(1, z0);
  double j1 = e1;
  double sum = j0 + d[1] * w0 * j1;

  double s = 1.0;
  const double h2 = h * h;
  double hn = 1.0;
  double w = w0;
  double znm1 = z;
  double zn = z2;
  // Each pass adds the terms for n and n + 1. It stops at num or when both are within eps of the
  // sum.
  for (int n = 2; n <= num; n += 2) {
    hn = h2 * hn;
    a0[n] = 2.0 * r0 * (1.0 + h * hn) / (n + 2.0);
    const int np1 = n + 1;
    s = s + hn;
    a0[np1] = 2.0 * r1 * s / (n + 3.0);

    // b0 holds the coefficients of the (i + 1) / 2 negative power of the series in a0. c and d are
    // then built from them recursively.
    for (int i = n; i <= np1; ++i) {
      const double r = -0.5 * (i + 1.0);
      b0[1] = r * a0[1];
      for (int m = 2; m <= i; ++m) {
        double bsum = 0.0;
        for (int j = 1; j <= m - 1; ++j) {
          const int mmj = m - j;
          bsum = bsum + (j * r - mmj) * a0[j] * b0[mmj];
        }
        b0[m] = r * a0[m] + bsum / m;
      }
      c[i] = b0[i] / (i + 1.0);
      double dsum = 0.0;
      for (int j = 1; j <= i - 1; ++j) {
        dsum = dsum + d[i - j] * c[j];
      }
      d[i] = -(dsum + c[i]);
    }

    // j0 and j1 advance by the recurrence that adds e1 times the next power of z.
    j0 = e1 * znm1 + (n - 1.0) * j0;
    j1 = e1 * zn + n * j1;
    znm1 = z2 * znm1;
    zn = z2 * zn;
    w = w0 * w;
    const double t0 = d[n] * w * j0;
    w = w0 * w;
    const double t1 = d[np1] * w * j1;
    sum = sum + (t0 + t1);
    if ((std::fabs(t0) + std::fabs(t1)) <= eps * sum) break;
  }
  const double u = std::exp(-bcorr(a, b));
  return e0 * t * u * sum;
}

// Sets p = P(a, x) and q = Q(a, x), the regularised incomplete gamma ratios. r must be exp(-x) x^a
// / Gamma(a), as BGRAT passes it, and is used only in the continued fraction.
void grat1(double a, double x, double r, double& p, double& q, double eps) {
  // When a x is zero, the result is 0 and 1, or 1 and 0, by whether x <= a.
  if (is_zero(a * x)) {
    if (x <= a) {
      p = 0.0;
      q = 1.0;
    } else {
      p = 1.0;
      q = 0.0;
    }
    return;
  }
  // a = 0.5 goes through erf or erfc of sqrt(x).
  if (a == 0.5) {
    if (x < 0.25) {
      p = erf(std::sqrt(x));
      q = 0.5 + (0.5 - p);
    } else {
      q = erfc1(0, std::sqrt(x));
      p = 0.5 + (0.5 - q);
    }
    return;
  }
  if (x < 1.1) {
    // Taylor series for P(a, x) / x^a.
    double an = 3.0;
    double c = x;
    double sum = x / (a + 3.0);
    const double tol = 0.1 * eps / (a + 1.0);
    double t;
    do {
      an = an + 1.0;
      c = -c * (x / an);
      t = c / (a + an);
      sum = sum + t;
    } while (std::fabs(t) > tol);
    const double j = a * x * ((sum / 6.0 - 0.5 / (a + 2.0)) * x + 1.0 / (a + 1.0));

    const double z = a * std::log(x);
    const double h = gam1(a);
    const double g = 1.0 + h;
    // direct chooses between forming p from x^a, and forming q from rexp(z), which avoids
    // subtracting from 1.
    const bool direct = x < 0.25 ? z <= -.13394 : a >= x / 2.59;
    if (direct) {
      const double w = std::exp(z);
      p = w * g * (0.5 + (0.5 - j));
      q = 0.5 + (0.5 - p);
      return;
    }
    const double l = rexp(z);
    const double w = 0.5 + (0.5 + l);
    q = (w * j - l) * g - h;
    // A negative q is set to 0 with p = 1.
    if (q < 0.0) {
      p = 1.0;
      q = 0.0;
      return;
    }
    p = 0.5 + (0.5 - q);
    return;
  }
  // Continued fraction.
  double a2nm1 = 1.0;
  double a2n = 1.0;
  double b2nm1 = x;
  double b2n = x + (1.0 - a);
  double c = 1.0;
  double am0, an0;
  do {
    a2nm1 = x * a2n + c * a2nm1;
    b2nm1 = x * b2n + c * b2nm1;
    am0 = a2nm1 / b2nm1;
    c = c + 1.0;
    const double cma = c - a;
    a2n = a2nm1 + cma * a2n;
    b2n = b2nm1 + cma * b2n;
    an0 = a2n / b2n;
  } while (std::fabs(an0 - am0) >= eps * an0);
  q = r * an0;
  p = 0.5 + (0.5 - q);
}

// Adds to w an expansion of I_x(a, b) for a large next to b. ierr stays 1, and w unchanged, on any
// early return: a zero factor or a sum that is not positive.
void BGRAT(double a, double b, double x, double y, double& w, double eps, int& ierr) {
  constexpr int kTerms = 30;
  double c[kTerms + 1], d[kTerms + 1];  // index 0 unused
  const double bm1 = (b - 0.5) - 0.5;
  const double nu = a + 0.5 * bm1;
  // ln x comes from alnrel(-y) when y is at most 0.375.
  const double lnx = y > 0.375 ? std::log(x) : alnrel(-y);
  const double z = -nu * lnx;
  ierr = 1;
  if (is_zero(b * z)) return;
  // r = exp(-z) z^b / Gamma(b).
  double r = b * (1.0 + gam1(b)) * std::exp(b * std::log(z));
  r = r * std::exp(a * lnx) * std::exp(0.5 * bm1 * lnx);
  double u = algdiv(b, a) + b * std::log(nu);
  u = r * std::exp(-u);
  if (is_zero(u)) return;
  double p, q;
  grat1(b, z, r, p, q, eps);

  const double v = 0.25 * (1.0 / nu) * (1.0 / nu);
  const double t2 = 0.25 * lnx * lnx;
  // The value already in w enters the stopping test, so terms stop once small next to the total.
  const double l = w / u;
  double j = q / r;
  double sum = j;
  double t = 1.0;
  double cn = 1.0;
  double n2 = 0.0;
  // At most 30 terms. Running out without convergence still adds the sum and sets ierr 0.
  for (int n = 1; n <= kTerms; ++n) {
    const double bp2n = b + n2;
    j = (bp2n * (bp2n + 1.0) * j + (z + bp2n + 1.0) * t) * v;
    n2 = n2 + 2.0;
    t = t * t2;
    cn = cn / (n2 * (n2 + 1.0));
    c[n] = cn;
    double s = 0.0;
    if (n > 1) {
      double coef = b - n;
      for (int i = 1; i <= n - 1; ++i) {
        s = s + coef * c[i] * d[n - i];
        coef = coef + b;
      }
    }
    d[n] = bm1 * cn + s / n;
    const double dj = d[n] * j;
    sum = sum + dj;
    if (sum <= 0.0) return;
    if (std::fabs(dj) <= eps * (sum + l)) break;
  }
  ierr = 0;
  w = w + u * sum;
}

}  // namespace toms708

// Runs the plan made by plan_bratio, which has already set ierr and, for the special cases, w and
// w1.
void bratio(double a, double b, double x, double y, double& w, double& w1, int& ierr,
            Console& console) {
  using toms708::BetaMethod;
  const toms708::BetaPlan p = toms708::plan_bratio(a, b, x, y, w, w1, ierr);
  double a0 = p.a0, b0 = p.b0;
  const double x0 = p.x0, y0 = p.y0, eps = p.eps;
  int ierr1 = 0;
  switch (p.method) {
    case BetaMethod::kInvalid:
    case BetaMethod::kXZero:
    case BetaMethod::kYZero:
    case BetaMethod::kAZero:
    case BetaMethod::kBZero:
    case BetaMethod::kTinyAB:
      // Special cases and argument errors are already complete; swapped is never set for them.
      return;
    case BetaMethod::kFpser:
      w = toms708::fpser(a0, b0, x0, eps);
      // 0.5 + (0.5 - w) is 1 - w.
      w1 = 0.5 + (0.5 - w);
      break;
    case BetaMethod::kApser:
      w1 = toms708::apser(a0, b0, x0, eps);
      w = 0.5 + (0.5 - w1);
      break;
    case BetaMethod::kBpser:
      w = toms708::bpser(a0, b0, x0, eps);
      w1 = 0.5 + (0.5 - w);
      break;
    case BetaMethod::kBpserComplement:
      w1 = toms708::bpser(b0, a0, y0, eps);
      w = 0.5 + (0.5 - w1);
      break;
    case BetaMethod::kBfrac:
      // bfrac runs at 15 eps and basym at 100 eps; the other methods use eps.
      w = toms708::bfrac(a0, b0, x0, y0, p.lambda, 15.0 * eps);
      w1 = 0.5 + (0.5 - w);
      break;
    case BetaMethod::kBupBgrat:
    case BetaMethod::kBgrat:
      // 20 steps of bup on the complement, then BGRAT at b0 + 20 adds the rest. A BGRAT failure
      // here ends the program through fatal_stop.
      if (p.method == BetaMethod::kBupBgrat) {
        constexpr int n = 20;
        w1 = toms708::bup(b0, a0, y0, x0, n, eps);
        b0 = b0 + n;
      }
      toms708::BGRAT(b0, a0, y0, x0, w1, eps, ierr1);
      if (ierr1 != 0) fatal_stop(console, "Error in BGRAT");
      w = 0.5 + (0.5 - w1);
      break;
    case BetaMethod::kBupBpser:
      // bup over the exchanged arguments gives I_x(a0, B) - I_x(a0, b0), where B = b0 + n is the
      // b0 before the plan split it. Adding bpser at the fraction b0 gives I_x(a0, B). For
      // example, B = 5.3 gives five steps from 0.3.
      w = toms708::bup(b0, a0, y0, x0, p.n, eps);
      w = w + toms708::bpser(a0, b0, x0, eps);
      w1 = 0.5 + (0.5 - w);
      break;
    case BetaMethod::kBupBupBgrat:
    case BetaMethod::kBupBgratLarge:
      w = toms708::bup(b0, a0, y0, x0, p.n, eps);
      if (p.method == BetaMethod::kBupBupBgrat) {
        constexpr int n = 20;
        w = w + toms708::bup(a0, b0, x0, y0, n, eps);
        a0 = a0 + n;
      }
      // A failure here leaves w as the recurrence made it.
      toms708::BGRAT(a0, b0, x0, y0, w, eps, ierr1);
      w1 = 0.5 + (0.5 - w);
      break;
    case BetaMethod::kBasym:
      w = toms708::basym(a0, b0, p.lambda, 100.0 * eps);
      w1 = 0.5 + (0.5 - w);
      break;
  }
  // Undoes the plan's exchange, so w is I_x(a, b) for the arguments as given.
  if (p.swapped) std::swap(w, w1);
}

}  // namespace dorek
