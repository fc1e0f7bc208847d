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
#include <vector>

#include "base/worker_pool.h"

namespace dorek {

// Largest number of parameters: the size of the fixed work vectors.
inline constexpr int kAmoebaMaxDim = 16;
// Points that amoeba_batched evaluates together at most.
inline constexpr int kAmoebaLanes = 4;
// Points a round that looks ahead evaluates at most (AmoebaChains).
inline constexpr int kAmoebaAheadLanes = 8;
// Simplex machines that run side by side at most (AmoebaChains).
inline constexpr int kAmoebaMaxChains = 8;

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

// Whether a run on vertices with the values y ends before its first step:
// the first vertex's value is not a number, which ranks it as the best of
// every simplex the steps form (no value compares below it), so that a run
// would return it after its whole budget.
inline bool first_vertex_ends_run(std::span<const double> y) { return std::isnan(y[0]); }

// The downhill simplex as a machine that asks for one objective value at
// a time: needed() gives the points the minimiser evaluates next and
// give() takes their values, so that the caller decides how the points are
// evaluated (one by one, several together, several machines side by side).
// The steps are those of AMOEBA below, in its order.
class AmoebaMachine {
 public:
  // Starts on the simplex in rows 0..ndim of p, with the budget nmax and
  // the tolerance ftol. With evaluate_vertices the machine first asks for
  // the objective at every vertex, in row order, into y; otherwise y must
  // hold them. p and y must outlive the run. With nan_first_ends, a run
  // whose vertices it evaluated and whose first vertex's value is not a
  // number ends there (nfunk 0, the simplex as evaluated): no value
  // compares below it, so the steps could never replace it.
  void start(std::span<double> p, std::span<double> y, int mp, int np, int ndim, double ftol,
             int nmax, bool evaluate_vertices, bool nan_first_ends = false) {
    if (ndim < 1 || ndim > kAmoebaMaxDim || mp < ndim + 1 || np < ndim ||
        p.size() < static_cast<std::size_t>(mp) * static_cast<std::size_t>(np) ||
        y.size() < static_cast<std::size_t>(mp)) {
      throw std::invalid_argument("AMOEBA: simplex arrays do not fit ndim");
    }
    p_ = p;
    y_ = y;
    mp_ = mp;
    ndim_ = ndim;
    ftol_ = ftol;
    nmax_ = nmax;
    nfunk_ = 0;
    nan_first_ends_ = nan_first_ends;
    if (evaluate_vertices) {
      ask_rows(-1);
      state_ = State::kVertices;
    } else {
      begin_steps();
    }
  }

  bool done() const { return state_ == State::kDone; }
  // Objective evaluations of the steps so far (not those of the vertices
  // asked for at the start), counted as AMOEBA counts them.
  int nfunk() const { return nfunk_; }
  int ndim() const { return ndim_; }

  // The points the minimiser evaluates next, in its order, ndim values
  // each; none depends on the values of the others: one trial point, or
  // the remaining vertices of the start or of a shrink. At most max of them
  // into out; returns how many (0 when done). The pointers hold until the
  // next give().
  int needed(const double** out, int max) const {
    switch (state_) {
      case State::kVertices:
      case State::kShrink: {
        const int n = std::min(max, nrows_ - next_row_);
        for (int i = 0; i < n; ++i) out[i] = vertex_[next_row_ + i].data();
        return n;
      }
      case State::kReflect:
      case State::kExpand:
      case State::kContract:
        if (max < 1) return 0;
        out[0] = pt_.data();
        return 1;
      case State::kDone:
        break;
    }
    return 0;
  }

