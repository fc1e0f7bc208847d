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

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace dorek {

// Largest number of parameters: the size of the fixed work vectors.
inline constexpr int kAmoebaMaxDim = 16;
// Points that amoeba_batched evaluates together at most.
inline constexpr int kAmoebaLanes = 4;

// The trial point along the line from a vertex through the centroid of the
// opposite face: with fac1 = (1 - fac) / ndim and fac2 = fac1 - fac,
// out(j) = psum(j) fac1 - vertex(j) fac2 (fac = -1 reflects, 2 expands,
// 0.5 contracts halfway), where psum holds the per-parameter sums over all
// vertices and vertex(j) is vertex[j * stride].
inline void amoeba_point(const double* psum, const double* vertex, int stride, int ndim,
                         double fac, double* out) {
  const double fac1 = (1 - fac) / ndim;
  const double fac2 = fac1 - fac;
  for (int j = 0; j < ndim; ++j) out[j] = psum[j] * fac1 - vertex[j * stride] * fac2;
}

// Vertex ihi (0-based row) of p replaced by ptry, which is better: psum
// follows.
inline void amoeba_replace(std::span<double> p, std::span<double> psum, int mp, int ndim,
                           int ihi, const double* ptry) {
  for (int j = 0; j < ndim; ++j) {
    psum[j] = ptry[j] + (psum[j] - p[ihi + j * mp]);
    p[ihi + j * mp] = ptry[j];
  }
}

// One trial point along the line from the worst vertex ihi (0-based row)
// through the centroid of the opposite face (amoeba_point). When the
// objective there is strictly below y[ihi], the trial point replaces
// vertex ihi and psum (the per-parameter sums over all vertices) is
// updated. Returns the objective at the trial point.
template <class F>
double amoeba_try(std::span<double> p, std::span<double> y, std::span<double> psum, int mp,
                  [[maybe_unused]] int np, int ndim, F& funk, int ihi, double fac) {
  if (ndim < 1 || ndim > kAmoebaMaxDim) {
    throw std::invalid_argument("amoeba_try: ndim outside the work vectors");
  }
  std::array<double, kAmoebaMaxDim> ptry;
  amoeba_point(psum.data(), &p[ihi], mp, ndim, fac, ptry.data());
  const double ytry = funk(std::span<const double>(ptry.data(), ndim));
  if (ytry < y[ihi]) {
    y[ihi] = ytry;
    amoeba_replace(p, psum, mp, ndim, ihi, ptry.data());
  }
  return ytry;
}

namespace amoeba_detail {

inline void check(std::span<double> p, std::span<double> y, int mp, int np, int ndim) {
  if (ndim < 1 || ndim > kAmoebaMaxDim || mp < ndim + 1 || np < ndim ||
      p.size() < static_cast<std::size_t>(mp) * static_cast<std::size_t>(np) ||
      y.size() < static_cast<std::size_t>(mp)) {
    throw std::invalid_argument("AMOEBA: simplex arrays do not fit ndim");
  }
}

// Evaluates every point when the minimiser needs it.
template <class F>
struct Sequential {
  F& funk;
  int ndim;
  void step(const double*, const double*, int) {}
  double value(const double* x) { return funk(std::span<const double>(x, ndim)); }
  // The vertices rows[0..n-1] of p, in that order, into y.
  void rows(std::span<const double> p, int mp, const int* rows, int n, std::span<double> y) {
    std::array<double, kAmoebaMaxDim> vertex;  // contiguous
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < ndim; ++j) vertex[j] = p[rows[k] + j * mp];
      y[rows[k]] = value(vertex.data());
    }
  }
};

// Evaluates the candidate points of a step together, and the vertices of
// a shrink in groups, through a batch objective (see amoeba_batched).
template <class B>
struct Batched {
  B& batch;
  int ndim;
  std::array<std::array<double, kAmoebaMaxDim>, kAmoebaLanes> point{};
  std::array<double, kAmoebaLanes> f{};
  int n = 0;

