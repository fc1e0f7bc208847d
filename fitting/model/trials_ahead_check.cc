#include "fitting/model/trials_ahead_check.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace dorek {
namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <class T, int Lo, int Hi>
bool same_bits(const Array1<T, Lo, Hi>& a, const Array1<T, Lo, Hi>& b) {
  return std::memcmp(a.data(), b.data(), sizeof(T) * Array1<T, Lo, Hi>::kSize) == 0;
}
template <class T, int Lo1, int Hi1, int Lo2, int Hi2>
bool same_bits(const Array2<T, Lo1, Hi1, Lo2, Hi2>& a, const Array2<T, Lo1, Hi1, Lo2, Hi2>& b) {
  using A = Array2<T, Lo1, Hi1, Lo2, Hi2>;
  return std::memcmp(&a(Lo1, Lo2), &b(Lo1, Lo2), sizeof(T) * A::kRows * A::kCols) == 0;
}

// Every field of FitEstimates.
bool same_estimates(const FitEstimates& a, const FitEstimates& b) {
  return same_bits(a.b1k, b.b1k) && same_bits(a.msy, b.msy) && same_bits(a.fmsy, b.fmsy) &&
         same_bits(a.q, b.q) && same_bits(a.exponent, b.exponent);
}

// Every field of FitOutcome.
bool same_outcome(const FitOutcome& a, const FitOutcome& b) {
  return same_estimates(a.est, b.est) && same_bits(a.objfn, b.objfn) &&
         a.result_code == b.result_code && a.restarts == b.restarts &&
         a.evaluations == b.evaluations;
}

// Every field of TrialValues.
bool same_values(const TrialValues& a, const TrialValues& b) {
  return same_bits(a.b1k, b.b1k) && same_bits(a.msy, b.msy) && same_bits(a.fmsy, b.fmsy) &&
         same_bits(a.n, b.n) && same_bits(a.bmsy, b.bmsy) && same_bits(a.k, b.k) &&
         same_bits(a.brel, b.brel) && same_bits(a.frel, b.frel) && same_bits(a.phi, b.phi) &&
         same_bits(a.yrel, b.yrel) && same_bits(a.q, b.q) && same_bits(a.emsy, b.emsy);
}

// What a refit writes of the fit state and a later step may read, as the
// comment in FitState lists it: the pseudo data it fitted (OBS, EFFORT),
// the residuals and loss terms of its last evaluation (of its objective
// bookkeeping), the trajectories of that evaluation (its model
// trajectories but CPUEHAT, which only the initial fit's GETCPUEHAT
// writes) and its reference points (K, BMSY, EMSY of its results).
bool same_fit_results(const FitState& a, const FitState& b) {
  return same_bits(a.OBS, b.OBS) && same_bits(a.EFFORT, b.EFFORT) && same_bits(a.RESID, b.RESID) &&
         same_bits(a.LOSS, b.LOSS) && same_bits(a.BIOMASS, b.BIOMASS) &&
         same_bits(a.BAVG, b.BAVG) && same_bits(a.FMORT, b.FMORT) && same_bits(a.EST, b.EST) &&
         same_bits(a.EFFHAT, b.EFFHAT) && same_bits(a.SURPLUS, b.SURPLUS) && same_bits(a.K, b.K) &&
         same_bits(a.BMSY, b.BMSY) && same_bits(a.EMSY, b.EMSY);
}

[[noreturn]] void fail(const LaneDraw& d, const char* what) {
  std::fprintf(stderr,
               "FATAL: bootstrap draw %ld, fitted ahead, differs from its fit one after "
               "another: %s.\n",
               d.draw + 1, what);
  std::abort();
}

}  // namespace

bool same_stream(const RandomState& a, const RandomState& b) {
  return a.z1 == b.z1 && a.z2 == b.z2 && a.z3 == b.z3 && a.z4 == b.z4 &&
         a.have_spare_normal == b.have_spare_normal && same_bits(a.spare_w2, b.spare_w2) &&
         same_bits(a.spare_factor, b.spare_factor);
}

TrialsAheadCheck::TrialsAheadCheck(const FitState& s, const RandomState& random,
                                   const FitOutcome& handed, const DrawPlan& plan)
    : plan_(plan), s_(s), rng_(random), handed_(handed) {
  fit_ = plan.lane_fit(s_, rng_, console_, nullptr);
}

void TrialsAheadCheck::check(const LaneDraw& d, int trial) {
  if (!same_stream(rng_, d.start)) fail(d, "its start is not where the draw before it ended");
  console_.clear();
  std::exception_ptr fault;
  result_ = TrialDraw{};
  result_.fit = handed_;
  try {
    fit_draw(
        plan_, s_, rng_,
        [this](const FitChoice& choice, FitOutcome& fit) { fit_->fit(choice, fit); }, result_.fit);
    take_results(s_, trial, result_);
  } catch (...) {
    fault = std::current_exception();
  }
  handed_ = result_.fit;
  if (console_.output() != d.console) fail(d, "console text");
  if (fault != nullptr) fail(d, "fault");
  if (!same_stream(rng_, d.end)) fail(d, "stream at its end");
  if (!same_outcome(result_.fit, d.result.fit)) fail(d, "fit outcome");
  if (!same_fit_results(s_, d.s)) fail(d, "fit state");
  if (result_.accepted != d.result.accepted) fail(d, "acceptance");
  if (!result_.accepted) return;
  if (result_.records.det_row != d.result.records.det_row ||
      result_.records.bio_records != d.result.records.bio_records ||
      result_.records.console_record != d.result.records.console_record)
    fail(d, "records");
  if (!same_values(result_.values, d.result.values)) fail(d, "trial values");
}

}  // namespace dorek
