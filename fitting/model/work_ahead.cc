#include "fitting/model/work_ahead.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/worker_pool.h"
#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/prior_terms.h"
#include "fitting/model/parameters.h"
#include "fitting/model/restart_simplex.h"
#include "fitting/model/simplex_state.h"
#include "numerics/simplex.h"

namespace dorek {
namespace {

bool valid_prior(const PriorSpec& p) { return p.dist != PriorDist::kNone; }

}  // namespace

bool lanes_match_model(const FitState& s, const FitChoice& choice) {
  if (model_routines(choice.MODCONTYPE) == nullptr) return false;
  if (choice.MODELSHAPE == ModelShape::kNone || s.OBJFNTYPE == ObjFnType::kNone) return false;
  if (choice.NPARM < 3 || choice.NPARM > kMaxParms || s.NQ < 0 || s.NQ > kMaxSeries) return false;
  if (s.NYR < 0 || s.NYR > kMaxYears) return false;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.QTYPE(j) == SeriesType::kNone) return false;
  }
  if (objective_has_priors(s.OBJFNTYPE)) {
    for (int k = 1; k <= position_slot(s.NQ); ++k) {
      if (prior_in_use(s, choice.MODELTYPE, k) && !valid_prior(parameter_row(s, k).prior))
        return false;
    }
  }
  return true;
}

void evaluate_lanes(const FitState& s, const FitChoice& choice, Console& console, int n,
                    const double* const* x, double* f, int* end) {
  // Vectors with a penalty are done; the others run together.
  Lanes<kBatchLanes> live;
  double live_f[kBatchLanes];
  int live_end[kBatchLanes];
  int live_lane[kBatchLanes];
  int m = 0;
  for (int l = 0; l < n; ++l) {
    double K = 0, exponent = 0;
    const double penalty = parameter_penalty(s, choice, x[l], K, exponent);
    if (penalty > 1.0) {
      f[l] = penalty;
      end[l] = kEndRejected;
      continue;
    }
    live.x[m] = x[l];
    live.K[m] = K;
    live.exponent[m] = exponent;
    live_lane[m] = l;
    ++m;
  }
  if (m == 0) return;
  live.choice = &choice;
  model_routines(choice.MODCONTYPE)->lanes(s, console, m, live, live_f, live_end);
  for (int i = 0; i < m; ++i) {
    f[live_lane[i]] = live_f[i];
    end[live_lane[i]] = live_end[i];
  }
}

BatchObjective::BatchObjective(FitState& s, Console& console, Objective& objective, long* counter)
    : s_(s), console_(console), objective_(objective), counter_(counter) {}

BatchObjective* ready_batch(const FitContext& ctx) {
  return ctx.batch != nullptr && ctx.batch->ready() ? ctx.batch : nullptr;
}

BatchObjective* batch_if_it_pays(BatchObjective& batch) {
  return batch.work_ahead_pays() ? &batch : nullptr;
}

double BatchObjective::operator()(const double* x) {
  if (watch_ != nullptr) watch_->evaluating();
  settle();
  if (counter_ != nullptr) ++*counter_;
  return objective_(x);
}

bool BatchObjective::ready() const {
  // The model routines' traces would come in the wrong order.
  const ModelRoutines& model = objective_.model();
  const FitChoice& choice = objective_.choice();
  return &model == model_routines(choice.MODCONTYPE) && lanes_match_model(s_, choice) &&
         model.quiet(s_);
}

int BatchObjective::split_parts(int most) const {
  if (workers_ == nullptr || !objective_.model().threads_for_lanes) return 1;
  return workers_->parallel() ? std::clamp(workers_->width(), 1, most) : 1;
}