  // The objective at the first n points of needed(), in that order.
  void give(int n, const double* f) {
    switch (state_) {
      case State::kVertices:
      case State::kShrink:
        for (int i = 0; i < n; ++i) y_[rows_[next_row_ + i]] = f[i];
        next_row_ += n;
        if (next_row_ < nrows_) return;
        if (state_ == State::kShrink) {
          nfunk_ += ndim_;
        } else if (nan_first_ends_ && first_vertex_ends_run(y_)) {
          state_ = State::kDone;
          return;
        }
        begin_steps();
        return;
      case State::kReflect: {
        const double ytry = trial_value(f[0]);
        if (ytry <= y_[ilo_]) {
          amoeba_point(psum_.data(), &p_[ihi_], mp_, ndim_, 2.0, pt_.data());
          state_ = State::kExpand;
        } else if (ytry >= y_[inhi_]) {
          ysave_ = y_[ihi_];  // after the reflection, if it was kept
          amoeba_point(psum_.data(), &p_[ihi_], mp_, ndim_, 0.5, pt_.data());
          state_ = State::kContract;
        } else {
          --nfunk_;  // only the reflection was evaluated
          next_step();
        }
        return;
      }
      case State::kExpand:
        trial_value(f[0]);
        next_step();
        return;
      case State::kContract:
        if (trial_value(f[0]) >= ysave_) {
          shrink();
        } else {
          next_step();
        }
        return;
      case State::kDone:
        return;
    }
  }

  // While the minimiser waits for a reflection: the contraction it asks
  // for next when the reflection does not replace the worst vertex, the
  // most frequent second point of a step; nullptr otherwise.
  const double* likely_next() const {
    return state_ == State::kReflect ? contraction_.data() : nullptr;
  }

  // Whether the minimiser waits for the value of one trial point (a
  // reflection, expansion or contraction).
  bool waits_for_trial() const {
    return state_ == State::kReflect || state_ == State::kExpand || state_ == State::kContract;
  }

  // A value of the trial point it waits for that leads the minimiser one
  // of its ways on, and about how often that way is taken.
  struct Outcome {
    double value;
    double weight;
  };
  // While it waits for a trial point: a value for each way on to another
  // trial point (for the reflection: contraction after a rejected
  // reflection, the next step, expansion, contraction after a kept one;
  // for an expansion: kept or not; for a contraction: kept as the worst
  // vertex or better than the next worst), into out (at least 4), most
  // frequent first; returns how many. The next point the minimiser asks
  // for depends only on the way, not on the value within it. None when a
  // vertex value is not finite. Nothing here changes the machine: the
  // values are tried on a copy (copy_onto).
  int outcomes(Outcome* out) const {
    if (!waits_for_trial()) return 0;
    const double lo = y_[ilo_], nhi = y_[inhi_], hi = y_[ihi_];
    if (!std::isfinite(lo) || !std::isfinite(nhi) || !std::isfinite(hi)) return 0;
    int n = 0;
    auto add_between = [&](double a, double b, double weight) {
      const double v = a + 0.5 * (b - a);
      if (a < v && v < b) out[n++] = {v, weight};
    };
    switch (state_) {
      case State::kReflect:
        out[n++] = {hi, 0.57};  // not below the worst: the contraction
        add_between(lo, nhi, 0.25);
        out[n++] = {lo, 0.09};  // the expansion
        if (nhi < hi) out[n++] = {nhi, 0.08};
        break;
      case State::kExpand:  // y_[ihi_] holds the kept reflection's value
        out[n++] = {hi, 0.5};
        if (const double below = std::nextafter(hi, -HUGE_VAL); std::isfinite(below))
          out[n++] = {below, 0.5};
        break;
      case State::kContract:  // ysave_ is y_[ihi_]
        add_between(nhi, ysave_, 0.5);
        add_between(lo, nhi, 0.5);
        break;
      default:
        break;
    }
    return n;
  }

  // This machine onto simplex arrays of its own, p and y at least the
  // size of its own, which take copies of its simplex and values.
  void copy_onto(AmoebaMachine& m, std::span<double> p, std::span<double> y) const {
    m = *this;
    std::copy(p_.begin(), p_.end(), p.begin());
    std::copy(y_.begin(), y_.end(), y.begin());
    m.p_ = p.first(p_.size());
    m.y_ = y.first(y_.size());
  }
  std::size_t simplex_size() const { return p_.size(); }
  std::size_t values_size() const { return y_.size(); }

