/*
 * Evaluates the model at several parameter vectors without touching the fit state, then rebuilds
 * that state by replaying only the evaluations that decide it. evaluate_lanes sets aside vectors
 * that their parameter penalty already rejects and passes the rest to the model's lane routine.
 * BatchObjective::evaluate splits a batch into contiguous parts over a worker pool. take records
 * the vectors the sequential run uses: chain 0 goes straight into log_, and other chains go into
 * their own TakeLog until commit_chain adopts one. settle must come before anything reads the fit
 * state; operator() and commit_chain call it themselves.
 */
#include "fitting/model/objective_batch.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/worker_pool.h"
#include "fitting/model/parameters.h"

namespace dorek {
namespace {

bool valid_prior(const PriorSpec& p) { return p.dist != PriorDist::kNone; }

}  // namespace

bool lanes_match_model(const FitState& s) {
  if (model_routines(s.MODCONTYPE) == nullptr) return false;
  if (s.MODELSHAPE == ModelShape::kNone || s.OBJFNTYPE == ObjFnType::kNone) return false;
  // NPARM must lie between 3 and kMaxParms, so every vector copied into a TakeLog::Vector fits.
  if (s.NPARM < 3 || s.NPARM > kMaxParms || s.NQ < 0 || s.NQ > kMaxSeries) return false;
  if (s.NYR < 0 || s.NYR > kMaxYears) return false;
  for (int j = 1; j <= s.NQ; ++j) {
    if (s.QTYPE(j) == SeriesType::kNone) return false;
  }
  // Under MAP each estimated parameter needs a prior. EFLAG(3 + j) goes with the q prior of series
  // j. The position prior is needed when a GENFIT estimates it (EFLAG(NQ + 4)), and always under
  // GENGRID.
  if (s.OBJFNTYPE == ObjFnType::kMAP) {
    if (s.EFLAG(1) > 0 && !valid_prior(s.PRIOR_B1K)) return false;
    if (s.EFLAG(2) > 0 && !valid_prior(s.PRIOR_MSY)) return false;
    if (s.EFLAG(3) > 0 && !valid_prior(s.PRIOR_FMSY)) return false;
    for (int j = 1; j <= s.NQ; ++j) {
      if (s.EFLAG(3 + j) > 0 && !valid_prior(s.PRIOR_Q(j))) return false;
    }
    const bool position = (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(s.NQ + 4) > 0) ||
                          s.MODELTYPE == ModelType::kGengrid;
    if (position && !valid_prior(s.PRIOR_POS)) return false;
  }
  // A fixed generalized exponent must already equal its nudged value; otherwise the first
  // sequential evaluation would move it, and the lanes, which change nothing, would not follow.
  if (s.MODELSHAPE == ModelShape::kGeneralized && s.MODELTYPE != ModelType::kGenfit &&
      nudged_exponent(s.EXPONENT) != s.EXPONENT)
    return false;
  return true;
}

void evaluate_lanes(const FitState& s, Console& console, int n, const double* const* x, double* f,
                    int* end) {
  // Vectors with a penalty are done; the others run together.
  Lanes<kBatchLanes> live;
  double live_f[kBatchLanes];
  int live_end[kBatchLanes];
  int live_lane[kBatchLanes];
  int m = 0;
  // Example: n 4 with lane 1 penalised fills f[1] at once and packs lanes 0, 2 and 3 into live
  // slots 0, 1 and 2, which live_lane maps back.
  for (int l = 0; l < n; ++l) {
    double K = 0, exponent = 0;
    const double penalty = parameter_penalty(s, x[l], K, exponent);
    // A penalty above 1 ends the vector without running the model, and the penalty becomes its
    // value.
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
  // When every vector was rejected, the lane routine is not called.
  if (m == 0) return;
  model_routines(s.MODCONTYPE)->lanes(s, console, m, live, live_f, live_end);
  for (int i = 0; i < m; ++i) {
    f[live_lane[i]] = live_f[i];
    end[live_lane[i]] = live_end[i];
  }
}

BatchObjective::BatchObjective(FitState& s, Console& console, Objective& objective, long* counter)
    : s_(s), console_(console), objective_(objective), counter_(counter) {
  // Only the exact value 1 turns checking on; any other value, or none, leaves it off.
  const char* check = std::getenv("DOREK_CHECK_AHEAD");
  check_ahead_ = check != nullptr && std::strcmp(check, "1") == 0;
}

BatchObjective* ready_batch(const FitContext& ctx) {
  return ctx.batch != nullptr && ctx.batch->ready() ? ctx.batch : nullptr;
}

double BatchObjective::operator()(const double* x) {
  // Replaying the pending taken evaluations first makes this call start from the state the
  // sequential run would have, so its own writes follow theirs in order.
  settle();
  if (counter_ != nullptr) ++*counter_;
  return objective_(x);
}

bool BatchObjective::ready() const {
  // The model routines' traces would come in the wrong order.
  const ModelRoutines& model = objective_.model();
  // Comparing the table pointers catches a MODCONTYPE changed since the Objective was built: the
  // lanes follow s_.MODCONTYPE, while sequential calls use the Objective's table.
  return &model == model_routines(s_.MODCONTYPE) && lanes_match_model(s_) && model.quiet(s_);
}

int BatchObjective::split_parts(int most) const {
  if (workers_ == nullptr || !objective_.model().threads_for_lanes) return 1;
  // The pool's width is clamped to 1..most; a pool that is not parallel keeps everything on the
  // calling thread.
  return workers_->parallel() ? std::clamp(workers_->width(), 1, most) : 1;
}

void BatchObjective::evaluate(int n, const double* const* x, double* f, int* end) {
  // Consecutive lanes a part, kBatchLanes at a time; a lane's value does
  // not depend on the lanes it is evaluated with.
  auto part = [&](int p, int parts) {
    // Example: n 10 in 3 parts gives lanes [0,3), [3,6) and [6,10); each part then runs
    // kBatchLanes lanes at a time.
    const int first = p * n / parts, last = (p + 1) * n / parts;
    for (int l = first; l < last; l += kBatchLanes) {
      const int m = std::min(kBatchLanes, last - l);
      evaluate_lanes(s_, console_, m, x + l, f + l, end + l);
    }
  };
  const int parts = n > 1 ? split_parts(n) : 1;
  if (parts <= 1) {
    part(0, 1);
    return;
  }
  auto each = [&](int p) { part(p, parts); };
  // workers_ is non-null here, because split_parts gives more than 1 only when a pool is set.
  workers_->run(parts, each);
}

void BatchObjective::check_point(const double* x, double f, int end) const {
  double g = 0.0;
  int g_end = kEndComplete;
  evaluate_lanes(s_, console_, 1, &x, &g, &g_end);
  // Compared byte for byte, so 0 and -0 differ and identical NaNs match, which == would not give.
  if (std::memcmp(&f, &g, sizeof f) == 0 && end == g_end) return;
  std::fprintf(stderr,
               "FATAL: a point evaluated ahead has the value %a (end %d), evaluated again %a "
               "(end %d):",
               f, end, g, g_end);
  for (int i = 0; i < s_.NPARM; ++i) std::fprintf(stderr, " %a", x[i]);
  std::fprintf(stderr, "\n");
  std::abort();
}

void BatchObjective::take(const double* x, double f, int end, int chain) {
  if (chain != 0) {
    // A chain's record stays apart until commit_chain. An overflow is remembered so that the
    // commit fails instead of adopting an incomplete record.
    if (!chain_[chain].add(x, s_.NPARM, end)) overflow_[chain] = true;
    if (check_ahead_) {
      Taken& t = unchecked_[chain].emplace_back();
      std::copy(x, x + s_.NPARM, t.x.begin());
      t.f = f;
      t.end = end;
    }
    return;
  }
  if (check_ahead_) check_point(x, f, end);
  if (counter_ != nullptr) ++*counter_;
  // A full log is replayed and emptied, after which this add cannot fail because no cut is
  // pending.
  if (!log_.add(x, s_.NPARM, end)) {
    // Replayed now, the pending evaluations leave what they leave later.
    settle();
    log_.add(x, s_.NPARM, end);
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
  // The pending chain-0 evaluations are replayed first; the chain's record then replaces the
  // emptied log and waits for the next settle.
  settle();
  log_ = chain_[chain];
  // A chain's evaluations are counted only here, so a dropped or overflowed chain adds nothing to
  // the counter.
  if (counter_ != nullptr) *counter_ += log_.count();
  chain_[chain].clear();
  return true;
}

void BatchObjective::settle() {
  log_.replay(objective_);
  log_.clear();
}

bool TakeLog::add(const double* x, int nparm, int end) {
  // A complete evaluation rewrites everything earlier ones wrote, so pending cuts and a rejection
  // are forgotten.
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
    // Reached only when nothing was dropped, so a false return leaves the log and count_ as they
    // were.
    if (cuts_ == kMaxCuts) return false;
    std::copy(x, x + nparm, cut_[cuts_].begin());
    cut_year_[cuts_++] = end;
    // A later evaluation rewrites what a rejected one left, so a rejection is kept only while it
    // is the last evaluation.
    have_rejected_ = false;
  }
  ++count_;
  return true;
}

void TakeLog::replay(Objective& objective) const {
  // Replays in the order the run made them: the complete evaluation, then the cuts as they were
  // added, then the rejection, so each writes over what the one before left.
  if (have_complete_) objective(complete_.data());
  for (int i = 0; i < cuts_; ++i) objective(cut_[i].data());
  if (have_rejected_) objective(rejected_.data());
}

}  // namespace dorek