void BatchObjective::evaluate(int n, const double* const* x, double* f, int* end) {
  if (watch_ != nullptr) watch_->evaluating();
  // Consecutive lanes a part, kBatchLanes at a time; a lane's value does
  // not depend on the lanes it is evaluated with.
  auto part = [&](int p, int parts) {
    const int first = p * n / parts, last = (p + 1) * n / parts;
    for (int l = first; l < last; l += kBatchLanes) {
      const int m = std::min(kBatchLanes, last - l);
      evaluate_lanes(s_, objective_.choice(), console_, m, x + l, f + l, end + l);
    }
  };
  const int parts = n > 1 ? split_parts(n) : 1;
  if (parts <= 1) {
    part(0, 1);
    return;
  }
  auto each = [&](int p) { part(p, parts); };
  workers_->run(parts, each);
}

void BatchObjective::check_point(const double* x, double f, int end) const {
  double g = 0.0;
  int g_end = kEndComplete;
  evaluate_lanes(s_, objective_.choice(), console_, 1, &x, &g, &g_end);
  if (std::memcmp(&f, &g, sizeof f) == 0 && end == g_end) return;
  std::fprintf(stderr,
               "FATAL: a point evaluated ahead has the value %a (end %d), evaluated again %a "
               "(end %d):",
               f, end, g, g_end);
  for (int i = 0; i < objective_.choice().NPARM; ++i) std::fprintf(stderr, " %a", x[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

void BatchObjective::take(const double* x, double f, int end, int chain) {
  const int nparm = objective_.choice().NPARM;
  if (chain != 0) {
    if (!chain_[chain].add(x, nparm, end)) overflow_[chain] = true;
    if (check_ahead_) {
      Taken& t = unchecked_[chain].emplace_back();
      std::copy(x, x + nparm, t.x.begin());
      t.f = f;
      t.end = end;
    }
    return;
  }
  if (check_ahead_) check_point(x, f, end);
  if (counter_ != nullptr) ++*counter_;
  if (!log_.add(x, nparm, end)) {
    // Replayed now, the pending evaluations leave what they leave later.
    settle();
    log_.add(x, nparm, end);
  }
}

void BatchObjective::drop_chain(int chain) {
  chain_[chain].clear();
  unchecked_[chain].clear();
}

bool BatchObjective::commit_chain(int chain) {
  if (overflow_[chain]) {
    overflow_[chain] = false;
    drop_chain(chain);
    return false;
  }
  for (const Taken& t : unchecked_[chain]) check_point(t.x.data(), t.f, t.end);
  unchecked_[chain].clear();
  settle();
  log_ = chain_[chain];
  if (counter_ != nullptr) *counter_ += log_.count();
  chain_[chain].clear();
  return true;
}

void BatchObjective::settle() {
  log_.replay(objective_);
  log_.clear();
}

bool TakeLog::add(const double* x, int nparm, int end) {
  if (end == kEndComplete) {
    // It rewrites everything the earlier ones wrote.
    std::copy(x, x + nparm, complete_.begin());
    have_complete_ = true;
    cuts_ = 0;
    have_rejected_ = false;
  } else if (end == kEndRejected) {
    std::copy(x, x + nparm, rejected_.begin());
    have_rejected_ = true;
  } else {
    // A cut at year y rewrites what a cut at a year up to y wrote.
    while (cuts_ > 0 && cut_year_[cuts_ - 1] <= end) --cuts_;
    if (cuts_ == kMaxCuts) return false;
    std::copy(x, x + nparm, cut_[cuts_].begin());
    cut_year_[cuts_++] = end;
    have_rejected_ = false;
  }
  ++count_;
  return true;
}

void TakeLog::replay(Objective& objective) const {
  if (have_complete_) objective(complete_.data());
  for (int i = 0; i < cuts_; ++i) objective(cut_[i].data());
  if (have_rejected_) objective(rejected_.data());
}

namespace {

// What a restart's simplex is built from besides the random stream: the
// best point, the values of the elements that are not drawn, the exponent
// that a drawn exponent scatters around, and the best value (which
// decides the searches).
struct SimplexInputs {
  std::array<double, 2 * kMaxParms + 2> v{};

  SimplexInputs() = default;
  SimplexInputs(const FitContext& ctx, const FitEstimates& est, double fbest) {
    const FitState& s = ctx.s;
    for (int j = 1; j <= ctx.choice.NPARM; ++j) {
      v[j - 1] = ctx.simplex.PBEST[j - 1];
      if (!drawn_element(s, j)) v[kMaxParms + j - 1] = fixed_element(s, est, j);
    }
    v[2 * kMaxParms] = est.exponent;
    v[2 * kMaxParms + 1] = fbest;
  }
  bool operator==(const SimplexInputs& o) const {
    return std::memcmp(v.data(), o.v.data(), sizeof v) == 0;
  }
};

}  // namespace

class RestartsAhead::Pipeline {
 public:
  // workers, when given, runs the runs ahead in groups, one a thread,
  // for a model whose runs pay for a thread's hand-over.
  Pipeline(BatchObjective& batch, WorkerPool* workers)
      : batch_(batch), workers_(batch.threads_for_runs_ahead() ? workers : nullptr) {
    const int groups = workers_ != nullptr ? std::min(workers_->width(), kMaxGroups) : 1;
    for (int g = 0; g < groups; ++g) groups_.emplace_back(batch, batch.step_lanes());
  }

  bool holds(int nrest) const { return count_ > first_ && run_[first_].nrest == nrest; }

  // Builds the simplices of restarts nrest .. nrest + n - 1 (InitSimp in
  // their order) and starts their runs; each begins with its vertices.
  void build(FitContext& ctx, int nrest, int n, const FitEstimates& est, double fbest) {
    const FitState& s = ctx.s;
    const int nparm = ctx.choice.NPARM;
    SimplexState& ss = ctx.simplex;
    first_ = 0;
    count_ = n;
    for (AmoebaChains<BatchObjective>& g : groups_) g.clear();
    // One group while the pool runs its work on one thread: the runs then
    // go on together, as many points a round as on one thread.
    group_count_ = workers_ != nullptr && workers_->parallel()
                       ? std::min(n, static_cast<int>(groups_.size()))
                       : 1;
    const SimplexInputs inputs(ctx, est, fbest);
    for (int i = 0; i < n; ++i) {
      Run& r = run_[i];
      r.nrest = nrest + i;
      r.stream = ctx.rng;
      r.inputs = inputs;
      InitSimp(ctx, SimplexStart::kAroundBest, r.nrest, est);
      r.p = ss.PSIMP;
      for (int j = 1; j <= nparm; ++j) r.xvec[j - 1] = ss.psimp(nparm + 1, j);
      // As run_amoeba, a run whose first vertex is not a number ends there
      // (first_vertex_ends_run).
      r.machine.start(std::span<double>(r.p), std::span<double>(r.y), SimplexState::kRows,
                      SimplexState::kCols, nparm, s.EPS1, s.MAXFEVAL, true, true);
      r.group = i % group_count_;
      r.slot = groups_[r.group].add(r.machine, i + 1);
    }
  }

  // Whether the front run was built from the inputs the sequential run has
  // now; if not, every run is dropped and the stream put back.
  void check_front(FitContext& ctx, const FitEstimates& est, double fbest) {
    if (count_ > first_ && !(run_[first_].inputs == SimplexInputs(ctx, est, fbest))) drop(ctx);
  }

  // Finishes the front run and makes it the sequential run's restart: the
  // simplex, its values and XVEC as INIT_Y and AMOEBA leave them, and its
  // evaluations counted and settled. False (every run dropped) when it
  // cannot be taken; the caller then makes the restart itself.
  bool take_front(FitContext& ctx, int& nfunk) {
    Run& r = run_[first_];
    run_ahead(r);
    if (!batch_.commit_chain(first_ + 1)) {
      drop(ctx);
      return false;
    }
    SimplexState& ss = ctx.simplex;
    ss.PSIMP = r.p;
    ss.YSIMP = r.y;
    for (int j = 0; j < ctx.choice.NPARM; ++j) ss.XVEC[j] = r.xvec[j];
    nfunk = r.machine.nfunk();
    batch_.settle();
    ++first_;
    return true;
  }

  // Drops the runs not taken; the random stream goes back to where the
  // first of them began.
  void drop(FitContext& ctx) {
    if (count_ > first_) give_back_draws(ctx.rng, run_[first_].stream);
    for (int i = first_; i < count_; ++i) batch_.drop_chain(i + 1);
    first_ = count_ = 0;
    for (AmoebaChains<BatchObjective>& g : groups_) g.clear();
  }

 private:
  static constexpr int kMaxGroups = 8;
  struct Run {
    int nrest = 0;
    RandomState stream;  // before its simplex was drawn
    SimplexInputs inputs;
    std::array<double, SimplexState::kRows * SimplexState::kCols> p{};
    std::array<double, SimplexState::kRows> y{};
    std::array<double, SimplexState::kCols> xvec{};  // its last vertex
    AmoebaMachine machine;
    int group = 0, slot = 0;
  };

  // Brings run r to its end, the other runs going on with it meanwhile:
  // on one thread together with those of its group, in the same rounds;
  // with several, each group on a thread of its own, until r has ended.
  // The groups share nothing but the fit state, which no run writes, and
  // a run's values do not depend on the runs it goes with or on where it
  // pauses.
  void run_ahead(Run& r) {
    if (group_count_ <= 1 || !workers_->parallel()) {
      groups_[r.group].run_until_done(r.slot);
      return;
    }
    if (r.machine.done()) return;
    std::atomic<bool> ended{false};
    // r's group first: the calling thread most often takes it.
    auto part = [&](int p) {
      const int g = (r.group + p) % group_count_;
      if (g == r.group) {
        groups_[g].run_until_done(r.slot);
        ended.store(true, std::memory_order_release);
      } else {
        groups_[g].run_while([&] { return !ended.load(std::memory_order_acquire); });
      }
    };
    workers_->run(group_count_, part);
  }

  BatchObjective& batch_;
  WorkerPool* workers_;
  std::vector<AmoebaChains<BatchObjective>> groups_;
  int group_count_ = 1;
  std::array<Run, BatchObjective::kMaxChains> run_;
  int first_ = 0, count_ = 0;
};

RestartsAhead::RestartsAhead(BatchObjective& batch, WorkerPool* workers)
    : pipeline_(std::make_unique<Pipeline>(batch, workers)) {}
RestartsAhead::~RestartsAhead() = default;
bool RestartsAhead::holds(int nrest) const { return pipeline_->holds(nrest); }
void RestartsAhead::build(FitContext& ctx, int nrest, int n, const FitEstimates& est,
                          double fbest) {
  pipeline_->build(ctx, nrest, n, est, fbest);
}
void RestartsAhead::check_front(FitContext& ctx, const FitEstimates& est, double fbest) {
  pipeline_->check_front(ctx, est, fbest);
}
bool RestartsAhead::take_front(FitContext& ctx, int& nfunk) {
  return pipeline_->take_front(ctx, nfunk);
}
void RestartsAhead::drop(FitContext& ctx) { pipeline_->drop(ctx); }

int restarts_ahead(const FitContext& ctx, int nrest, int nagree, double fbest, double flog) {
  const FitState& s = ctx.s;
  if (ready_batch(ctx) == nullptr || trace_simplex(s) || ctx.choice.MODELTYPE == ModelType::kGenfit)
    return 0;
  if (nagree < 1 && !(nrest == 1 && ctx.simplex.first_restart_agreed)) return 0;
  const int needed = s.NRNEED0 - 1 - nagree;
  int n = 0;
  while (n < BatchObjective::kMaxChains && n < needed && nrest + n <= s.MAXRESTART &&
         (n == 0 || !searches_due(s, ctx.choice, nrest + n, fbest, flog).any()))
    ++n;
  return n >= 2 ? n : 0;
}

}  // namespace dorek
