// The production-model routines' common form: one evaluation runs the
// model at M parameter vectors at once ("lanes"), each lane with its own
// values and the operations of a single evaluation in the same order, so
// that a lane's value is bit for bit that of the vector evaluated alone.
// A sequential evaluation (PRODL1, PRODL2, PRODG1, PRODG2) is the one-lane
// form that records: it writes the trajectory, the working values and its
// traces as it goes, and scores the trajectory from the fit state
// (GETLOSS). The lanes that do not record write nothing, not even to the
// console, and score each year as soon as it is simulated.
//
// A model routine of this form is a template
//   template <int M, bool kRecord>
//   void routine(const FitState& s, Console& console, const Lanes<M>& in,
//                Record<kRecord> out, double* f, int* end);
// which sets f[l], the objective of lane l, and end[l] (kEndComplete, or
// the year its evaluation stopped at). The settings of the fit that the
// lanes belong to (its model, its parameter vector) come with them
// (Lanes::choice), not from the fit state.
#ifndef DOREK_FITTING_MODEL_MODEL_LANES_H_
#define DOREK_FITTING_MODEL_MODEL_LANES_H_

#include <cmath>
#include <string>
#include <string_view>

#include "base/console.h"
#include "fitting/control/fit_state.h"
#include "fitting/control/model_form.h"
#include "fitting/control/parameter_slots.h"
#include "fitting/control/position.h"
#include "fitting/control/prior_terms.h"
#include "fitting/model/fit_choice.h"
#include "fitting/model/parameters.h"
#include "fitting/model/priors.h"
#include "numerics/fortran_format.h"

namespace dorek {

// How an evaluation ends, which decides what it leaves in the fit state
// when it records: kEndComplete, simulated and scored, every array the
// routine writes is rewritten; kEndRejected, a penalty, only the working
// values and K; a year y >= 1, "LOGEFT" returned 1e28 at year y
// (|r - F| > 500), the arrays of the years before it and the F of year y.
inline constexpr int kEndComplete = 0;
inline constexpr int kEndRejected = -1;

// Lanes evaluated together at most, on one thread.
inline constexpr int kBatchLanes = 4;

// The vectors of the lanes that passed the penalty test, with their K and
// exponent (before the generalized routines move it off 1), and the fit
// they belong to.
template <int M>
struct Lanes {
  const double* x[M];
  double K[M];
  double exponent[M];
  const FitChoice* choice;
};

// Where a recording evaluation writes: the fit state and the working
// values; nothing for the lanes that do not record.
template <bool kRecord>
struct Record;
template <>
struct Record<false> {};
template <>
struct Record<true> {
  FitState& s;
  ModelWork& w;
};

// Where the scoring of a recording evaluation writes (EST of the index
// series, RESID, LOSS): the fit state; nothing for the other lanes.
template <bool kRecord>
struct ScoreRecord;
template <>
struct ScoreRecord<false> {};
template <>
struct ScoreRecord<true> {
  FitState& s;
};

// What one year leaves for the objective, lane by lane.
template <int M>
struct YearValues {
  double bio[M];                     // BIOMASS(y)
  double bavg[M];                    // BAVG(y)
  double bnext[M];                   // BIOMASS(y + 1)
  double est0[M];                    // EST(0, y)
  double est[kMaxSeries + 1][M];     // EST(j, y) of the catch series ("EFT")
  double effhat[kMaxSeries + 1][M];  // EFFHAT(j, y) ("YLD")
  bool hit[M];                       // HITMAXF(y)

  double bio_of(int l) const { return bio[l]; }
  double bavg_of(int l) const { return bavg[l]; }
  double bnext_of(int l) const { return bnext[l]; }
  double est0_of(int l) const { return est0[l]; }
  double est_of(int j, int l) const { return est[j][l]; }
  double effhat_of(int j, int l) const { return effhat[j][l]; }
  bool hit_of(int l) const { return hit[l]; }
};

// The same values of year y as a recording evaluation left them in the fit
// state.
struct RecordedYear {
  const FitState& s;
  const ModelWork& w;
  int y;