 private:
  enum class State { kVertices, kReflect, kExpand, kContract, kShrink, kDone };

  // The trial point pt_ replaces the worst vertex when it is better.
  double trial_value(double ytry) {
    if (ytry < y_[ihi_]) {
      y_[ihi_] = ytry;
      amoeba_replace(p_, std::span<double>(psum_.data(), ndim_), mp_, ndim_, ihi_, pt_.data());
    }
    return ytry;
  }

  // Asks for every vertex but row `skip` (-1: all), in row order.
  void ask_rows(int skip) {
    nrows_ = 0;
    next_row_ = 0;
    for (int i = 0; i <= ndim_; ++i) {
      if (i == skip) continue;
      for (int j = 0; j < ndim_; ++j) vertex_[nrows_][j] = p_[i + j * mp_];
      rows_[nrows_++] = i;
    }
  }

  // Shrink every vertex halfway towards the best one.
  void shrink() {
    for (int i = 0; i <= ndim_; ++i) {
      if (i == ilo_) continue;
      for (int j = 0; j < ndim_; ++j) p_[i + j * mp_] = 0.5 * (p_[i + j * mp_] + p_[ilo_ + j * mp_]);
    }
    ask_rows(ilo_);
    state_ = State::kShrink;
  }

  // Centroid sums, recomputed from scratch only here (at the start and
  // after a shrink); the trial steps keep them up to date otherwise.
  void begin_steps() {
    for (int j = 0; j < ndim_; ++j) {
      double sum = 0;
      for (int i = 0; i <= ndim_; ++i) sum += p_[i + j * mp_];
      psum_[j] = sum;
    }
    next_step();
  }

  void next_step() {
    // Rank the vertices: ilo the lowest (the last of equal lowest values),
    // ihi the highest and inhi the next highest, in exactly this order of
    // tests, which settles every tie.
    const std::span<double> y = y_;
    ilo_ = 0;
    if (y[0] > y[1]) {
      ihi_ = 0;
      inhi_ = 1;
    } else {
      ihi_ = 1;
      inhi_ = 0;
    }
    for (int i = 0; i <= ndim_; ++i) {
      if (y[i] <= y[ilo_]) ilo_ = i;
      if (y[i] > y[ihi_]) {
        inhi_ = ihi_;
        ihi_ = i;
      } else if (y[i] > y[inhi_] && i != ihi_) {
        inhi_ = i;
      }
    }
    const double rtol =
        2 * std::fabs(y[ihi_] - y[ilo_]) / (std::fabs(y[ilo_]) + std::fabs(y[ihi_]) + 1e-50);
    if (rtol < ftol_ || nfunk_ >= nmax_) {
      // Best vertex into row 0.
      std::swap(y[0], y[ilo_]);
      for (int j = 0; j < ndim_; ++j) std::swap(p_[j * mp_], p_[ilo_ + j * mp_]);
      state_ = State::kDone;
      return;
    }
    nfunk_ += 2;
    amoeba_point(psum_.data(), &p_[ihi_], mp_, ndim_, -1.0, pt_.data());
    amoeba_point(psum_.data(), &p_[ihi_], mp_, ndim_, 0.5, contraction_.data());
    state_ = State::kReflect;
  }

  std::span<double> p_, y_;
  int mp_ = 0, ndim_ = 0, nmax_ = 0, nfunk_ = 0;
  double ftol_ = 0;
  bool nan_first_ends_ = false;
  State state_ = State::kDone;
  std::array<double, kAmoebaMaxDim> psum_{}, pt_{}, contraction_{};
  int ilo_ = 0, ihi_ = 0, inhi_ = 0;
  double ysave_ = 0;
  // The vertices asked for at the start or in a shrink: rows and copies.
  std::array<int, kAmoebaMaxDim + 1> rows_{};
  std::array<std::array<double, kAmoebaMaxDim>, kAmoebaMaxDim + 1> vertex_{};
  int nrows_ = 0, next_row_ = 0;
};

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
  AmoebaMachine m;
  m.start(p, y, mp, np, ndim, ftol, nmax, false);
  const double* x;
  while (m.needed(&x, 1) == 1) {
    const double f = funk(std::span<const double>(x, ndim));
    m.give(1, &f);
  }
  nfunk = m.nfunk();
}

