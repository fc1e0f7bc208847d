#include "fitting/model/objective.h"

#include <cmath>

#include "fitting/model/generalized_model.h"
#include "fitting/model/logistic_model.h"
#include "fitting/control/position.h"
#include "fitting/model/priors.h"
#include "numerics/fortran_format.h"

namespace dorek {
namespace {

constexpr double kUnused = -1e100;                  // variance of an unused observation
constexpr double kHalfLog2Pi = 0.9189385332046727;  // ln(2 pi)/2

// ln((observed + 1e-50)/(estimated + 1e-50)): finite for a zero model value.
double log_ratio(double observed, double estimated) {
  return std::log((observed + 1e-50) / (estimated + 1e-50));
}

}  // namespace

void PREPARE_OBJFN(FitState& s, Console& console) {
  for (int y = 1; y <= s.NYR; ++y) {
    for (int j = 1; j <= s.NQ; ++j) {
      const int flag = observation_used(s, j, y) ? 1 : 0;
      s.OBSFLAG(j, y) = flag;
      if (flag == 0) {
        s.OBSVAR(j, y) = kUnused;
        s.OBSSD(j, y) = kUnused;
        s.OBSLOGSD(j, y) = kUnused;
        continue;
      }
      switch (s.OBJFNTYPE) {
        case ObjFnType::kSSE:
        case ObjFnType::kLAV:
          s.OBSVAR(j, y) = 1.0 / s.EMPH(j);
          break;
        case ObjFnType::kMLE:
        case ObjFnType::kMAP: {
          const double ratio = s.CV(j, y) / s.EMPH(j);
          s.OBSVAR(j, y) = std::log(1.0 + ratio * ratio);
          break;
        }
        case ObjFnType::kNone:
          fatal_stop(console, "Unknown objective function in PREPARE_OBJFN");
      }
      s.OBSSD(j, y) = std::sqrt(s.OBSVAR(j, y));
      s.OBSLOGSD(j, y) = std::log(s.OBSSD(j, y));
    }
  }
}

void check_fit_data(const FitState& s, Console& console) {
  bool catches = false;
  int used = 0;
  for (int y = 1; y <= s.NYR; ++y) {
    if (s.OBS(0, y) > kModelTiny) catches = true;
    for (int j = 1; j <= s.NQ; ++j) used += s.OBSFLAG(j, y);
  }
  if (!catches)
    fatal_stop(
        console,
        "FATAL: No year has a total catch above 0 (a catch of 4.4E-16 or less counts as 0).\n"
        "       A surplus-production model cannot be fitted without catches.");
  const int estimated = s.NPARME + (s.MODELTYPE == ModelType::kGengrid ? 1 : 0);
  if (used <= estimated)
    fatal_stop(console,
               fortran_format("(\"FATAL: The fit has\",1x,i0,1x,\"observation(s) for\",1x,i0,1x,"
                              "\"estimated parameters.\"/7x,\"A fit needs more observations than "
                              "estimated parameters.\")",
                              used, estimated));
}

double GETLOSS(FitState& s, const ModelWork& w, Console& console, const double* vector) {
  const int NQ = s.NQ;
  const ObjFnType type = s.OBJFNTYPE;
  const bool yield = s.CONDTYPE == CondType::kYield;
  const double* q = vector + 3;  // q(j) = q[j - 1]
  for (int k = -1; k <= 2 * NQ + 4; ++k) s.LOSS(k) = 0.0;
  double objective = 0.0;

  for (int y = 1; y <= s.NYR; ++y) {
    // Model values of the index series.
    for (int j = 1; j <= NQ; ++j) {
      switch (s.QTYPE(j)) {
        case SeriesType::kB0:
          s.EST(j, y) = s.BIOMASS(y);
          break;
        case SeriesType::kB1:
          s.EST(j, y) = s.BAVG(y);
          break;
        case SeriesType::kB2:
          s.EST(j, y) = s.BIOMASS(y + 1);
          break;
        case SeriesType::kI0:
          s.EST(j, y) = q[j - 1] * s.BIOMASS(y);
          break;
        case SeriesType::kI1:
          s.EST(j, y) = q[j - 1] * s.BAVG(y);
          break;
        case SeriesType::kI2:
          s.EST(j, y) = q[j - 1] * s.BIOMASS(y + 1);
          break;
        default:
          break;  // catch series: set by the model routine
      }
    }

    for (int j = 1; j <= NQ; ++j) {
      const SeriesType t = s.QTYPE(j);
      if (t == SeriesType::kNone) fatal_stop(console, "Fatal: Bad QTYPE in subroutine GETLOSS.");
      double r = 0.0;
      double term = 0.0;
      if (s.OBSFLAG(j, y) != 0) {
        if (is_catch_series(t) && yield) {
          // Observed against model effort, or against model CPUE in a year
          // without effort.
          r = std::fabs(s.EFFORT(j, y)) < kModelTiny ? log_ratio(s.CPUE(j, y), q[j - 1] * s.BAVG(y))
                                                     : log_ratio(s.EFFORT(j, y), s.EFFHAT(j, y));
        } else {
          // Observed against model catch, or observed against model index.
          r = log_ratio(s.OBS(j, y), s.EST(j, y));
        }
        switch (type) {
          case ObjFnType::kSSE:
            term = s.EMPH(j) * (r * r);
            break;
          case ObjFnType::kLAV:
            term = s.EMPH(j) * std::fabs(r);
            break;
          case ObjFnType::kMLE:
          case ObjFnType::kMAP:
            term = 0.5 * (r * r) / s.OBSVAR(j, y) + kHalfLog2Pi + s.OBSLOGSD(j, y);
            break;
          case ObjFnType::kNone:
            break;
        }
      }
      s.RESID(j, y) = r;
      s.LOSS(j) += term;
      objective += term;
    }

    // A year whose catch the model could not take (F held at MAXF).
    if (yield && w.HITMAXF(y) > 0 && s.OBS(0, y) > 0.0) {
      const double r = log_ratio(s.OBS(0, y), s.EST(0, y));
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
      s.LOSS(-1) += 1000.0 * term;
    }
  }
  objective += s.LOSS(-1);

  // Penalty on an estimated B1/K above 1 (K is the largest biomass that
  // the stock supports).
  const double b1k = vector[0];
  if (s.EFLAG(1) > 0 && b1k > 1.0 && s.B1WT > 0.0) {
    const double l = std::log(b1k);
    switch (type) {
      case ObjFnType::kLAV:
        s.LOSS(0) = s.B1WT * std::fabs(l);
        break;
      case ObjFnType::kSSE:
        s.LOSS(0) = s.B1WT * (l * l);
        break;
      case ObjFnType::kMLE: {
        const double inv = 1.0 / s.B1WT;
        const double sd = std::log(1.0 + inv * inv);
        s.LOSS(0) = (l * l) / (2.0 * (sd * sd));
        break;
      }
      case ObjFnType::kMAP:
        s.LOSS(0) = 0.0;
        break;  // the prior takes this role
      case ObjFnType::kNone:
        fatal_stop(console, "FATAL: Unknown SSE TYPE in subroutine getloss.");
    }
  }
  objective += s.LOSS(0);
  if (type != ObjFnType::kMAP) return objective;

  // Minus the log prior density of each estimated parameter.
  const auto add_prior = [&](int k, const PriorSpec& prior, double x) {
    const double d = logdens(prior, x, console);
    s.LOSS(k) = -d;
    objective -= d;
  };
  if (s.EFLAG(1) > 0) add_prior(NQ + 1, s.PRIOR_B1K, vector[0]);
  if (s.EFLAG(2) > 0) add_prior(NQ + 2, s.PRIOR_MSY, vector[1]);
  if (s.EFLAG(3) > 0) add_prior(NQ + 3, s.PRIOR_FMSY, vector[2]);
  for (int j = 1; j <= NQ; ++j) {
    if (s.EFLAG(3 + j) > 0) add_prior(NQ + 3 + j, s.PRIOR_Q(j), q[j - 1]);
  }
  // The position prior is on Bmsy/K, not on the exponent. A "GENGRID"
  // vector has no exponent element: its exponent is the grid's, EXPONENT.
  if (s.MODELTYPE == ModelType::kGenfit && s.EFLAG(NQ + 4) > 0) {
    add_prior(2 * NQ + 4, s.PRIOR_POS, exp2pos(vector[NQ + 3]));
  } else if (s.MODELTYPE == ModelType::kGengrid) {
    add_prior(2 * NQ + 4, s.PRIOR_POS, exp2pos(s.EXPONENT));
  }
  return objective;
}

ModelRoutine select_model_routine(ModConType code) {
  switch (code) {
    case ModConType::kLogEft:
      return PRODL1;
    case ModConType::kLogYld:
      return PRODL2;
    case ModConType::kGenEft:
    case ModConType::kFoxEft:
      return PRODG1;
    case ModConType::kGenYld:
    case ModConType::kFoxYld:
      return PRODG2;
    case ModConType::kNone:
      break;
  }
  return nullptr;
}

Objective::Objective(FitState& s, Console& console, std::string_view bad_code_message)
    : state_(s), console_(console), routine_(select_model_routine(s.MODCONTYPE)) {
  if (routine_ == nullptr) fatal_stop(console, bad_code_message);
}

}  // namespace dorek