  double bio_of(int) const { return s.BIOMASS(y); }
  double bavg_of(int) const { return s.BAVG(y); }
  double bnext_of(int) const { return s.BIOMASS(y + 1); }
  double est0_of(int) const { return s.EST(0, y); }
  double est_of(int j, int) const { return s.EST(j, y); }
  double effhat_of(int j, int) const { return s.EFFHAT(j, y); }
  bool hit_of(int) const { return w.HITMAXF(y) > 0; }
};

// The running objective, lane by lane.
template <int M>
struct Score {
  double objective[M] = {};
  double unmatched[M] = {};  // LOSS(-1)
};

// What carries the lanes of an evaluation from one year to the next, as
// the routine keeps it: the values of the year just simulated, the running
// objective, the biomass each lane starts the next year from and, under
// yield conditioning, whether its last year took the F cap (nullptr under
// effort conditioning). The routine's own arrays, referred to (holding
// them in the record itself cost a sequential "LOGEFT" evaluation 1 %
// more instructions, measured).
template <int M>
struct LaneYears {
  YearValues<M>& v;
  Score<M>& sc;
  double (&B)[M];
  bool* prev_hit;
};

// The exponent as the generalized routines integrate it: moved off 1,
// where gamma = n^(n/(n-1))/(n-1) is not defined, to 0.999 below 1 and
// otherwise to the Fox exponent. Only the integration takes the moved
// value; K, the position prior and the fit's results keep the exponent
// of the vector or the fit.
inline double nudged_exponent(double n) {
  if (std::fabs(n - 1.0) < 0.001) return n < 1.0 ? 0.999 : kFoxExponent;
  return n;
}

// The verbosity from which a console trace of a recording evaluation is
// written: fit in a run that is not "BOT", bootstrap in a "BOT" run
// (kNoTrace: never). Each trace
// of a model routine tests its own level (traced_at), and the routine's
// description (ModelRoutines::traces) holds the lowest of them, so that
// whether the routine writes anything at all follows from the same levels.
inline constexpr int kNoTrace = 1 << 30;
struct TraceLevel {
  int fit;
  int bootstrap;

