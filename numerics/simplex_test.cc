#include "numerics/simplex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <span>
#include <stdexcept>
#include <vector>

namespace dorek {
namespace {

// A simplex of ndim + 1 vertices in an mp x np column-major matrix, as the
// fit holds it (17 x 16).
struct Simplex {
  int mp, np, ndim;
  std::vector<double> p, y;
  Simplex(int ndim_, int mp_ = 17, int np_ = 16)
      : mp(mp_), np(np_), ndim(ndim_), p(mp_ * np_, 0.0), y(mp_, 0.0) {}
  double& at(int i, int j) { return p[i + j * mp]; }
  std::vector<double> row(int i) {
    std::vector<double> r(ndim);
    for (int j = 0; j < ndim; ++j) r[j] = at(i, j);
    return r;
  }
  // Vertex 0 at start, vertex i (1..ndim) moved by step along parameter i.
  template <class F>
  void around(const std::vector<double>& start, double step, F&& f) {
    for (int i = 0; i <= ndim; ++i) {
      for (int j = 0; j < ndim; ++j) at(i, j) = start[j] + (i == j + 1 ? step : 0.0);
      y[i] = f(std::span<const double>(row(i)));
    }
  }
};

// Counts the evaluations of an objective.
template <class F>
struct Counted {
  F f;
  int calls = 0;
  double operator()(std::span<const double> x) {
    ++calls;
    return f(x);
  }
};

// Rosenbrock's valley, lifted by 1: the convergence test is relative, so a
// minimum of 0 could never meet it.
double rosenbrock(std::span<const double> x) {
  return 1 + 100 * (x[1] - x[0] * x[0]) * (x[1] - x[0] * x[0]) + (1 - x[0]) * (1 - x[0]);
}

// Minimum 1 at x = 1, y = 2 for any z (the third parameter is flat).
double flat_bowl(std::span<const double> x) {
  return 1 + (x[0] - 1) * (x[0] - 1) + 4 * (x[1] - 2) * (x[1] - 2);
}

// After a call: row 0 is the best vertex and every y matches its vertex.
template <class F>
void expect_consistent(Simplex& s, F& f) {
  for (int i = 0; i <= s.ndim; ++i) {
    EXPECT_EQ(s.y[i], f(std::span<const double>(s.row(i)))) << "vertex " << i;
    EXPECT_LE(s.y[0], s.y[i]);
  }
}

TEST(Amoeba, Rosenbrock) {
  Simplex s(2);
  s.around({-1.2, 1.0}, 0.5, rosenbrock);
  Counted<double (*)(std::span<const double>)> f{rosenbrock};
  int nfunk = -1;
  AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 1e-14, f, nfunk, 50000);
  EXPECT_EQ(nfunk, f.calls);
  EXPECT_LT(nfunk, 50000);  // converged, not stopped by the budget
  EXPECT_NEAR(s.at(0, 0), 1.0, 1e-5);
  EXPECT_NEAR(s.at(0, 1), 1.0, 1e-5);
  EXPECT_NEAR(s.y[0], 1.0, 1e-12);
  auto plain = rosenbrock;
  expect_consistent(s, plain);
}

TEST(Amoeba, QuadraticBowlWithAFlatDirection) {
  Simplex s(3);
  s.around({-2.0, 5.0, 0.3}, 1.0, flat_bowl);
  Counted<double (*)(std::span<const double>)> f{flat_bowl};
  int nfunk = -1;
  AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 1e-12, f, nfunk, 50000);
  EXPECT_EQ(nfunk, f.calls);
  EXPECT_LT(nfunk, 50000);
  EXPECT_NEAR(s.y[0], 1.0, 1e-11);
  EXPECT_NEAR(s.at(0, 0), 1.0, 1e-5);
  EXPECT_NEAR(s.at(0, 1), 2.0, 1e-5);
  EXPECT_TRUE(std::isfinite(s.at(0, 2)));
  auto plain = flat_bowl;
  expect_consistent(s, plain);
}