// Simplex machines run side by side on one batch objective. Each round
// evaluates together the points the machines need next, up to
// kAmoebaLanes (one for each waiting machine first, the machines taking
// turns), and tops the batch up to `width`
// points with the contraction a machine waiting for a reflection is likely
// to need next; a machine gets the value of that point at once when it
// asks for it. Every machine gets exactly its sequential run's values, in
// its order. The batch objective is an object with
//   void evaluate(int n, const double* const* x, double* f, int* tag);
//       // the values at n points of ndim values (at most kAmoebaLanes, or
//       // kAmoebaAheadLanes when the chains look ahead), with no other
//       // effect, and a tag for each, passed back to take
//   void take(const double* x, double f, int tag, int chain);
//       // the sequential run of the machine added as `chain` evaluates x
//       // here (x as given to evaluate, with its value and tag)
// evaluate must give, for a point, what the objective gives there,
// whatever else it is evaluated with.
template <class B>
class AmoebaChains {
 public:
  static constexpr int kMaxChains = kAmoebaMaxChains;

  // With ahead > 1, a machine that runs alone evaluates up to `ahead`
  // points a round (at most kAmoebaAheadLanes): the trial point it waits
  // for and those its likeliest ways on lead to, found on copies of it;
  // with a pool, only in the rounds where the pool runs its work side by
  // side (the extra points are worth their cost only then).
  AmoebaChains(B& batch, int width, int ahead = 0, const WorkerPool* pool = nullptr)
      : batch_(batch),
        width_(std::clamp(width, 1, kAmoebaLanes)),
        ahead_(std::clamp(ahead, 0, kAmoebaAheadLanes)),
        pool_(pool) {}

  // Adds a started machine, whose evaluations take() reports as `chain`;
  // returns its slot.
  int add(AmoebaMachine& m, int chain) {
    if (count_ == kMaxChains) throw std::invalid_argument("AmoebaChains: too many machines");
    slot_[count_] = {&m, chain};
    return count_++;
  }
  void clear() { count_ = turn_ = 0; }

  // Runs rounds until the machine in `slot` is done.
  void run_until_done(int slot) {
    while (!slot_[slot].m->done()) round();
  }
  // Runs rounds while going() holds and some machine is not done.
  template <class Going>
  void run_while(Going&& going) {
    while (going() && !all_done()) round();
  }
  bool all_done() const {
    for (int c = 0; c < count_; ++c)
      if (!slot_[c].m->done()) return false;
    return true;
  }

 private:
  struct Slot {
    AmoebaMachine* m = nullptr;
    int chain = 0;
  };