  bool on(const FitState& s) const {
    return s.VERBOSE >= (s.RUNTYPE == RunType::kBot ? bootstrap : fit);
  }
};
// The lowest of the levels: where the first of their traces is written.
constexpr TraceLevel lowest(TraceLevel a, TraceLevel b) {
  return {a.fit < b.fit ? a.fit : b.fit, a.bootstrap < b.bootstrap ? a.bootstrap : b.bootstrap};
}
// Whether a trace of this level is written for s; a level that does not
// depend on the run type is one comparison of VERBOSE with a number.
template <TraceLevel level>
[[gnu::always_inline]] inline bool traced_at(const FitState& s) {
  if constexpr (level.fit == level.bootstrap) {
    return s.VERBOSE >= level.fit;
  } else {
    return level.on(s);
  }
}

// A recording evaluation's console traces, written out of line and taking
// their values by copy: a trace in a model's inner loop then neither
// enlarges the loop nor takes the address of the values it prints, which
// would keep them in memory in every pass of a quiet evaluation.
[[gnu::cold, gnu::noinline]] inline void trace_text(Console& console, std::string_view text) {
  console.write_line(text);
}
[[gnu::cold, gnu::noinline]] inline void trace_year(Console& console, std::string_view text,
                                                    int year) {
  console.write_line(std::string(text) + std::to_string(year));
}
template <class... Args>
[[gnu::cold, gnu::noinline]] void trace_format(Console& console, std::string_view format,
                                               Args... args) {
  console.write_line(fortran_format(format, args...));
}

namespace model_lanes {

inline constexpr double kHalfLog2Pi = 0.9189385332046727;  // ln(2 pi)/2

// ln((observed + 1e-50)/(estimated + 1e-50)): finite for a zero model value.
inline double log_ratio(double observed, double estimated) {
  return std::log((observed + 1e-50) / (estimated + 1e-50));
}

}  // namespace model_lanes

// The objective's terms of year y (GETLOSS's, in its order) added to sc;
// recording, also EST of the index series, RESID and LOSS(-1..NQ) into
// out.s. v gives the year's model values (YearValues or RecordedYear).
// Always inlined: a call a year costs a sequential evaluation several
// per cent.
template <int M, bool kRecord, class Values>
[[gnu::always_inline]] inline void score_year(const FitState& s, Console& console, int y,
                                              const double* const* x, const Values& v, Score<M>& sc,
                                              ScoreRecord<kRecord> out) {
  using model_lanes::kHalfLog2Pi;
  using model_lanes::log_ratio;
  const ObjFnType type = s.OBJFNTYPE;
  const bool yield = s.CONDTYPE == CondType::kYield;
  for (int j = 1; j <= s.NQ; ++j) {
    const SeriesType t = s.QTYPE(j);
    if (t == SeriesType::kNone) fatal_stop(console, "Fatal: Bad QTYPE in subroutine GETLOSS.");
    const bool used = s.OBSFLAG(j, y) != 0;
    const bool index = !is_catch_series(t);
    // Model values of an index series (catch series: set by the model).
    double est[M] = {};
    if (index && (kRecord || used)) {
      for (int l = 0; l < M; ++l) {
        const double q = x[l][2 + j];
        switch (t) {
          case SeriesType::kB0:
            est[l] = v.bio_of(l);
            break;
          case SeriesType::kB1:
            est[l] = v.bavg_of(l);
            break;
          case SeriesType::kB2:
            est[l] = v.bnext_of(l);
            break;
          case SeriesType::kI0:
            est[l] = q * v.bio_of(l);
            break;
          case SeriesType::kI1:
            est[l] = q * v.bavg_of(l);
            break;
          default:  // kI2
            est[l] = q * v.bnext_of(l);
            break;
        }
      }
      if constexpr (kRecord) out.s.EST(j, y) = est[0];
    }
    double r[M], term[M];
    for (int l = 0; l < M; ++l) r[l] = term[l] = 0.0;
    if (used) {
      if (!index && yield) {
        // Observed against model effort, or against model CPUE in a year
        // without effort.
        if (std::fabs(s.EFFORT(j, y)) < kModelTiny) {
          for (int l = 0; l < M; ++l) r[l] = log_ratio(s.CPUE(j, y), x[l][2 + j] * v.bavg_of(l));
        } else {
          for (int l = 0; l < M; ++l) r[l] = log_ratio(s.EFFORT(j, y), v.effhat_of(j, l));
        }
      } else if (!index) {
        // Observed against model catch.
        for (int l = 0; l < M; ++l) r[l] = log_ratio(s.OBS(j, y), v.est_of(j, l));
      } else {
        for (int l = 0; l < M; ++l) r[l] = log_ratio(s.OBS(j, y), est[l]);
      }
      for (int l = 0; l < M; ++l) {
        switch (type) {
          case ObjFnType::kSSE:
            term[l] = s.EMPH(j) * (r[l] * r[l]);
            break;
          case ObjFnType::kLAV:
            term[l] = s.EMPH(j) * std::fabs(r[l]);
            break;
          case ObjFnType::kMLE:
          case ObjFnType::kMAP:
            term[l] = 0.5 * (r[l] * r[l]) / s.OBSVAR(j, y) + kHalfLog2Pi + s.OBSLOGSD(j, y);
            break;
          case ObjFnType::kNone:
            break;
        }
      }
    }
    if constexpr (kRecord) {
      out.s.RESID(j, y) = r[0];
      out.s.LOSS(j) += term[0];
    }
    for (int l = 0; l < M; ++l) sc.objective[l] += term[l];
  }

  // A year whose catch the model could not take (F held at MAXF).
  if (yield && s.OBS(0, y) > 0.0) {
    for (int l = 0; l < M; ++l) {
      if (!v.hit_of(l)) continue;
      const double r = log_ratio(s.OBS(0, y), v.est0_of(l));
      double term = 0.0;
      switch (type) {
        case ObjFnType::kLAV:
          term = std::fabs(r);
          break;
        case ObjFnType::kSSE:
        case ObjFnType::kMLE:
        case ObjFnType::kMAP:
          term = r * r;
          break;
        case ObjFnType::kNone:
          fatal_stop(console, "FATAL: unknown objfntype in DOREKLOSS around line 144.");
      }
      sc.unmatched[l] += 1000.0 * term;
      if constexpr (kRecord) out.s.LOSS(-1) += 1000.0 * term;
    }
  }
}

// The end of the objective of one lane of the fit `choice`: the unmatched
// yield, the penalty on an estimated B1/K above 1 (K is the largest
// biomass that the stock supports) and ("MAP") minus the log prior
// densities; recording, LOSS(0) and LOSS(NQ+1..2NQ+4) into out.s.
template <bool kRecord>
double finish_score(const FitState& s, const FitChoice& choice, Console& console, const double* x,
                    double objective, double unmatched, ScoreRecord<kRecord> out) {
  const ObjFnType type = s.OBJFNTYPE;
  const int NQ = s.NQ;
  objective += unmatched;
  double loss0 = 0.0;
  const double b1k = x[0];
  if (s.EFLAG(1) > 0 && b1k > 1.0 && s.B1WT > 0.0) {
    const double l = std::log(b1k);
    switch (type) {
      case ObjFnType::kLAV:
        loss0 = s.B1WT * std::fabs(l);
        break;
      case ObjFnType::kSSE:
        loss0 = s.B1WT * (l * l);
        break;
      case ObjFnType::kMLE: {
        const double inv = 1.0 / s.B1WT;
        const double sd = std::log(1.0 + inv * inv);
        loss0 = (l * l) / (2.0 * (sd * sd));
        break;
      }
      case ObjFnType::kMAP:
        loss0 = 0.0;
        break;  // the prior takes this role
      case ObjFnType::kNone:
        fatal_stop(console, "FATAL: Unknown SSE TYPE in subroutine getloss.");
    }
  }
  if constexpr (kRecord) out.s.LOSS(0) = loss0;
  objective += loss0;
  if (!objective_has_priors(type)) return objective;

  // Minus the log prior density of each prior in use (prior_terms.h): slot
  // k of the vector's parameters is on x[k - 1].
  const auto add_prior = [&](int k, const PriorSpec& prior, double v) {
    const double d = logdens(prior, v, console);
    if constexpr (kRecord) out.s.LOSS(prior_loss_index(NQ, k)) = -d;
    objective -= d;
  };
  for_each_vector_slot(s, [&](int k, const ParameterRow<const FitState>& p) {
    if (vector_prior_in_use(s, k)) add_prior(k, p.prior, x[k - 1]);
  });
  const int position = position_slot(NQ);
  // The position prior is on Bmsy/K, not on the exponent. A "GENGRID"
  // vector has no exponent element: its exponent is the grid fit's.
  if (position_prior_in_use(s, choice.MODELTYPE))
    add_prior(position, position_row(s).prior, exp2pos(vector_exponent(choice, x)));
  return objective;
}

// The objective of the trajectory that a model routine has just computed
// for vector, of the fit `choice`: writes EST of the index series, RESID,
// and LOSS(-1..2NQ+4): -1 the catch misfit of the years flagged in
// HITMAXF (1000 times r^2, or |r| for "LAV"), 0 the penalty on an
// estimated B1/K above 1, 1..NQ the series, NQ+1.. minus the log priors
// ("MAP"). Returns their sum.
double GETLOSS(FitState& s, const FitChoice& choice, const ModelWork& w, Console& console,
               const double* vector);

// The lanes' objectives at the end of an evaluation: each scored as it
// went, or, recording, the trajectory just written scored from the fit
// state (GETLOSS). Only the lanes that ran to the end (alive).
template <int M, bool kRecord>
void finish_lanes(const FitState& s, Console& console, const Lanes<M>& in, const Score<M>& sc,
                  Record<kRecord> out, const bool* alive, double* f) {
  if constexpr (kRecord) {
    if (alive[0]) f[0] = GETLOSS(out.s, *in.choice, out.w, console, in.x[0]);
  } else {
    for (int l = 0; l < M; ++l) {
      if (alive[l])
        f[l] = finish_score(s, *in.choice, console, in.x[l], sc.objective[l], sc.unmatched[l],
                            ScoreRecord<false>{});
    }
  }
}

// The F of every "CE" and "CC" series from its effort and their total, as
// the effort-conditioned routines set FMORT; recording, FMORT(0..NQ, y)
// (0 for an index series).
template <int M, bool kRecord>
void effort_mortality(const FitState& s, int y, const Lanes<M>& in, double (&fm)[kMaxSeries + 1][M],
                      double (&F)[M], Record<kRecord> out) {
  for (int l = 0; l < M; ++l) F[l] = 0.0;
  for (int j = 1; j <= s.NQ; ++j) {
    if (!is_catch_series(s.QTYPE(j))) {
      if constexpr (kRecord) out.s.FMORT(j, y) = 0.0;
      continue;
    }
    for (int l = 0; l < M; ++l) {
      fm[j][l] = in.x[l][2 + j] * s.EFFORT(j, y);
      F[l] += fm[j][l];
    }
    if constexpr (kRecord) out.s.FMORT(j, y) = fm[j][0];
  }
  if constexpr (kRecord) out.s.FMORT(0, y) = F[0];
}

// The catch of every "CE" and "CC" series at the lanes' F under effort
// conditioning: the total shared out in proportion to each series' F.
template <int M, bool kRecord>
void effort_catches(const FitState& s, int y, const double (&fm)[kMaxSeries + 1][M],
                    const double (&F)[M], YearValues<M>& v, Record<kRecord> out) {
  for (int j = 1; j <= s.NQ; ++j) {
    if (!is_catch_series(s.QTYPE(j))) continue;
    for (int l = 0; l < M; ++l) v.est[j][l] = F[l] > 0.0 ? fm[j][l] * v.est0[l] / F[l] : 0.0;
    if constexpr (kRecord) out.s.EST(j, y) = v.est[j][0];
  }
}

// The effort of every "CE" and "CC" series that its share of year y's
// yield asks for at the lanes' F, as the yield-conditioned routines set
// EFFHAT; recording, also its F and catch (FMORT, EST).
template <int M, bool kRecord>
void yield_effort(const FitState& s, int y, const double (&F)[M], const Lanes<M>& in,
                  YearValues<M>& v, Record<kRecord> out) {
  const double Y = s.OBS(0, y);
  for (int j = 1; j <= s.NQ; ++j) {
    if (!is_catch_series(s.QTYPE(j))) continue;
    const bool none = std::fabs(s.EFFORT(j, y)) < kModelTiny || std::fabs(Y) < kModelTiny;
    for (int l = 0; l < M; ++l) {
      if (none) {
        v.effhat[j][l] = 0.0;
        if constexpr (kRecord) {
          out.s.FMORT(j, y) = 0.0;
          out.s.EST(j, y) = 0.0;
          out.s.EFFHAT(j, y) = 0.0;
        }
      } else {
        const double share = s.OBS(j, y) / Y;
        const double fm = share * F[l];
        v.effhat[j][l] = fm / in.x[l][2 + j];
        if constexpr (kRecord) {
          out.s.EST(j, y) = v.hit[0] ? share * v.est0[0] : s.OBS(j, y);
          out.s.FMORT(j, y) = fm;
          out.s.EFFHAT(j, y) = v.effhat[j][0];
        }
      }
    }
  }
}

// The lanes that do not record score year y as soon as it is simulated.
template <int M, bool kRecord>
void score_simulated_year(const FitState& s, Console& console, int y, const Lanes<M>& in,
                          const YearValues<M>& v, Score<M>& sc) {
  if constexpr (!kRecord) score_year(s, console, y, in.x, v, sc, ScoreRecord<false>{});
}

// Recording: the year's trajectory, common to every routine; the surplus
// production is the change in biomass plus the catch `taken` (the model's
// under effort conditioning, the observed under yield conditioning).
template <int M, bool kRecord>
void record_year(int y, const YearValues<M>& v, double taken, Record<kRecord> out) {
  if constexpr (kRecord) {
    out.s.BAVG(y) = v.bavg[0];
    out.s.EST(0, y) = v.est0[0];
    out.s.BIOMASS(y + 1) = v.bnext[0];
    out.s.SURPLUS(y) = out.s.BIOMASS(y + 1) - v.bio[0] + taken;
  }
}

// The end of effort-conditioned year y, whose values are in ly.v: the
// total catch shared out among the catch series in proportion to their F
// (fm, F), the year recorded and scored, then each lane starts the next
// year from its end biomass. Always inlined (as score_year).
template <int M, bool kRecord>
[[gnu::always_inline]] inline void end_effort_year(const FitState& s, Console& console, int y,
                                                   const double (&fm)[kMaxSeries + 1][M],
                                                   const double (&F)[M], const Lanes<M>& in,
                                                   LaneYears<M> ly, Record<kRecord> out) {
  effort_catches(s, y, fm, F, ly.v, out);
  record_year(y, ly.v, ly.v.est0[0], out);
  score_simulated_year<M, kRecord>(s, console, y, in, ly.v, ly.sc);
  for (int l = 0; l < M; ++l) ly.B[l] = ly.v.bnext[l];
}

// The end of yield-conditioned year y, whose values are in ly.v and whose
// catch Y was observed and taken at the lanes' F: the effort each catch
// series needed (yield_effort), the year recorded and scored, then each
// lane starts the next year from its end biomass, remembering whether it
// hit the F cap. Always inlined (as score_year).
template <int M, bool kRecord>
[[gnu::always_inline]] inline void end_yield_year(const FitState& s, Console& console, int y,
                                                  double Y, const double (&F)[M],
                                                  const Lanes<M>& in, LaneYears<M> ly,
                                                  Record<kRecord> out) {
  if constexpr (kRecord) out.s.FMORT(0, y) = F[0];
  yield_effort(s, y, F, in, ly.v, out);
  record_year(y, ly.v, Y, out);
  if constexpr (kRecord) out.w.HITMAXF(y) = ly.v.hit[0] ? 1 : 0;
  score_simulated_year<M, kRecord>(s, console, y, in, ly.v, ly.sc);
  for (int l = 0; l < M; ++l) {
    ly.B[l] = ly.v.bnext[l];
    ly.prev_hit[l] = ly.v.hit[l];
  }
}

// Runs fn(part) on the first m (1 to kBatchLanes) lanes of in, as a
// Lanes<m>: fn is a generic callable of a Lanes<M>.
template <class Fn>
void dispatch_lanes(int m, const Lanes<kBatchLanes>& in, Fn&& fn) {
  auto run = [&]<int M>() {
    Lanes<M> part;
    for (int l = 0; l < M; ++l) {
      part.x[l] = in.x[l];
      part.K[l] = in.K[l];
      part.exponent[l] = in.exponent[l];
    }
    part.choice = in.choice;
    fn(part);
  };
  switch (m) {
    case 1:
      run.template operator()<1>();
      break;
    case 2:
      run.template operator()<2>();
      break;
    case 3:
      run.template operator()<3>();
      break;
    default:
      run.template operator()<kBatchLanes>();
      break;
  }
}

// The one-lane recording evaluation of a routine of this form at vector,
// of the fit `choice`: the working values and the penalty
// (unload_check_parms), then, for an admissible vector, the routine.
template <class Routine>
double evaluate_recording(FitState& s, const FitChoice& choice, ModelWork& w, Console& console,
                          const double* vector, Routine routine) {
  const double penalty = unload_check_parms(s, choice, w, console, vector);
  if (penalty > 1.0) return penalty;
  Lanes<1> in;
  in.x[0] = vector;
  in.K[0] = s.K;
  in.exponent[0] = vector_exponent(choice, vector);
  in.choice = &choice;
  double f = 0.0;
  int end = kEndComplete;
  routine(s, console, in, Record<true>{s, w}, &f, &end);
  return f;
}

}  // namespace dorek

#endif  // DOREK_FITTING_MODEL_MODEL_LANES_H_