TEST(Amoeba, OneDimension) {
  auto parabola = [](std::span<const double> x) { return 3 + (x[0] - 0.3) * (x[0] - 0.3); };
  Simplex s(1, 2, 1);
  s.around({4.0}, 1.0, parabola);
  int nfunk = 0;
  AMOEBA(s.p, s.y, 2, 1, 1, 1e-15, parabola, nfunk, 1000);
  EXPECT_LT(nfunk, 1000);
  EXPECT_NEAR(s.at(0, 0), 0.3, 1e-6);
}

TEST(Amoeba, OneDimensionStopsOnEqualValuesAroundTheMinimum) {
  // From (4, 5) the steps reach (0, 0.5), whose values are equal about the
  // minimum at 0.25: the spread is 0 and the later row, 0.5, comes first.
  auto parabola = [](std::span<const double> x) { return 3 + (x[0] - 0.25) * (x[0] - 0.25); };
  Simplex s(1, 2, 1);
  s.around({4.0}, 1.0, parabola);
  int nfunk = 0;
  AMOEBA(s.p, s.y, 2, 1, 1, 1e-15, parabola, nfunk, 1000);
  EXPECT_EQ(nfunk, 8);
  EXPECT_EQ(s.row(0), (std::vector<double>{0.5}));
  EXPECT_EQ(s.row(1), (std::vector<double>{0.0}));
}

TEST(Amoeba, LambdaFunctionPointerAndFunctionAllWork) {
  Simplex a(2), b(2), c(2);
  for (Simplex* s : {&a, &b, &c}) s->around({-1.2, 1.0}, 0.5, rosenbrock);
  int na, nb, nc;
  AMOEBA(
      a.p, a.y, 17, 16, 2, 1e-8, [](std::span<const double> x) { return rosenbrock(x); }, na, 500);
  AMOEBA(b.p, b.y, 17, 16, 2, 1e-8, &rosenbrock, nb, 500);
  AMOEBA(c.p, c.y, 17, 16, 2, 1e-8, rosenbrock, nc, 500);
  EXPECT_EQ(a.p, b.p);
  EXPECT_EQ(a.p, c.p);
  EXPECT_EQ(na, nb);
  EXPECT_EQ(na, nc);
}

// An objective that returns scripted values in order, whatever the point,
// and records the points it was called at; past the script it returns 1e6.
struct Scripted {
  std::vector<double> values;
  std::vector<std::vector<double>> points;
  double operator()(std::span<const double> x) {
    points.emplace_back(x.begin(), x.end());
    return points.size() <= values.size() ? values[points.size() - 1] : 1e6;
  }
};

// The triangle (0,0), (1,0), (0,1) with y = (1, 2, 3): best row 0, worst
// row 2, next worst row 1; psum = (1, 1). The reflection of (0,1) through
// (0.5, 0) is (1,-1); its expansion (1.5,-2); the contraction of (0,1)
// halfway to the centroid (0.25, 0.5).
Simplex triangle(double y0 = 1, double y1 = 2, double y2 = 3) {
  Simplex s(2);
  s.at(1, 0) = 1;
  s.at(2, 1) = 1;
  s.y[0] = y0;
  s.y[1] = y1;
  s.y[2] = y2;
  return s;
}

using Points = std::vector<std::vector<double>>;

