// Downhill simplex minimiser (Nelder and Mead): reflection, expansion,
// one-dimensional contraction and shrink.
//
// The simplex is the caller's mp x np matrix p stored column by column:
// vertex i (0-based row, 0..ndim) has parameter j (0-based column,
// 0..ndim-1) at p[i + j * mp], so mp is the stride between consecutive
// parameters of one vertex. y[i] is the objective value at vertex i.
// The fit's simplex has mp = 17 rows and np = 16 columns.
//
// The objective is any callable taking std::span<const double> of ndim
// parameters and returning double; it is called directly (a template, no
// allocation and no indirection per evaluation).
#ifndef DOREK_NUMERICS_SIMPLEX_H_
#define DOREK_NUMERICS_SIMPLEX_H_

#include <array>
#include <cmath>
#include <cstddef>
#include <span>
#include <stdexcept>
#include <utility>

namespace dorek {

// Largest number of parameters: the size of the fixed work vectors.
inline constexpr int kAmoebaMaxDim = 16;

// One trial point along the line from the worst vertex ihi (0-based row)
// through the centroid of the opposite face: with fac1 = (1 - fac) / ndim
// and fac2 = fac1 - fac, ptry(j) = psum(j) fac1 - p(ihi, j) fac2 (fac = -1
// reflects, 2 expands, 0.5 contracts halfway). When the objective there is
// strictly below y[ihi], the trial point replaces vertex ihi and psum (the
// per-parameter sums over all vertices) is updated. Returns the objective
// at the trial point.
template <class F>
double amoeba_try(std::span<double> p, std::span<double> y, std::span<double> psum, int mp,
                  [[maybe_unused]] int np, int ndim, F& funk, int ihi, double fac) {
  if (ndim < 1 || ndim > kAmoebaMaxDim) {
    throw std::invalid_argument("amoeba_try: ndim outside the work vectors");
  }
  std::array<double, kAmoebaMaxDim> ptry;
  const double fac1 = (1 - fac) / ndim;
  const double fac2 = fac1 - fac;
  for (int j = 0; j < ndim; ++j) ptry[j] = psum[j] * fac1 - p[ihi + j * mp] * fac2;
  const double ytry = funk(std::span<const double>(ptry.data(), ndim));
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    for (int j = 0; j < ndim; ++j) {
      psum[j] = ptry[j] + (psum[j] - p[ihi + j * mp]);
      p[ihi + j * mp] = ptry[j];
    }
  }
  return ytry;
}

// Minimises funk over ndim parameters (1..kAmoebaMaxDim), starting from the
// simplex in rows 0..ndim of p with the matching objective values in y
// (supplied by the caller, not evaluated here). Ends when the relative
// spread 2 |y_hi - y_lo| / (|y_lo| + |y_hi| + 1e-50) is below ftol, or when
// nfunk has reached nmax at the start of a step (so nfunk may end up to
// ndim + 1 above nmax). nfunk is the number of objective evaluations made
// by this call. On return row 0 and y[0] hold the best vertex; the other
// rows the rest of the final simplex. Among equal lowest values the last
// row counts as best. Never prints and never ends the program; a
// dimension that the arrays cannot hold (a bug in the caller) throws
// std::invalid_argument.
template <class F>
void AMOEBA(std::span<double> p, std::span<double> y, int mp, int np, int ndim, double ftol,
            F&& funk, int& nfunk, int nmax) {
  if (ndim < 1 || ndim > kAmoebaMaxDim || mp < ndim + 1 || np < ndim ||
      p.size() < static_cast<std::size_t>(mp) * static_cast<std::size_t>(np) ||
      y.size() < static_cast<std::size_t>(mp)) {
    throw std::invalid_argument("AMOEBA: simplex arrays do not fit ndim");
  }
  const int mpts = ndim + 1;
  std::array<double, kAmoebaMaxDim> psum_store;
  std::array<double, kAmoebaMaxDim> vertex;  // a shrunk vertex, contiguous
  const std::span<double> psum(psum_store.data(), ndim);
  auto at = [&](int i, int j) -> double& { return p[i + j * mp]; };

  nfunk = 0;
  int ilo, ihi, inhi;
  for (;;) {
    // Centroid sums, recomputed from scratch only here (at the start and
    // after a shrink); the trial step keeps them up to date otherwise.
    for (int j = 0; j < ndim; ++j) {
      double sum = 0;
      for (int i = 0; i < mpts; ++i) sum += at(i, j);
      psum[j] = sum;
    }
    bool shrink = false;
    while (!shrink) {
      // Rank the vertices: ilo the lowest (the last of equal lowest
      // values), ihi the highest and inhi the next highest, in exactly this
      // order of tests, which settles every tie.
      ilo = 0;
      if (y[0] > y[1]) {
        ihi = 0;
        inhi = 1;
      } else {
        ihi = 1;
        inhi = 0;
      }
      for (int i = 0; i < mpts; ++i) {
        if (y[i] <= y[ilo]) ilo = i;
        if (y[i] > y[ihi]) {
          inhi = ihi;
          ihi = i;
        } else if (y[i] > y[inhi] && i != ihi) {
          inhi = i;
        }
      }
      const double rtol =
          2 * std::fabs(y[ihi] - y[ilo]) / (std::fabs(y[ilo]) + std::fabs(y[ihi]) + 1e-50);
      if (rtol < ftol || nfunk >= nmax) {
        // Best vertex into row 0.
        std::swap(y[0], y[ilo]);
        for (int j = 0; j < ndim; ++j) std::swap(at(0, j), at(ilo, j));
        return;
      }
      nfunk += 2;
      double ytry = amoeba_try(p, y, psum, mp, np, ndim, funk, ihi, -1.0);
      if (ytry <= y[ilo]) {
        amoeba_try(p, y, psum, mp, np, ndim, funk, ihi, 2.0);
      } else if (ytry >= y[inhi]) {
        const double ysave = y[ihi];  // after the reflection, if it was kept
        ytry = amoeba_try(p, y, psum, mp, np, ndim, funk, ihi, 0.5);
        if (ytry >= ysave) shrink = true;
      } else {
        --nfunk;  // only the reflection was evaluated
      }
    }
    // Shrink every vertex halfway towards the best one.
    for (int i = 0; i < mpts; ++i) {
      if (i == ilo) continue;
      for (int j = 0; j < ndim; ++j) {
        at(i, j) = 0.5 * (at(i, j) + at(ilo, j));
        vertex[j] = at(i, j);
      }
      y[i] = funk(std::span<const double>(vertex.data(), ndim));
    }
    nfunk += ndim;
  }
}

}  // namespace dorek

#endif  // DOREK_NUMERICS_SIMPLEX_H_