  void round() {
    if (count_ == 1 && ahead_ > 1 && slot_[0].m->waits_for_trial() &&
        (pool_ == nullptr || pool_->parallel())) {
      round_ahead();
      return;
    }
    // One lane for each machine that waits, in turn from a rotating first
    // one, so that all of them move on (each is a sequential chain: the
    // runs end sooner together than one after another); then more lanes
    // for a machine with several independent points; then the likely
    // next points.
    std::array<int, kMaxChains> want{}, have{}, likely{};
    std::array<const double*, kMaxChains * (kAmoebaMaxDim + 1)> points{};
    int lanes = 0;
    for (int c = 0; c < count_; ++c) {
      have[c] = 0;
      likely[c] = -1;
      want[c] = slot_[c].m->done() ? 0 : slot_[c].m->needed(&points[c * (kAmoebaMaxDim + 1)],
                                                              kAmoebaMaxDim + 1);
    }
    for (int pass = 0; pass < 2; ++pass) {
      for (int k = 0; k < count_ && lanes < kAmoebaLanes; ++k) {
        const int c = (turn_ + k) % count_;
        const int add = pass == 0 ? std::min(want[c], 1) : std::min(want[c] - have[c], kAmoebaLanes - lanes);
        have[c] += add;
        lanes += add;
      }
    }
    turn_ = count_ > 0 ? (turn_ + 1) % count_ : 0;
    // Lanes in machine order, each machine's points in its order.
    std::array<int, kMaxChains> first{};
    int lane = 0;
    for (int c = 0; c < count_; ++c) {
      first[c] = lane;
      for (int i = 0; i < have[c]; ++i)
        copy_point(lane++, points[c * (kAmoebaMaxDim + 1) + i], slot_[c].m->ndim());
    }
    for (int c = 0; c < count_ && lane < width_; ++c) {
      if (have[c] == 0) continue;
      if (const double* x = slot_[c].m->likely_next()) {
        likely[c] = lane;
        copy_point(lane++, x, slot_[c].m->ndim());
      }
    }
    if (lane == 0) return;
    const double* x[kAmoebaLanes];
    for (int l = 0; l < lane; ++l) x[l] = point_[l].data();
    batch_.evaluate(lane, x, f_.data(), tag_.data());
    for (int c = 0; c < count_; ++c) {
      if (have[c] == 0) continue;
      AmoebaMachine& m = *slot_[c].m;
      for (int i = 0; i < have[c]; ++i) {
        const int l = first[c] + i;
        batch_.take(x[l], f_[l], tag_[l], slot_[c].chain);
      }
      m.give(have[c], &f_[first[c]]);
      const int l = likely[c];
      const double* next;
      if (l >= 0 && m.needed(&next, 1) == 1 && same_point(next, l, m.ndim())) {
        batch_.take(x[l], f_[l], tag_[l], slot_[c].chain);
        m.give(1, &f_[l]);
      }
    }
  }

  void copy_point(int lane, const double* x, int ndim) {
    std::copy(x, x + ndim, point_[lane].begin());
  }

  // Whether lane `lane` holds the point x (ndim values), bit for bit.
  bool same_point(const double* x, int lane, int ndim) const {
    return std::memcmp(x, point_[lane].data(), sizeof(double) * ndim) == 0;
  }
  // The lane holding the point x among the first n, or -1.
  int lane_of(const double* x, int n, int ndim) const {
    for (int l = 0; l < n; ++l)
      if (same_point(x, l, ndim)) return l;
    return -1;
  }