TEST(Amoeba, OneScriptedStep) {
  struct Case {
    std::vector<double> script;
    int nfunk;
    Points points;
    Points rows;            // final rows 0, 1, 2
    std::vector<double> y;  // final y 0, 1, 2
    const char* what;
  } cases[] = {
      {{1.5}, 1, {{1, -1}}, {{0, 0}, {1, 0}, {1, -1}}, {1, 2, 1.5}, "reflection kept, no more"},
      {{0.5, 0.7},
       2,
       {{1, -1}, {1.5, -2}},
       {{1, -1}, {1, 0}, {0, 0}},
       {0.5, 2, 1},
       "expansion tried and rejected; best row exchanged into row 0"},
      {{0.5, 0.2},
       2,
       {{1, -1}, {1.5, -2}},
       {{1.5, -2}, {1, 0}, {0, 0}},
       {0.2, 2, 1},
       "expansion kept"},
      {{3.0, 2.5},
       2,
       {{1, -1}, {0.25, 0.5}},
       {{0, 0}, {1, 0}, {0.25, 0.5}},
       {1, 2, 2.5},
       "reflection equal to the worst is not kept: contraction"},
      {{3.5, 3.0, 7, 8},
       4,
       {{1, -1}, {0.25, 0.5}, {0.5, 0}, {0, 0.5}},
       {{0, 0}, {0.5, 0}, {0, 0.5}},
       {1, 7, 8},
       "contraction equal to ysave: shrink"},
      // The reflection (2.5) replaces the worst vertex, so ysave is 2.5 and
      // the contraction is taken from (1,-1): halfway to (0.5,0) is
      // (0.75,-0.5). Its 2.5 equals ysave: shrink towards row 0.
      {{2.5, 2.5, 7, 8},
       4,
       {{1, -1}, {0.75, -0.5}, {0.5, 0}, {0.5, -0.5}},
       {{0, 0}, {0.5, 0}, {0.5, -0.5}},
       {1, 7, 8},
       "ysave after a kept reflection"},
      {{3.5, 2.9},
       2,
       {{1, -1}, {0.25, 0.5}},
       {{0, 0}, {1, 0}, {0.25, 0.5}},
       {1, 2, 2.9},
       "contraction kept"},
  };
  for (const Case& c : cases) {
    Simplex s = triangle();
    Scripted f{c.script, {}};
    int nfunk = -1;
    // The budget of 1 ends the call after one step; ftol 0 never converges.
    AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 0.0, f, nfunk, 1);
    EXPECT_EQ(nfunk, c.nfunk) << c.what;
    EXPECT_EQ(static_cast<int>(f.points.size()), c.nfunk) << c.what;
    EXPECT_EQ(f.points, c.points) << c.what;
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(s.row(i), c.rows[i]) << c.what << " row " << i;
      EXPECT_EQ(s.y[i], c.y[i]) << c.what << " y " << i;
    }
  }
}

TEST(Amoeba, RankingTies) {
  // The worst vertex shows as the one reflected first. Triangle vertices
  // (0,0), (1,0), (0,1); the centroid of the face opposite row 1 is
  // (0, 0.5), opposite row 0 (0.5, 0.5).
  struct Case {
    double y0, y1, y2;
    std::vector<double> reflected;
    const char* what;
  } cases[] = {
      {1, 3, 3, {-1, 1}, "equal highest rows 1 and 2: row 1 is worst"},
      {3, 3, 1, {-1, 1}, "equal highest rows 0 and 1: row 1 is worst"},
      {3, 1, 3, {1, 1}, "equal highest rows 0 and 2: row 0 is worst"},
  };
  for (const Case& c : cases) {
    Simplex s = triangle(c.y0, c.y1, c.y2);
    Scripted f{{2.0}, {}};
    int nfunk = -1;
    AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 0.0, f, nfunk, 1);
    ASSERT_FALSE(f.points.empty()) << c.what;
    EXPECT_EQ(f.points[0], c.reflected) << c.what;
    EXPECT_EQ(nfunk, 1) << c.what;  // 1 < 2 < 3: reflection only
  }
}

TEST(Amoeba, EqualValuesReturnAtOnceWithTheLastRowBest) {
  Simplex s = triangle(5, 5, 5);
  Scripted f;
  int nfunk = -1;
  AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 1e-8, f, nfunk, 50000);
  EXPECT_EQ(nfunk, 0);
  EXPECT_TRUE(f.points.empty());
  EXPECT_EQ(s.row(0), (std::vector<double>{0, 1}));  // row 2 exchanged into row 0
  EXPECT_EQ(s.row(2), (std::vector<double>{0, 0}));
  EXPECT_EQ(s.row(1), (std::vector<double>{1, 0}));
}

