/*
 * Computes values derived from a fit: each year's total catch, the index series' common-year
 * counts and correlations, estimated CPUE, the R-squared checks, contrast and nearness of the
 * biomass path, the stored fit summary, and the logistic yield under a fishing rate.
 * check_index_corr fills NOBS and CORR from CPUE, and GETCPUEHAT fills CPUEHAT. comp_contrast
 * compares CPUEHAT with CPUE to set RSQUARE. series_worse_than_mean reads RSQUARE and NOBS, so it
 * must run after both. store_results writes into the summary slot that the model shape selects.
 */
#include "fitting/model/derived.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "base/text.h"
#include "fitting/control/model_form.h"
#include "fitting/model/parameters.h"
#include "numerics/fortran_format.h"
#include "numerics/normal.h"

namespace dorek {

// Row 0 of OBS receives the yearly total over the catch series only. A negative value in any catch
// series marks the whole year missing (-1), although it was added first: catches 10 and 20 give
// 30, while 10 and -1 give -1.
void sum_catch(FitState& s) {
  for (int j = 1; j <= s.NYR; ++j) {
    double total = 0;
    bool missing = false;
    for (int i = 1; i <= s.NQ; ++i) {
      if (!is_catch_series(s.QTYPE(i))) continue;
      if (s.OBS(i, j) < 0) missing = true;
      total += s.OBS(i, j);
    }
    s.OBS(0, j) = missing ? -1.0 : total;
  }
}

namespace {

// The note after the stop for series i, which has no value in any year:
// its title and line, and why (every value missing, or for a "CE" series
// no year with both effort and catch).
std::string no_data_note(const FitState& s, int i) {
  const SeriesType type = s.QTYPE(i);
  const char* why =
      type == SeriesType::kCE
          ? "no CPUE in any year: no yearly line gives both an effort and a catch "
            "above 0"
      : type == SeriesType::kCC ? "no CPUE in any year: every yearly line gives it as "
                                  "missing"
      : is_biomass_series(type) ? "no biomass in any year: every yearly line gives it as missing"
                                : "no index in any year: every yearly line gives it as missing";
  // The line part is left empty when QLINE is not positive, so the note then names only the series
  // and its title.
  const std::string where =
      s.QLINE(i) > 0 ? fortran_format("(1x,'on line',1x,i0)", s.QLINE(i)) : std::string();
  return fortran_format(
      "('NOTE:  Data series',1x,i0,', \"',a,'\"',a,', gives',1x,a,'. Give the series a value in "
      "some year, or leave it out with its q line and lower the number of series.')",
      i, trim_right(s.QTITLE(i)), where, why);
}

}  // namespace

// NOBS(i,j) for j <= i counts the years in which both series have CPUE above 0. The diagonal
// counts a series' own years and sums into NOBS(0,0). flag becomes 1 only when some pair
// correlates negatively.
void check_index_corr(FitState& s, Console& console, int& flag) {
  flag = 0;
  s.NOBS(0, 0) = 0;
  auto present = [&](int i, int y) { return s.CPUE(i, y) > 0; };

  // Means of both series over their common years, for the pairs j < i.
  Array2<double, 1, kMaxSeries, 1, kMaxSeries> mean_i, mean_j;
  // The means are taken over the years common to each pair, so a pair's correlation never mixes in
  // years where one series is absent.
  for (int i = 1; i <= s.NQ; ++i) {
    for (int j = 1; j <= i; ++j) {
      int n = 0;
      double sum_i = 0, sum_j = 0;
      for (int y = 1; y <= s.NYR; ++y) {
        if (present(i, y) && present(j, y)) {
          ++n;
          sum_i += s.CPUE(i, y);
          sum_j += s.CPUE(j, y);
        }
      }
      s.NOBS(i, j) = n;
      if (j == i) {
        s.NOBS(0, 0) += n;
        s.CORR(i, i) = 1;
      } else if (n >= 1) {
        mean_i(i, j) = sum_i / n;
        mean_j(i, j) = sum_j / n;
      }
    }
  }

  for (int i = 2; i <= s.NQ; ++i) {
    for (int j = 1; j < i; ++j) {
      // A pair with fewer than two common years keeps whatever CORR value it already held.
      if (s.NOBS(i, j) < 2) continue;
      double sxy = 0, sxx = 0, syy = 0;
      for (int y = 1; y <= s.NYR; ++y) {
        if (!(present(i, y) && present(j, y))) continue;
        const double dx = s.CPUE(i, y) - mean_i(i, j);
        const double dy = s.CPUE(j, y) - mean_j(i, j);
        sxy += dx * dy;
        sxx += dx * dx;
        syy += dy * dy;
      }
      // If either series is constant over the common years, the denominator is 0 and the result is
      // NaN, which does not set the flag.
      s.CORR(i, j) = sxy / std::sqrt(sxx * syy);
      if (s.CORR(i, j) < 0) {
        flag = 1;
        if (s.VERBOSE > 0) {
          console.write_line(fortran_format(
              "(\"WARNING: Negative correlation detected between series \",i0,1x,\"and\",1x,i0,"
              "\".\")",
              i, j));
        }
      }
    }
  }

  // Every empty series before the last is reported with its line and note. The last one goes
  // through fatal_stop, so all of them are listed before the run stops. With no empty series,
  // nothing is written.
  int last_empty = 0;
  for (int i = 1; i <= s.NQ; ++i) {
    if (s.NOBS(i, i) == 0) last_empty = i;
  }
  for (int i = 1; i <= last_empty; ++i) {
    if (s.NOBS(i, i) != 0) continue;
    const std::string line =
        fortran_format("(\"FATAL: Series\",1x,i0,1x,\"has no index data.\")", i);
    if (i == last_empty) fatal_stop(console, line, no_data_note(s, i));
    console.write_line(line);
    console.write_line(no_data_note(s, i));
  }
}

// Under yield conditioning, catch series divide the observed catch by the estimated effort. A zero
// catch with no effort falls back to q times BIOMASS. Any other case gives -1, meaning missing.
// Under effort conditioning, EST is divided by the observed effort, or q times BAVG is used when
// there is no effort.
void GETCPUEHAT(FitState& s, Console& console, const SeriesArray<double>& q) {
  if (s.CONDTYPE != CondType::kYield && s.CONDTYPE != CondType::kEffort) {
    fatal_stop(console, "Fatal: BAD CONDTYPE in GETCPUEHAT");
  }
  for (int j = 1; j <= s.NYR; ++j) {
    for (int i = 1; i <= s.NQ; ++i) {
      double& hat = s.CPUEHAT(i, j);
      if (s.CONDTYPE == CondType::kYield) {
        if (is_catch_series(s.QTYPE(i))) {
          if (s.EFFHAT(i, j) > 0) {
            hat = s.OBS(i, j) / s.EFFHAT(i, j);
          } else if (std::fabs(s.OBS(i, j)) < kModelTiny) {
            hat = q(i) * s.BIOMASS(j);
          } else {
            hat = -1;
          }
        } else {
          hat = s.EST(i, j) > 0 ? s.EST(i, j) : -1;
        }
      } else {
        hat = s.EFFORT(i, j) > 0 ? s.EST(i, j) / s.EFFORT(i, j) : q(i) * s.BAVG(j);
      }
    }
  }
}

namespace {

// Whether the values of series i that its R-squared takes (the years with
// an observed and an estimated CPUE above 0) differ: of one value alone
// they leave its mean nothing to explain, and any fit falls short of it.
bool values_differ(const FitState& s, int i) {
  double first = 0;
  for (int j = 1; j <= s.NYR; ++j) {
    const double observed = s.CPUE(i, j);
    if (!(observed > 0 && s.CPUEHAT(i, j) > 0)) continue;
    // Zero can mark "not yet set" because only values above 0 reach this line.
    if (first == 0) first = observed;
    if (observed != first) return true;
  }
  return false;
}

}  // namespace

std::vector<int> series_worse_than_mean(const FitState& s) {
  std::vector<int> worse;
  for (int i = 1; i <= s.NQ; ++i)
    if (s.NOBS(i, i) >= 2 && s.RSQUARE(i) < 0 && values_differ(s, i)) worse.push_back(i);
  return worse;
}

void comp_contrast(FitState& s, Console& console) {
  std::array<double, kMaxYears> observed{}, estimated{};
  for (int i = 1; i <= s.NQ; ++i) {
    for (int j = 1; j <= s.NYR; ++j) {
      observed[j - 1] = s.CPUE(i, j);
      estimated[j - 1] = s.CPUEHAT(i, j);
    }
    s.RSQUARE(i) = r_squared(std::span<const double>(observed.data(), s.NYR),
                             std::span<const double>(estimated.data(), s.NYR), s.NYR);
  }

  // The range includes year NYR+1, the biomass projected past the last data year.
  double bmin = s.BIOMASS(1), bmax = s.BIOMASS(1);
  for (int j = 2; j <= s.NYR + 1; ++j) {
    bmin = std::min(bmin, s.BIOMASS(j));
    bmax = std::max(bmax, s.BIOMASS(j));
  }
  const double bmsy = s.BMSY, k = s.K;
  // For example, with Bmsy 50, K 100, bmin 30 and bmax 80, CONTRAST is (min(1, 30/50) + 20/50)/2 =
  // 0.5 and NEARNESS is 1.
  if (bmin < bmsy && bmsy < bmax) {
    // The trajectory crosses Bmsy: mean of the coverage above and below.
    s.NEARNESS = 1;
    s.CONTRAST = (std::min(1.0, (bmax - bmsy) / (k - bmsy)) + (bmsy - bmin) / bmsy) / 2;
  } else if (bmin <= bmsy && bmax <= bmsy) {
    s.NEARNESS = 1 - (bmsy - bmax) / bmsy;
    s.CONTRAST = (bmax - bmin) / (2 * bmsy);
  } else if (bmin >= bmsy && bmax >= bmsy) {
    s.NEARNESS = 1 - (bmin - bmsy) / (k - bmsy);
    s.CONTRAST = (bmax - bmin) / (2 * (k - bmsy));
  } else {
    console.write_line(" ERROR: Error in computing contrast and nearness indices - compfuncs");
    console.write_line(" Please send this error message to the author of DOREK.");
  }
}

// Shapes that are neither logistic nor follow a logistic fit leave the summary pointer as it was.
// A null summary returns without writing anything.
void store_results(FitState& s, ModelShape shape, const FitOutcome& fit, double fprob, double aic) {
  const double b1r = fit.est.b1k, fmsy = fit.est.fmsy, msy = fit.est.msy, objfn = fit.objfn;
  const int err = fit.result_code;
  if (shape == ModelShape::kLogistic) {
    s.fit_summary_pointer = SummarySlot::kLog;
  } else if (follows_logistic_fit(shape)) {
    s.fit_summary_pointer = SummarySlot::kGen;
  }
  FitSummary* r = fit_summary(s);
  if (r == nullptr) return;

  // Equilibrium yield relative to MSY at x = B/K: (x - x^n) gamma, with
  // gamma = n^(n/d) / d and d = n - 1 kept away from 0.
  const double n = fit.est.exponent;
  double d = n - 1;
  // Clamping d keeps n/d finite at n = 1. For example, n = 2 gives d = 1 and g = 4, so yrel = 4(x
  // - x²), which equals 1 at x = 0.5 and makes ye equal to MSY.
  if (std::fabs(d) < 1e-15) d = d < 0 ? -1e-15 : 1e-15;
  const double g = std::pow(n, n / d) / d;

  const double bnext = s.BIOMASS(s.NYR + 1);
  r->objfn = objfn;
  r->fprob = fprob;
  r->b1r = b1r;
  r->msy = msy;
  r->fmsy = fmsy;
  r->aic = aic;
  r->err = err;
  r->k = s.K;
  r->q1 = fit.est.q(1);
  r->emsy = s.EMSY(1);
  r->bmsy = s.BMSY;
  // The 1e-50 terms keep a zero Bmsy or Fmsy from dividing by zero. brel uses the biomass of year
  // NYR+1.
  r->brel = (bnext + 1e-50) / (s.BMSY + 1e-50);
  r->frel = (s.FMORT(0, s.NYR) + 1e-50) / (fmsy + 1e-50);
  r->phi = s.BMSY / s.K;
  const double x = bnext / s.K;
  r->yrel = (x - std::pow(x, n)) * g;
  r->ye = r->yrel * msy;
  switch (shape) {
    case ModelShape::kLogistic:
      // A logistic fit records fprob as -1, whatever value was passed in.
      r->fprob = -1;
      r->pwr = 2;
      break;
    case ModelShape::kGeneralized:
      r->pwr = n;
      break;
    case ModelShape::kFox:
      r->pwr = kFoxRecordedExponent;
      break;
    case ModelShape::kNone:
      break;
  }
}

// Gives the yield of one year at constant F from starting biomass b under logistic growth with r =
// 4 MSY/K. As a = r - F approaches 0, (e^a - 1)/a tends to 1, so the limit form ln(1 + c) is used
// when |a| <= 1e-6.
double logistic_yield(double b, double f, double k, double msy) {
  const double r = 4 * msy / k;
  const double a = r - f;
  const double c = (r / k) * b;
  if (std::fabs(a) <= 1e-6) return (f * k / r) * std::log(1 + c);
  return (f * k / r) * std::log(((std::exp(a) - 1) * c + a) / a);
}

// The shape is ignored, so every model gets the logistic yield. An F below 1e-30 yields 0.
double yield_at_f(double b, double f, double k, double msy, ModelShape /*shape*/) {
  if (f < 1e-30) return 0;
  return logistic_yield(b, f, k, msy);
}

}  // namespace dorek
