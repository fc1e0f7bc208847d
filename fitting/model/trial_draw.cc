/*
 * Builds what bootstrap draws are made from and collects what a trial keeps. build_resample_base
 * and sort_residuals run on the initial fit's state. After each refit, take_results asks
 * replacement_for whether the result code rejects the draw. Only an accepted draw gets its records
 * and its TrialValues.
 */
#include "fitting/model/trial_draw.h"

#include <cmath>

#include "fitting/control/position.h"
#include "numerics/sort.h"

namespace dorek {
namespace {

// Searched linearly by code; any code not listed means the draw is accepted. Several codes share
// one counter: 10, 11 and 35 all raise N_MSY.
constexpr Replacement kReplacements[] = {
    {1, "NOTE: No convergence. Pending trial will be replaced.", &BootCounters::N_NOCONV},
    // A fit that ends on values that are no finite numbers did not converge.
    {kNotFiniteCode, "NOTE: Objective or estimate not finite. Pending trial will be replaced.",
     &BootCounters::N_NOCONV},
    {10, "NOTE: MSY at lower bound. Pending trial will be replaced.", &BootCounters::N_MSY},
    {11, "NOTE: MSY at upper bound. Pending trial will be replaced.", &BootCounters::N_MSY},
    {20, "NOTE: q at lower bound. Pending trial will be replaced.", &BootCounters::N_Q},
    {21, "NOTE: q at upper bound. Pending trial will be replaced.", &BootCounters::N_Q},
    {30, "NOTE: Fmsy at lower bound. Pending trial will be replaced.", &BootCounters::N_FMSY},
    {31, "NOTE: Fmsy at upper bound. Pending trial will be replaced.", &BootCounters::N_FMSY},
    {35, "NOTE: MSY >= K. Pending trial will be replaced.", &BootCounters::N_MSY},
    {40, "NOTE: Bmsy/K at lower bound. Pending trial will be replaced.", &BootCounters::N_PHI},
    {41, "NOTE: Bmsy/K estimate at upper bound. Pending trial will be replaced.",
     &BootCounters::N_PHI},
    {50, "NOTE: B1/K at lower bound. Pending trial will be replaced.", &BootCounters::N_B1K},
    {51, "NOTE: B1/K at upper bound. Pending trial will be replaced.", &BootCounters::N_B1K},
};

}  // namespace

void build_resample_base(const FitState& s, ResampleBase& base) {
  base.residuals.clear();
  for (int i = 1; i <= s.NQ; ++i) {
    // Under "YLD" a catch series is fitted in effort, so its fitted value is EFFHAT.
    const bool effort_fitted = is_catch_series(s.QTYPE(i)) && s.CONDTYPE == CondType::kYield;
    for (int j = 1; j <= s.NYR; ++j) {
      base.fitted(i, j) = effort_fitted ? s.EFFHAT(i, j) : s.EST(i, j);
      // Only observations that enter the objective add residuals, with series outer;
      // make_pseudo_data draws with years outer.
      if (s.OBSFLAG(i, j) != 0)
        base.residuals.push_back(s.RESIDFAC * s.RESID(i, j) / s.OBSSD(i, j));
    }
  }
}

void sort_residuals(Console& console, ResampleBase& base) {
  SSORT(console, base.residuals, {}, static_cast<int>(base.residuals.size()), 1);
}

TrialValues trial_values(const FitState& s, const FitEstimates& est) {
  const double fmsy = est.fmsy;
  const SeriesArray<double>& q = est.q;
  TrialValues t;
  t.b1k = est.b1k;
  t.msy = est.msy;
  t.fmsy = fmsy;
  t.n = est.exponent;
  t.bmsy = s.BMSY;
  t.k = s.K;
  // Adding 1e-50 keeps the ratio finite when BMSY is zero.
  t.brel = s.BIOMASS(s.NYR + 1) / (s.BMSY + 1e-50);
  t.frel = s.FMORT(0, s.NYR) / fmsy;
  t.phi = exp2pos(t.n);
  const double n = t.n;
  const double x = s.BIOMASS(s.NYR + 1) / s.K;
  // For n = 2, gamma = 2^2 / 1 = 4, so yrel = 4(x - x^2).
  const double gamma = std::pow(n, n / (n - 1.0)) / (n - 1.0);
  t.yrel = gamma * (x - std::pow(x, n));
  for (int i = 1; i <= s.NQ; ++i) {
    t.q(i) = q(i);
    t.emsy(i) = s.EMSY(i);
  }
  return t;
}

// The pointer is into a static table, so it stays valid for the whole run.
const Replacement* replacement_for(int ierr) {
  for (const Replacement& r : kReplacements)
    if (r.code == ierr) return &r;
  return nullptr;
}

void set_start_point(const TrialValues& start, int nq, FitEstimates& est) {
  est.b1k = start.b1k;
  est.msy = start.msy;
  est.fmsy = start.fmsy;
  for (int i = 1; i <= nq; ++i) est.q(i) = start.q(i);
  est.exponent = start.n;
}

void take_results(FitState& s, int trial, TrialDraw& d) {
  // Code 0, and any other code not in the table, accepts the draw.
  d.accepted = replacement_for(d.fit.result_code) == nullptr;
  if (!d.accepted) return;
  // trial_counter is set before the records are built from s, so they are formatted for this
  // trial.
  s.trial_counter = trial;
  d.records = boot_trial_records(s, d.fit);
  d.values = trial_values(s, d.fit.est);
}

}  // namespace dorek