TEST(Amoeba, ZeroBudgetOnlyMovesTheBestVertex) {
  struct Case {
    double y0, y1, y2;
    int best;
  } cases[] = {{3, 1, 2, 1}, {2, 1, 1, 2}, {1, 2, 3, 0}, {2, 3, 1, 2}};
  for (const Case& c : cases) {
    Simplex s = triangle(c.y0, c.y1, c.y2);
    const std::vector<double> best_row = s.row(c.best), first_row = s.row(0);
    const double best_y = s.y[c.best];
    Scripted f;
    int nfunk = -1;
    AMOEBA(s.p, s.y, s.mp, s.np, s.ndim, 1e-8, f, nfunk, 0);
    EXPECT_EQ(nfunk, 0);
    EXPECT_TRUE(f.points.empty());
    EXPECT_EQ(s.row(0), best_row);
    EXPECT_EQ(s.y[0], best_y);
    EXPECT_EQ(s.row(c.best), first_row);
  }
}

TEST(Amoeba, OneDimensionFirstRowHigherIsWorst) {
  Simplex s(1, 2, 1);
  s.at(0, 0) = 0;
  s.at(1, 0) = 1;
  s.y[0] = 5;
  s.y[1] = 4;
  Scripted f{{5.5}, {}};
  int nfunk = -1;
  AMOEBA(s.p, s.y, 2, 1, 1, 0.0, f, nfunk, 1);
  // Row 0 is reflected through row 1 to 2; 5.5 is not kept, and it is
  // >= y(inhi) = 4 (with two vertices the next-worst is the best), so the
  // contraction follows at 0.5, halfway from 0 to 1, where the script gives
  // 1e6: row 0 shrinks to 0.5 towards row 1, whose 4 stays best.
  EXPECT_EQ(f.points, (Points{{2}, {0.5}, {0.5}}));
  EXPECT_EQ(nfunk, 3);
  EXPECT_EQ(s.y[0], 4);
  EXPECT_EQ(s.row(0), (std::vector<double>{1}));
}

TEST(Amoeba, NonPositiveToleranceRunsToTheBudget) {
  for (int nmax : {1, 10, 137, 1000}) {
    for (int ndim : {1, 2, 5}) {
      // Constant objective: every value ties, rtol is 0 and never below 0.
      Counted<double (*)(std::span<const double>)> f{[](std::span<const double>) { return 2.0; }};
      Simplex s(ndim);
      s.around(std::vector<double>(ndim, 0.0), 1.0, f);
      f.calls = 0;
      int nfunk = -1;
      AMOEBA(s.p, s.y, s.mp, s.np, ndim, 0.0, f, nfunk, nmax);
      EXPECT_EQ(nfunk, f.calls);
      EXPECT_GE(nfunk, nmax);
      EXPECT_LE(nfunk, nmax + ndim + 1);
    }
  }
}

TEST(Amoeba, EvaluationCountMatchesCallsOnRandomSearches) {
  // Count bookkeeping across every kind of step, budgets ending mid-way.
  for (int nmax : {0, 3, 50, 400}) {
    Simplex s(4);
    auto g = [](std::span<const double> x) {
      double v = 0;
      for (size_t i = 0; i < x.size(); ++i)
        v += (i + 1) * std::fabs(x[i] - 0.1 * i) + std::cos(3 * x[i]);
      return v;
    };
    Counted<decltype(g)> f{g};
    s.around({1, -1, 2, 0.5}, 0.7, g);
    int nfunk = -1;
    AMOEBA(s.p, s.y, s.mp, s.np, 4, 1e-10, f, nfunk, nmax);
    EXPECT_EQ(nfunk, f.calls) << nmax;
    EXPECT_LE(nfunk, nmax + 5);
    expect_consistent(s, g);
  }
}

TEST(Amoeba, NotANumberObjectiveKeepsTheBudget) {
  Counted<double (*)(std::span<const double>)> f{
      [](std::span<const double>) { return std::nan(""); }};
  Simplex s = triangle();
  int nfunk = -1;
  AMOEBA(s.p, s.y, s.mp, s.np, 2, 1e-8, f, nfunk, 100);
  EXPECT_EQ(nfunk, f.calls);
  EXPECT_GE(nfunk, 100);
  // Trial values that are not numbers are never kept.
  EXPECT_EQ(s.y[0], 1);
  EXPECT_EQ(s.y[1], 2);
  EXPECT_EQ(s.y[2], 3);
}