  void run() {
    const double* x[kAmoebaLanes];
    for (int l = 0; l < n; ++l) x[l] = point[l].data();
    batch.evaluate(n, x, f.data());
  }
  // Before a step: the reflection of the worst vertex and the other points
  // the step may need, in the order of their chances: the contraction from
  // the worst vertex (the reflection rejected), then, for a reflection
  // that replaces the worst vertex, the contraction from it and the
  // expansion.
  void step(const double* psum, const double* worst, int stride) {
    const int width = std::clamp(batch.step_lanes(), 1, kAmoebaLanes);
    amoeba_point(psum, worst, stride, ndim, -1.0, point[0].data());
    n = 1;
    if (width >= 2) amoeba_point(psum, worst, stride, ndim, 0.5, point[n++].data());
    if (width >= 3) {
      const double* r = point[0].data();
      std::array<double, kAmoebaMaxDim> psum_r;  // psum after r replaced the worst vertex
      for (int j = 0; j < ndim; ++j) psum_r[j] = r[j] + (psum[j] - worst[j * stride]);
      amoeba_point(psum_r.data(), r, 1, ndim, 0.5, point[n++].data());
      if (width >= 4) amoeba_point(psum_r.data(), r, 1, ndim, 2.0, point[n++].data());
    }
    run();
  }
  // The value at x as the sequential minimiser evaluates it now: from the
  // batch when x is one of its points (bit for bit), else evaluated alone.
  double value(const double* x) {
    for (int l = 0; l < n; ++l) {
      if (std::memcmp(point[l].data(), x, sizeof(double) * ndim) == 0) {
        batch.take(l);
        return f[l];
      }
    }
    std::copy(x, x + ndim, point[0].begin());
    n = 1;
    run();
    batch.take(0);
    return f[0];
  }
  void rows(std::span<const double> p, int mp, const int* rows, int count, std::span<double> y) {
    for (int k0 = 0; k0 < count; k0 += kAmoebaLanes) {
      n = std::min(kAmoebaLanes, count - k0);
      for (int l = 0; l < n; ++l) {
        for (int j = 0; j < ndim; ++j) point[l][j] = p[rows[k0 + l] + j * mp];
      }
      run();
      for (int l = 0; l < n; ++l) {
        batch.take(l);
        y[rows[k0 + l]] = f[l];
      }
    }
    n = 0;
  }
};

// The minimiser, with the evaluations made by ev.
template <class Ev>
void run(std::span<double> p, std::span<double> y, int mp, int ndim, double ftol, Ev& ev,
         int& nfunk, int nmax) {
  const int mpts = ndim + 1;
  std::array<double, kAmoebaMaxDim> psum_store;
  std::array<double, kAmoebaMaxDim> ptry;
  const std::span<double> psum(psum_store.data(), ndim);
  auto at = [&](int i, int j) -> double& { return p[i + j * mp]; };
  // amoeba_try with the value from ev.
  auto trial = [&](int ihi, double fac) {
    amoeba_point(psum.data(), &p[ihi], mp, ndim, fac, ptry.data());
    const double ytry = ev.value(ptry.data());
    if (ytry < y[ihi]) {
      y[ihi] = ytry;
      amoeba_replace(p, psum, mp, ndim, ihi, ptry.data());
    }
    return ytry;
  };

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
      ev.step(psum.data(), &p[ihi], mp);
      double ytry = trial(ihi, -1.0);
      if (ytry <= y[ilo]) {
        trial(ihi, 2.0);
      } else if (ytry >= y[inhi]) {
        const double ysave = y[ihi];  // after the reflection, if it was kept
        ytry = trial(ihi, 0.5);
        if (ytry >= ysave) shrink = true;
      } else {
        --nfunk;  // only the reflection was evaluated
      }
    }
    // Shrink every vertex halfway towards the best one.
    std::array<int, kAmoebaMaxDim> rows;
    int count = 0;
    for (int i = 0; i < mpts; ++i) {
      if (i == ilo) continue;
      for (int j = 0; j < ndim; ++j) at(i, j) = 0.5 * (at(i, j) + at(ilo, j));
      rows[count++] = i;
    }
    ev.rows(p, mp, rows.data(), count, y);
    nfunk += ndim;
  }
}

}  // namespace amoeba_detail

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
  amoeba_detail::check(p, y, mp, np, ndim);
  amoeba_detail::Sequential<std::remove_reference_t<F>> ev{funk, ndim};
  amoeba_detail::run(p, y, mp, ndim, ftol, ev, nfunk, nmax);
}

// AMOEBA with the evaluations batched: the candidate points of a step are
// evaluated together before the step needs them, and the vertices of a
// shrink in groups. The minimiser takes, of every batch, the values the
// sequential rule asks for, in its order, so that p, y and nfunk end as
// AMOEBA leaves them, through the same points. batch is an object with
//   int step_lanes() const;  // candidate points a step evaluates together,
//                            // 1 to kAmoebaLanes (in the order of step())
//   void evaluate(int n, const double* const* x, double* f);
//                            // the values at n <= kAmoebaLanes points of
//                            // ndim values, with no other effect
//   void take(int lane);     // the sequential minimiser evaluates point
//                            // `lane` of the last evaluate here
// evaluate must give, for a point, what funk gives there, whatever else it
// was evaluated with; take sees exactly the sequential run's evaluations.
template <class B>
void amoeba_batched(std::span<double> p, std::span<double> y, int mp, int np, int ndim,
                    double ftol, B& batch, int& nfunk, int nmax) {
  amoeba_detail::check(p, y, mp, np, ndim);
  amoeba_detail::Batched<B> ev{batch, ndim};
  amoeba_detail::run(p, y, mp, ndim, ftol, ev, nfunk, nmax);
}

}  // namespace dorek

#endif  // DOREK_NUMERICS_SIMPLEX_H_
