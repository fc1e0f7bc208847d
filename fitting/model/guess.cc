#include "fitting/model/guess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/text.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/model/parameters.h"
#include "fitting/model/work_ahead.h"
#include "numerics/fortran_format.h"
#include "numerics/free_format.h"

namespace dorek {

namespace {

bool is_zero(double v) { return std::fabs(v) <= kModelTiny; }

// Caps a second guess g against the bounds: above hi it becomes hi_factor
// hi, then below lo it becomes lo_factor lo (a value below the bound, which
// the final correction moves inside).
void cap_second_guess(double& g, double lo, double hi, double hi_factor, double lo_factor) {
  if (g > hi) g = hi_factor * hi;
  if (g < lo) g = lo_factor * lo;
}

// Moves a second guess g outside [lo, hi] back inside, within c (hi - lo)
// of the bound it crossed.
void move_inside(double& g, double lo, double hi, double c, RandomState& rng) {
  if (g < lo) {
    g = lo + c * ran_uniform(rng) * (hi - lo);
  } else if (g > hi) {
    g = hi - c * ran_uniform(rng) * (hi - lo);
  }
}

// True when (1 + z) best, z standard normal, can fall strictly between lo
// and hi, so that redrawing it until it does ends: a finite best other than
// 0 takes every real value, a best of 0 only the value 0.
bool can_scatter_between(double best, double lo, double hi) {
  if (!(lo < hi) || !std::isfinite(best)) return false;
  return best != 0 || (lo < 0 && 0 < hi);
}

void maybe_pause(const FitState& s, Console& console) {
  if (s.VERBOSE > 2) pause_for_key(console);
}

// Bounds of element j (1-based) of the parameter vector: those of slot j,
// and for the exponent of "GENFIT" its own.
void element_bounds(const FitState& s, int j, double& lo, double& hi) {
  if (j < position_slot(s.NQ)) {
    const ParameterRow<const FitState> p = parameter_row(s, j);
    lo = p.lower;
    hi = p.upper;
  } else {
    lo = s.PWRMIN;
    hi = s.PWRMAX;
  }
}

// What the data say about the starting guesses: the average positive
// total catch, the first and largest CPUE of series 1, and by series the
// sum of positive efforts (catch series) or index values.
struct DataSummary {
  bool have_catch = false;
  double avgcatch = 0;  // 0 when no year has a positive total catch
  double cfirst = 0, cmax = 0;
  SeriesArray<double> S;
};

DataSummary summarize_data(const FitState& s) {
  DataSummary d;
  double catch_sum = 0;
  int catch_count = 0;
  for (int j = 1; j <= s.NYR; ++j) {
    if (s.OBS(0, j) > 0) {
      catch_sum += s.OBS(0, j);
      ++catch_count;
    }
    const double c1 = s.CPUE(1, j);
    if (is_zero(d.cfirst) && c1 > 0) d.cfirst = c1;
    if (c1 > d.cmax) d.cmax = c1;
    for (int i = 1; i <= s.NQ; ++i) {
      const SeriesType t = s.QTYPE(i);
      if (is_catch_series(t)) {
        if (s.EFFORT(i, j) > 0) d.S(i) += s.EFFORT(i, j);
      } else if (!is_biomass_series(t)) {
        if (s.CPUE(i, j) > 0) d.S(i) += s.CPUE(i, j);
      }
    }
  }
  d.have_catch = catch_count > 0;
  d.avgcatch = d.have_catch ? catch_sum / catch_count : 0.0;
  return d;
}

// The second guesses from the data, in the order they draw random numbers:
// MSY, Fmsy, B1/K, Bmsy/K ("GENFIT") and q.
void second_guesses(FitState& s, const DataSummary& d, RandomState& rng, Console& console) {
  // MSY.
  s.MSYGUES2 = 0.85 * d.avgcatch;
  cap_second_guess(s.MSYGUES2, s.MSYMIN, s.MSYMAX, 0.85, 0.15);
  if (s.DEBUGFLAG1) {
    console.write_line(fortran_format("(1x,A,2x,es12.3)", "Internal MSY guess is:", s.MSYGUES2));
  }

  // Fmsy: a guess far from 0.2 is pulled halfway towards it, a guess near
  // it is scattered by 20 %. The threshold is 0.2 in single precision.
  if (std::fabs(s.FMSYGUES - 0.2) > static_cast<double>(0.2f)) {
    s.FMSYGUES2 = 0.5 * (0.2 + s.FMSYGUES);
  } else {
    s.FMSYGUES2 = (1 + 0.2 * ran_normal(rng)) * s.FMSYGUES;
  }
  cap_second_guess(s.FMSYGUES2, s.FMSYMIN, s.FMSYMAX, 0.85, 0.15);
  if (s.DEBUGFLAG1) {
    console.write_line(fortran_format("(1x,A,2x,f6.3)", "Internal Fmsy guess is:", s.FMSYGUES2));
  }

  // B1/K from the first CPUE relative to the largest.
  s.B1KGUES2 = 0.2 + 0.8 * d.cfirst / d.cmax;
  if (std::fabs(s.B1KGUES - s.B1KGUES2) < 0.05) s.B1KGUES2 = 0.4;
  cap_second_guess(s.B1KGUES2, s.B1KMIN, s.B1KMAX, 0.85, 0.15);
  if (s.DEBUGFLAG1) {
    console.write_line(fortran_format("(1x,A,2x,f6.3)", "Internal B1/K guess is:", s.B1KGUES2));
  }

  // Bmsy/K: 1 + PHIGUES + 0.5 z, drawn until inside the range. When no
  // value can ever fall inside, the guess itself is kept.
  if (s.MODELTYPE == ModelType::kGenfit) {
    if (s.PHIMIN < s.PHIMAX && std::isfinite(s.PHIGUES)) {
      do {
        s.PHIGUES2 = 1 + 0.5 * ran_normal(rng) + s.PHIGUES;
      } while (!(s.PHIMIN < s.PHIGUES2 && s.PHIGUES2 < s.PHIMAX));
    } else {
      s.PHIGUES2 = s.PHIGUES;
    }
  }

  // q: catch series share Fmsy and divide by their mean effort; index
  // series scale 0.3 MSY by their mean index.
  for (int i = 1; i <= s.NQ; ++i) {
    const SeriesType t = s.QTYPE(i);
    if (is_biomass_series(t)) {
      s.QGUES2(i) = 1.0;
      continue;
    }
    if (is_catch_series(t)) {
      s.QGUES2(i) = s.FMSYGUES2 * s.NOBS(i, i) / (s.NCESERIES * d.S(i));
      if (s.QGUES2(i) > 0.75) s.QGUES2(i) = 0.75;
    } else if (t == SeriesType::kI0 || t == SeriesType::kI1 || t == SeriesType::kI2) {
      s.QGUES2(i) = 0.3 * s.MSYGUES2 / (s.NOBS(i, i) * d.S(i));
    } else {
      fatal_stop(console, "FATAL: Bad QTYPE in routine GUESS.");
    }
    cap_second_guess(s.QGUES2(i), s.QMIN(i), s.QMAX(i), 0.8, 0.2);
  }
  if (s.DEBUGFLAG1) {
    const std::span<const double> qg(s.QGUES.data(), s.NQ), qg2(s.QGUES2.data(), s.NQ);
    console.write_line(fortran_format("(A,12(2x,es9.3))", "qgues  =", qg));
    console.write_line(fortran_format("(A,12(2x,es9.3))", "qgues2 =", qg2));
  }
}

// Starting guesses given as 0 take the internal ones (and the second
// guesses a random scatter of them); guesses given are cautioned about
// when implausible. file names the input file in the cautions.
void starting_guesses(FitState& s, const DataSummary& d, RandomState& rng, Console& console,
                      const std::string& file) {
  // B1/K.
  if (is_zero(s.B1KGUES)) {
    s.B1KGUES = s.B1KGUES2;
    s.B1KGUES2 = 1.5 * ran_uniform(rng);
  } else if (s.B1KGUES > 1 && s.VERBOSE > 0) {
    console.write_line(
        fortran_format("(1x,\"CAUTION: Guess for B1/K seems too high.  Normal range is 0 to 1.\"/"
                       "4x,\"Value on line\",1x,i0,1x,\"of file '\",A,\"' is:\",f7.2,/)",
                       s.LINES(kB1KSlot), file, s.B1KGUES));
    maybe_pause(s, console);
  }

  // MSY.
  if (is_zero(s.MSYGUES)) {
    s.MSYGUES = s.MSYGUES2;
    s.MSYGUES2 = (0.5 + ran_uniform(rng)) * s.MSYGUES2;
  } else if (s.VERBOSE > 0 && d.have_catch) {
    const char* text = nullptr;
    if (s.MSYGUES < d.avgcatch / 5) {
      text = "CAUTION: Guess for MSY seems too low.  Average nonzero";
    } else if (s.MSYGUES > 8 * d.avgcatch) {
      text = "CAUTION: Guess for MSY seems too high.  Average nonzero";
    }
    if (text != nullptr) {
      console.write_line(fortran_format(
          "(1x,A,\" catch is\",es9.2,\".\"/t11,\"Guess on line\",1x,i0,1x,\"of file '\",A,"
          "\"' is\",es9.2,\".\")",
          text, d.avgcatch, s.LINES(kMSYSlot), file, s.MSYGUES));
      maybe_pause(s, console);
    }
  }

  // Fmsy.
  if (is_zero(s.FMSYGUES)) {
    s.FMSYGUES = s.FMSYGUES2;
    s.FMSYGUES2 = (0.5 + ran_uniform(rng)) * s.FMSYGUES2;
  } else if (s.VERBOSE > 0) {
    const char* word = nullptr;
    if (s.FMSYGUES < 0.01) {
      word = "low";
    } else if (s.FMSYGUES > 1.0) {
      word = "high";
    }
    if (word != nullptr) {
      console.write_line(fortran_format("(1x,\"CAUTION: Guess for Fmsy seems too\",1x,a)", word));
      maybe_pause(s, console);
    }
  }

  // q (a negative guess counts as none).
  for (int i = 1; i <= s.NQ; ++i) {
    if (s.QGUES(i) > kModelTiny) continue;
    if (is_biomass_series(s.QTYPE(i))) {
      s.QGUES(i) = 1.0;
      s.QGUES2(i) = 1.0;
    } else {
      s.QGUES(i) = s.QGUES2(i);
      s.QGUES2(i) = (0.5 + ran_uniform(rng)) * s.QGUES2(i);
    }
  }
}

// MSY and Fmsy bounds given as 0, from the starting guesses as they now
// stand.
void fill_default_bounds(FitState& s) {
  if (s.MSYMIN <= kModelTiny) s.MSYMIN = s.MSYGUES / 80;
  if (s.MSYMAX <= kModelTiny) s.MSYMAX = 100 * s.MSYGUES;
  if (s.FMSYMIN <= kModelTiny) s.FMSYMIN = 0.01;
  if (s.FMSYMAX <= kModelTiny) s.FMSYMAX = 0.99;
}

// A starting guess and its bounds as the input file gave them, before a
// value of 0 is replaced by a guess from the data or a default bound.
struct GivenStart {
  double guess, lo, hi;
};

// By slot, 1 to NQ + 3 (parameter_slots.h).
using GivenStarts = Array1<GivenStart, 1, kMaxParms>;

GivenStarts given_starts(const FitState& s) {
  GivenStarts g;
  for_each_vector_slot(s, [&](int k, const ParameterRow<const FitState>& p) {
    g(k) = {p.guess, p.lower, p.upper};
  });
  return g;
}

// The note after the refusal of a starting guess that does not lie
// strictly inside its bounds: the line, the guess and both bounds used,
// each marked where the run put it in place of a 0 written; bounds written
// upper first are named as such. An MSY guess and upper bound both written
// 0 each wait for the other: the guess from the data is held below the
// upper bound as written, and the default bounds are made from the guess
// afterwards.
std::string outside_bounds_note(const ParameterRow<const FitState>& p, int k,
                                const GivenStart& given) {
  const auto value = [](double used, double written, const char* replaced) {
    std::string text = free_format_real(used);
    if (used != written) text += replaced;
    return text;
  };
  const std::string tail =
      p.lower > p.upper
          ? "the bounds are written upper first: the lower bound comes first, then the upper."
      : k == kMSYSlot && is_zero(given.guess) && given.hi <= kModelTiny
          ? "an MSY guess of 0 asks for a guess from the data, which is held below the upper "
            "bound as written, and an upper bound of 0 asks for 100 times the guess: the two "
            "cannot be combined. Write a guess above 0, or an upper bound above 0."
          : "an estimated parameter's guess must lie strictly between its bounds.";
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'gives the guess',1x,a,1x,'and the bounds',1x,a,"
      "1x,'and',1x,a,';',1x,a)",
      p.line, value(p.guess, given.guess, " (written 0: a guess from the data)"),
      value(p.lower, given.lo, " (written 0: the default)"),
      value(p.upper, given.hi, " (written 0: the default)"), tail);
}

// An estimated parameter must start strictly inside its bounds; else the
// run stops, and the note names the line and the values. The parameters
// are checked in slot order.
void require_guesses_inside(const FitState& s, const GivenStarts& given, Console& console) {
  auto outside = [](double g, double lo, double hi) { return g <= lo || g >= hi; };
  for_each_vector_slot(s, [&](int k, const ParameterRow<const FitState>& p) {
    if (p.flag == 0 || !outside(p.guess, p.lower, p.upper)) return;
    const std::string message =
        p.series > 0 ? fortran_format(
                           "(1x,\"FATAL: bounds on q(\",i0,\") do not include "
                           "starting guess.\")",
                           p.series)
                     : std::string("FATAL: ") + p.name + " bounds do not include starting guess.";
    fatal_stop(console, message, outside_bounds_note(p, k, given(k)));
  });
}

// Second guesses back inside their bounds, estimated or not, in slot
// order: within 0.2 of the range of the bound crossed, 0.3 for a q.
void move_second_guesses_inside(FitState& s, RandomState& rng) {
  for_each_vector_slot(s, [&](int, const ParameterRow<FitState>& p) {
    move_inside(p.second_guess, p.lower, p.upper, p.series > 0 ? 0.3 : 0.2, rng);
  });
}

}  // namespace