  // One round of a machine alone that waits for a trial point: that point,
  // and the points the copies of the machine ask for next along its ways
  // on, likeliest first (the weights of a way and of the ways before it
  // multiplied), evaluated together; then the machine gets its values for
  // as long as it asks for points of the round, exactly as it would have
  // asked for them one by one.
  void round_ahead() {
    AmoebaMachine& m = *slot_[0].m;
    const int ndim = m.ndim();
    const double* x0 = nullptr;
    m.needed(&x0, 1);
    copy_point(0, x0, ndim);
    int lanes = 1;
    if (copy_.empty()) {
      // Only chains that look ahead hold copies.
      copy_.resize(kMaxCopies);
      copy_p_.resize(kMaxCopies * m.simplex_size());
      copy_y_.resize(kMaxCopies * m.values_size());
    }
    struct Way {
      double weight;
      int from;  // the copy it starts from, -1 the machine itself
      double value;
    };
    std::array<Way, kMaxCopies * 4 + 4> ways;
    int nways = 0;
    auto add_ways = [&](const AmoebaMachine& from, int index, double weight) {
      AmoebaMachine::Outcome out[4];
      const int n = from.outcomes(out);
      for (int i = 0; i < n && nways < static_cast<int>(ways.size()); ++i)
        ways[nways++] = {weight * out[i].weight, index, out[i].value};
    };
    add_ways(m, -1, 1.0);
    int copies = 0;
    while (lanes < ahead_ && nways > 0 && copies < kMaxCopies) {
      int best = 0;
      for (int i = 1; i < nways; ++i)
        if (ways[i].weight > ways[best].weight) best = i;
      const Way way = ways[best];
      ways[best] = ways[--nways];
      AmoebaMachine& c = copy_[copies];
      (way.from < 0 ? m : copy_[way.from])
          .copy_onto(
              c, std::span<double>(copy_p_).subspan(copies * m.simplex_size(), m.simplex_size()),
              std::span<double>(copy_y_).subspan(copies * m.values_size(), m.values_size()));
      c.give(1, &way.value);
      const double* next = nullptr;
      if (!c.waits_for_trial() || c.needed(&next, 1) != 1) continue;
      const int index = copies++;
      if (lane_of(next, lanes, ndim) < 0) copy_point(lanes++, next, ndim);
      add_ways(c, index, way.weight);
    }
    const double* x[kAmoebaAheadLanes];
    for (int l = 0; l < lanes; ++l) x[l] = point_[l].data();
    batch_.evaluate(lanes, x, f_.data(), tag_.data());
    batch_.take(x[0], f_[0], tag_[0], slot_[0].chain);
    m.give(1, &f_[0]);
    while (m.waits_for_trial()) {
      const double* next = nullptr;
      m.needed(&next, 1);
      const int l = lane_of(next, lanes, ndim);
      if (l < 0) break;
      batch_.take(x[l], f_[l], tag_[l], slot_[0].chain);
      m.give(1, &f_[l]);
    }
  }

  static constexpr int kMaxCopies = 2 * kAmoebaAheadLanes;

  B& batch_;
  int width_;
  int ahead_;
  const WorkerPool* pool_;
  std::vector<AmoebaMachine> copy_;
  std::vector<double> copy_p_, copy_y_;
  std::array<Slot, kMaxChains> slot_{};
  int count_ = 0;
  int turn_ = 0;
  std::array<std::array<double, kAmoebaMaxDim>, kAmoebaAheadLanes> point_{};
  std::array<double, kAmoebaAheadLanes> f_{};
  std::array<int, kAmoebaAheadLanes> tag_{};
};

// The caller's simplex as AMOEBA takes it: the mp x np matrix p, the
// values y, and the ndim parameters in use.
struct AmoebaSimplex {
  std::span<double> p;
  std::span<double> y;
  int mp = 0;
  int np = 0;
  int ndim = 0;
};

// How amoeba_batched runs.
struct AmoebaOptions {
  // The relative spread that ends the run, and the evaluation budget (as
  // AMOEBA's ftol and nmax).
  double ftol = 0;
  int nmax = 0;
  // With width >= 2, a step's reflection is evaluated with the contraction
  // the step is likely to need (at most kAmoebaLanes points a round).
  int width = 1;
  // With ahead > 1, up to `ahead` points a round (at most
  // kAmoebaAheadLanes): the trial point and those of its likeliest ways
  // on; with a pool, only while the pool runs its work side by side.
  int ahead = 0;
  const WorkerPool* pool = nullptr;
};

// AMOEBA with the evaluations batched (AmoebaChains with one machine,
// reported as chain 0), the vertices of a shrink kAmoebaLanes at a time.
// The simplex and its values end as AMOEBA leaves them, through the same
// points in the same order; returns AMOEBA's nfunk.
template <class B>
int amoeba_batched(const AmoebaSimplex& simplex, B& batch, const AmoebaOptions& options) {
  AmoebaMachine m;
  m.start(simplex.p, simplex.y, simplex.mp, simplex.np, simplex.ndim, options.ftol, options.nmax,
          false);
  AmoebaChains<B> chains(batch, options.width, options.ahead, options.pool);
  chains.run_until_done(chains.add(m, 0));
  return m.nfunk();
}

}  // namespace dorek

#endif  // DOREK_NUMERICS_SIMPLEX_H_