TEST(Amoeba, ArraysThatCannotHoldTheSimplexAreRejected) {
  auto f = [](std::span<const double>) { return 0.0; };
  std::vector<double> p(17 * 16), y(17);
  int nfunk;
  EXPECT_THROW(AMOEBA(p, y, 17, 16, 0, 1e-8, f, nfunk, 10), std::invalid_argument);
  EXPECT_THROW(AMOEBA(p, y, 17, 16, 17, 1e-8, f, nfunk, 10), std::invalid_argument);
  EXPECT_THROW(AMOEBA(p, y, 3, 16, 3, 1e-8, f, nfunk, 10), std::invalid_argument);
  EXPECT_THROW(AMOEBA(p, y, 17, 2, 3, 1e-8, f, nfunk, 10), std::invalid_argument);
  std::vector<double> small(10);
  EXPECT_THROW(AMOEBA(small, y, 17, 16, 3, 1e-8, f, nfunk, 10), std::invalid_argument);
  EXPECT_THROW(AMOEBA(p, small, 17, 16, 3, 1e-8, f, nfunk, 10), std::invalid_argument);
}

// A batch objective over a plain function: records the points each chain
// takes (its sequential run's evaluations, in order) and counts the
// batches.
template <class F>
struct RecordingBatch {
  F f;
  int ndim;
  std::vector<std::vector<std::vector<double>>> taken = std::vector<std::vector<std::vector<double>>>(8);
  int batches = 0, evaluated = 0;
  void evaluate(int n, const double* const* x, double* v, int* tag) {
    ++batches;
    evaluated += n;
    for (int l = 0; l < n; ++l) {
      v[l] = f(std::span<const double>(x[l], ndim));
      tag[l] = 100 + l;
    }
  }
  void take(const double* x, double, int tag, int chain) {
    EXPECT_GE(tag, 100);
    taken[chain].emplace_back(x, x + ndim);
  }
};

// Records the points of every call, in order.
template <class F>
struct Recording {
  F f;
  std::vector<std::vector<double>> points;
  double operator()(std::span<const double> x) {
    points.emplace_back(x.begin(), x.end());
    return f(x);
  }
};

void expect_same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_TRUE(std::memcmp(&a[i], &b[i], sizeof(double)) == 0) << i;
}

using Fn = double (*)(std::span<const double>);
struct Surface {
  const char* what;
  Fn f;
  int ndim;
  double ftol;
  int nmax;
};
// Smooth valleys, a staircase whose equal values exercise every tie, a
// surface that is not a number in a region, a constant one that runs to
// the budget, and budgets that end a call mid-way.
const Surface kSurfaces[] = {
    {"Rosenbrock", rosenbrock, 2, 1e-14, 50000},
    {"flat bowl", flat_bowl, 3, 1e-12, 50000},
    {"staircase (ties)",
     [](std::span<const double> x) {
       double v = 0;
       for (size_t i = 0; i < x.size(); ++i) v += std::floor(4 * std::fabs(x[i] - 0.3 * i));
       return v + 1;
     },
     4, 1e-10, 3000},
    {"not a number beyond x0 > 1.5",
     [](std::span<const double> x) {
       return x[0] > 1.5 ? std::nan("") : 2 + (x[0] - 1) * (x[0] - 1) + std::fabs(x[1]);
     },
     2, 1e-12, 5000},
    {"constant, budget", [](std::span<const double>) { return 2.0; }, 5, 0.0, 137},
    {"cosine terms, small budget",
     [](std::span<const double> x) {
       double v = 0;
       for (size_t i = 0; i < x.size(); ++i)
         v += (i + 1) * std::fabs(x[i] - 0.1 * i) + std::cos(3 * x[i]);
       return v;
     },
     6, 1e-10, 50},
};

std::vector<double> start_point(int ndim, double shift) {
  std::vector<double> start(ndim);
  for (int j = 0; j < ndim; ++j) start[j] = 2.0 - 0.7 * j + shift;
  return start;
}

