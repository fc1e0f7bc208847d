/*
 * Copies a fit's estimates to and from the flat parameter vector, in the order B1/K, MSY, Fmsy,
 * q(1..nq), then the exponent when the vector has room for it. The two functions mirror each other
 * over the elements they share.
 */
#include "fitting/control/fit_results.h"

#include <cassert>

namespace dorek {

void to_parameter_vector(const FitEstimates& e, int nq, std::span<double> x) {
  assert(x.size() == static_cast<size_t>(nq + 3) || x.size() == static_cast<size_t>(nq + 4));
  x[0] = e.b1k;
  x[1] = e.msy;
  x[2] = e.fmsy;
  // q is indexed from 1, so q(i) lands at x[2 + i]. With nq = 2, q(1) and q(2) go to x[3] and
  // x[4].
  for (int i = 1; i <= nq; ++i) x[static_cast<size_t>(2 + i)] = e.q(i);
  if (x.size() == static_cast<size_t>(nq + 4)) x[static_cast<size_t>(nq + 3)] = e.exponent;
}

void from_parameter_vector(std::span<const double> x, int nq, FitEstimates& e) {
  assert(x.size() == static_cast<size_t>(nq + 3) || x.size() == static_cast<size_t>(nq + 4));
  e.b1k = x[0];
  e.msy = x[1];
  e.fmsy = x[2];
  for (int i = 1; i <= nq; ++i) e.q(i) = x[static_cast<size_t>(2 + i)];
  if (x.size() == static_cast<size_t>(nq + 4)) e.exponent = x[static_cast<size_t>(nq + 3)];
}

}  // namespace dorek