void GUESS(FitState& s, RandomState& rng, Console& console, std::string_view infile) {
  const std::string file(trim_right(infile));
  const GivenStarts given = given_starts(s);
  const DataSummary data = summarize_data(s);
  second_guesses(s, data, rng, console);
  starting_guesses(s, data, rng, console, file);
  fill_default_bounds(s);
  require_guesses_inside(s, given, console);
  move_second_guesses_inside(s, rng);
}

namespace {

// The estimated elements of trial point k, into x: odd k uniform between
// the bounds, even k (1 + z) times the best point xb, redrawn until
// strictly inside them.
void draw_trial(FitContext& ctx, int64_t k, double* x, const double* xb) {
  const FitState& s = ctx.s;
  const bool odd = k % 2 == 1;
  for (int j = 1; j <= ctx.choice.NPARM; ++j) {
    if (s.EFLAG(j) == 0) continue;
    double lo, hi;
    element_bounds(s, j, lo, hi);
    const double best = xb[j - 1];
    double v;
    if (odd || !can_scatter_between(best, lo, hi)) {
      v = lo + ran_uniform(ctx.rng) * (hi - lo);
    } else {
      do {
        v = (1 + ran_normal(ctx.rng)) * best;
      } while (!(lo < v && v < hi));
    }
    x[j - 1] = v;
  }
}

// The trial count line (VERBOSE above 1, every 20000 trials but the last).
void write_trial_count(FitContext& ctx, int64_t k, int ntrials) {
  if (ctx.s.VERBOSE > 1 && k % 20000 == 0 && k != ntrials) {
    ctx.console.write_line(fortran_format("(1x,\"-  Trial\",i7)", k));
  }
}

// The line of an improvement at trial k (VERBOSE above 1).
void write_improvement(FitContext& ctx, int64_t k, const double* x, double fbest) {
  const FitState& s = ctx.s;
  if (s.VERBOSE <= 1) return;
  const std::string_view label = keyword(s.OBJFNTYPE);
  if (ctx.choice.MODELTYPE == ModelType::kGenfit) {
    ctx.console.write_line(fortran_format(
        "(1x,\"-  Trial\",i7,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,\"phi:\",f7.4,2x,a3,"
        "\":\",es12.5)",
        k, x[2], x[1], exp2pos(x[ctx.choice.NPARM - 1]), label, fbest));
  } else {
    ctx.console.write_line(fortran_format(
        "(1x,\"-  Trial\",i7,2x,\"B1/K:\",es9.3,2x,\"Fmsy:\",es9.3,2x,\"MSY:\",es9.3,2x,a3,"
        "\":\",es12.5)",
        k, x[0], x[2], x[1], label, fbest));
  }
}

// The search with a ready batch objective: search_lanes() trials at a
// time, the points of a batch drawn ahead from the best point xb as it
// stands. Once a trial improves on it, the even trials after it in the
// batch were drawn from an old best point: they give their draws back, and
// the search goes on from there as the sequential search does. (An odd
// trial does not look at the best point, and the stream before it is the
// sequential one's, so it stays.) xb and fbest: the best point and value,
// updated.
void search_ahead(FitContext& ctx, BatchObjective& batch, std::span<const double> x, double* xb,
                  double& fbest, int ntrials) {
  const int nparm = ctx.choice.NPARM;
  const int lanes = std::clamp(batch.search_lanes(), 1, kMaxBatch);
  std::array<std::array<double, kMaxParms>, kMaxBatch> point;
  std::array<RandomState, kMaxBatch> stream;  // before each trial's draws
  std::array<double, kMaxBatch> f;
  std::array<int, kMaxBatch> end;
  const double* lane[kMaxBatch];
  int64_t k = 1;  // wide: ntrials may be the largest int
  while (k <= ntrials) {
    const int n = static_cast<int>(std::min<int64_t>(lanes, int64_t{ntrials} - k + 1));
    for (int l = 0; l < n; ++l) {
      stream[l] = ctx.rng;
      std::copy(x.begin(), x.begin() + nparm, point[l].begin());
      draw_trial(ctx, k + l, point[l].data(), xb);
      lane[l] = point[l].data();
    }
    batch.evaluate(n, lane, f.data(), end.data());
    bool improved = false;
    int done = 0;
    for (int l = 0; l < n; ++l) {
      const int64_t trial = k + l;
      if (improved && trial % 2 == 0) {
        give_back_draws(ctx.rng, stream[l]);
        break;
      }
      write_trial_count(ctx, trial, ntrials);
      batch.take(point[l].data(), f[l], end[l], 0);
      if (fbest > f[l]) {
        fbest = f[l];
        std::copy(point[l].begin(), point[l].begin() + nparm, xb);
        improved = true;
        write_improvement(ctx, trial, point[l].data(), fbest);
      }
      done = l + 1;
    }
    k += done;
  }
  batch.settle();
}

}  // namespace