// The batched minimiser goes through exactly the sequential one's points,
// in its order, and ends with the same simplex, values and count, for
// every width of a step's batch, looking ahead or not.
TEST(AmoebaBatched, SameEvaluationsAndEndAsTheSequentialMinimiser) {
  for (const Surface& c : kSurfaces) {
    for (int width = 1; width <= kAmoebaLanes; ++width) {
      for (int ahead : {0, 2, 5, kAmoebaAheadLanes}) {
        SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(width) + ", ahead " +
                     std::to_string(ahead));
        Simplex a(c.ndim), b(c.ndim);
        a.around(start_point(c.ndim, 0), 0.6, c.f);
        b.around(start_point(c.ndim, 0), 0.6, c.f);
        Recording<Fn> seq{c.f, {}};
        RecordingBatch<Fn> bat{c.f, c.ndim};
        int na = -1, nb = -1;
        AMOEBA(a.p, a.y, a.mp, a.np, c.ndim, c.ftol, seq, na, c.nmax);
        AmoebaOptions options;
        options.ftol = c.ftol;
        options.nmax = c.nmax;
        options.width = width;
        options.ahead = ahead;
        nb = amoeba_batched({b.p, b.y, b.mp, b.np, c.ndim}, bat, options);
        EXPECT_EQ(na, nb);
        EXPECT_TRUE(seq.points == bat.taken[0]);
        expect_same_bits(a.p, b.p);
        expect_same_bits(a.y, b.y);
        if (width == 2 && ahead == 0 && c.f == rosenbrock) {
          // Most steps need one batch: the reflection, with the contraction
          // when it is rejected.
          EXPECT_LT(bat.batches * 4, static_cast<int>(seq.points.size()) * 3);
        }
        if (ahead == kAmoebaAheadLanes && c.f == rosenbrock) {
          // Looking ahead, a batch mostly covers more than one step.
          EXPECT_LT(bat.batches * 2, static_cast<int>(seq.points.size()));
        }
      }
    }
  }
}

// Machines side by side, each starting by evaluating its vertices, each
// from a simplex of its own: every one goes through its sequential run's
// points and ends as that run does, whichever machine is asked to finish
// first.
TEST(AmoebaChains, MachinesSideBySideEachAsTheirSequentialRun) {
  for (const Surface& c : kSurfaces) {
    SCOPED_TRACE(c.what);
    constexpr int kMachines = 5;
    std::vector<Simplex> seq(kMachines, Simplex(c.ndim)), bat(kMachines, Simplex(c.ndim));
    std::vector<std::vector<std::vector<double>>> seq_points(kMachines);
    std::vector<int> seq_n(kMachines);
    for (int m = 0; m < kMachines; ++m) {
      Recording<Fn> rec{c.f, {}};
      seq[m].around(start_point(c.ndim, 0.3 * m), 0.6, rec);  // the vertices first
      AMOEBA(seq[m].p, seq[m].y, seq[m].mp, seq[m].np, c.ndim, c.ftol, rec, seq_n[m], c.nmax);
      seq_points[m] = rec.points;
      bat[m].around(start_point(c.ndim, 0.3 * m), 0.6, [](std::span<const double>) { return 0.0; });
    }
    RecordingBatch<Fn> batch{c.f, c.ndim};
    AmoebaChains<RecordingBatch<Fn>> chains(batch, 2);
    std::vector<AmoebaMachine> machines(kMachines);
    for (int m = 0; m < kMachines; ++m) {
      machines[m].start(bat[m].p, bat[m].y, bat[m].mp, bat[m].np, c.ndim, c.ftol, c.nmax, true);
      chains.add(machines[m], m + 1);
    }
    chains.run_until_done(2);
    EXPECT_TRUE(machines[2].done());
    for (int m = 0; m < kMachines; ++m) chains.run_until_done(m);
    for (int m = 0; m < kMachines; ++m) {
      SCOPED_TRACE(m);
      EXPECT_EQ(machines[m].nfunk(), seq_n[m]);
      EXPECT_TRUE(batch.taken[m + 1] == seq_points[m]);
      expect_same_bits(seq[m].p, bat[m].p);
      expect_same_bits(seq[m].y, bat[m].y);
    }
    EXPECT_TRUE(batch.taken[0].empty());
  }
}

// A machine told that a first vertex which is not a number ends its run
// stops once its vertices are evaluated when vertex 0 is NaN (count 0, the
// simplex as evaluated), and otherwise runs as AMOEBA; untold, it runs on
// like AMOEBA, whose NaN first vertex is never replaced.
TEST(AmoebaMachine, NotANumberFirstVertexEndsTheRunWhenAsked) {
  struct Case {
    const char* what;
    Fn f;
    bool nan_first_ends, ends_at_once;
  } cases[] = {
      {"NaN at vertex 0, asked",
       [](std::span<const double> x) { return x[0] < 2.1 ? std::nan("") : x[0] * x[0] + x[1]; },
       true, true},
      {"NaN at vertex 0, not asked",
       [](std::span<const double> x) { return x[0] < 2.1 ? std::nan("") : x[0] * x[0] + x[1]; },
       false, false},
      {"NaN at another vertex only, asked",
       [](std::span<const double> x) { return x[0] > 2.5 ? std::nan("") : x[0] * x[0] + x[1]; },
       true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Simplex seq(2), bat(2);
    Recording<Fn> rec{c.f, {}};
    seq.around(start_point(2, 0), 0.6, rec);  // vertex 0 at (2, 1.3)
    int nseq = -1;
    if (!c.ends_at_once) AMOEBA(seq.p, seq.y, seq.mp, seq.np, 2, 1e-10, rec, nseq, 400);
    bat.around(start_point(2, 0), 0.6, [](std::span<const double>) { return 0.0; });
    RecordingBatch<Fn> batch{c.f, 2};
    AmoebaChains<RecordingBatch<Fn>> chains(batch, 2);
    AmoebaMachine m;
    m.start(bat.p, bat.y, bat.mp, bat.np, 2, 1e-10, 400, true, c.nan_first_ends);
    chains.run_until_done(chains.add(m, 1));
    EXPECT_TRUE(batch.taken[1] == rec.points);
    EXPECT_EQ(m.nfunk(), c.ends_at_once ? 0 : nseq);
    expect_same_bits(seq.p, bat.p);
    expect_same_bits(seq.y, bat.y);
    if (c.ends_at_once) {
      EXPECT_EQ(batch.taken[1].size(), 3u);
    }
  }
}

TEST(AmoebaTry, TrialPoints) {
  // psum = (1, 1) for the triangle; worst row 2 at (0, 1).
  struct Case {
    double fac;
    std::vector<double> point;
  } cases[] = {
      {-1.0, {1, -1}},     // reflection through the centroid (0.5, 0)
      {2.0, {-0.5, 2}},    // 2 p(ihi) - centroid
      {0.5, {0.25, 0.5}},  // halfway to the centroid
  };
  for (const Case& c : cases) {
    Simplex s = triangle();
    std::vector<double> psum = {1, 1};
    Scripted reject{{4.0}, {}};
    EXPECT_EQ(amoeba_try(s.p, s.y, psum, s.mp, s.np, 2, reject, 2, c.fac), 4.0);
    EXPECT_EQ(reject.points[0], c.point) << c.fac;
    EXPECT_EQ(s.row(2), (std::vector<double>{0, 1}));  // not better: unchanged
    EXPECT_EQ(psum, (std::vector<double>{1, 1}));
    Scripted accept{{2.5}, {}};
    amoeba_try(s.p, s.y, psum, s.mp, s.np, 2, accept, 2, c.fac);
    EXPECT_EQ(s.row(2), c.point);
    EXPECT_EQ(s.y[2], 2.5);
    // psum - old vertex (0, 1) + new vertex
    EXPECT_EQ(psum, (std::vector<double>{1 + c.point[0], 0 + c.point[1]}));
  }
}

}  // namespace
}  // namespace dorek