void MONTE(FitContext& ctx, std::span<double> x, double& fbest, int ntrials) {
  const FitState& s = ctx.s;
  const int nparm = ctx.choice.NPARM;
  if (s.VERBOSE > 0) {
    ctx.console.write_line(
        fortran_format("(1x,\"---Start Monte Carlo search, trials: \",I0)", ntrials));
  }
  std::array<double, kMaxParms> xb{};
  for (int j = 0; j < nparm; ++j) xb[j] = x[j];
  const double fstart = fbest;

  if (BatchObjective* batch = ready_batch(ctx); batch != nullptr && ntrials > 0) {
    search_ahead(ctx, *batch, x, xb.data(), fbest, ntrials);
  } else {
    // A wide counter: ntrials may be the largest int.
    for (int64_t k = 1; k <= ntrials; ++k) {
      write_trial_count(ctx, k, ntrials);
      draw_trial(ctx, k, x.data(), xb.data());
      if (ctx.choice.MODCONTYPE == ModConType::kNone || ctx.model.empty()) {
        fatal_stop(ctx.console, "Fatal: Bad value of MODCONTYPE in routine MONTE.");
      }
      const double f = ctx.model(std::span<const double>(x.data(), nparm));
      if (fbest > f) {
        fbest = f;
        for (int j = 0; j < nparm; ++j) xb[j] = x[j];
        write_improvement(ctx, k, x.data(), fbest);
      }
    }
  }

  for (int j = 0; j < nparm; ++j) x[j] = xb[j];
  if (s.VERBOSE > 0) {
    ctx.console.write_line(fortran_format(
        "(1x,\"---End Monte Carlo search. Improvement: \",es12.6,\" or\",f6.2,\"%\")",
        fstart - fbest, 100 * (fstart - fbest) / fstart));
  }
}

}  // namespace dorek
