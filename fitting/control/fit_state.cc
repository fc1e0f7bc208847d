/*
 * Decides which observations enter the objective, maps each enum to its keyword text for the input
 * and the reports, and gives the parameter count of each prior distribution. Every keyword comes
 * back blank-padded to its field's width. kNone, or any unlisted value, falls through to an
 * all-blank string of that width.
 */
#include "fitting/control/fit_state.h"

#include <cmath>

namespace dorek {

bool observation_used(const FitState& s, int j, int y) {
  const SeriesType t = s.QTYPE(j);
  if (is_catch_series(t)) {
    // Under yield conditioning, a near-zero effort (magnitude below kZeroMagnitude) lets the
    // observation count only if the catch is non-zero. Otherwise it counts when the effort is not
    // negative.
    if (s.CONDTYPE == CondType::kYield) {
      // The effort (or, without effort, the CPUE) is fitted.
      if (std::fabs(s.EFFORT(j, y)) < kZeroMagnitude)
        return std::fabs(s.OBS(j, y)) >= kZeroMagnitude;
      // Near-zero effort was handled above, so a positive effort counts here, while a missing
      // value stored as -1 is excluded.
      return s.EFFORT(j, y) >= 0.0;
    }
    if (s.CONDTYPE == CondType::kEffort) return s.OBS(j, y) > 0.0;  // the catch is fitted
    // A catch series without a yield or effort conditioning never enters the objective.
    return false;
  }
  if (t == SeriesType::kNone) return false;
  // Missing index values are stored negative and a zero is no observation, so only positive values
  // count.
  return s.OBS(j, y) > 0.0;  // an index value is present
}

std::string_view keyword(RunType v) {
  switch (v) {
    case RunType::kFit: return "FIT";
    case RunType::kBot: return "BOT";
    case RunType::kNone: break;
  }
  // Three blanks keep the width of "FIT" and "BOT" when the type is kNone.
  return "   ";
}

std::string_view keyword(ModelType v) {
  switch (v) {
    case ModelType::kLogistic: return "LOGISTIC";
    // Padded to eight characters, the width of "LOGISTIC".
    case ModelType::kFox: return "FOX     ";
    case ModelType::kGenfit: return "GENFIT  ";
    case ModelType::kGengrid: return "GENGRID ";
    case ModelType::kNone: break;
  }
  return "        ";
}

std::string_view keyword(ModelShape v) {
  switch (v) {
    case ModelShape::kLogistic: return "L";
    case ModelShape::kFox: return "F";
    case ModelShape::kGeneralized: return "G";
    case ModelShape::kNone: break;
  }
  return " ";
}

std::string_view keyword(CondType v) {
  switch (v) {
    case CondType::kYield: return "YLD";
    case CondType::kEffort: return "EFT";
    case CondType::kNone: break;
  }
  return "   ";
}

std::string_view keyword(ObjFnType v) {
  switch (v) {
    case ObjFnType::kSSE: return "SSE";
    case ObjFnType::kLAV: return "LAV";
    case ObjFnType::kMLE: return "MLE";
    case ObjFnType::kMAP: return "MAP";
    case ObjFnType::kNone: break;
  }
  return "   ";
}

std::string_view keyword(ModConType v) {
  switch (v) {
    case ModConType::kLogYld: return "LOGYLD";
    case ModConType::kLogEft: return "LOGEFT";
    case ModConType::kGenYld: return "GENYLD";
    case ModConType::kGenEft: return "GENEFT";
    case ModConType::kFoxYld: return "FOXYLD";
    case ModConType::kFoxEft: return "FOXEFT";
    case ModConType::kNone: break;
  }
  return "      ";
}

std::string_view keyword(SeriesType v) {
  switch (v) {
    case SeriesType::kCE: return "CE";
    case SeriesType::kCC: return "CC";
    case SeriesType::kB0: return "B0";
    case SeriesType::kB1: return "B1";
    case SeriesType::kB2: return "B2";
    case SeriesType::kI0: return "I0";
    case SeriesType::kI1: return "I1";
    case SeriesType::kI2: return "I2";
    case SeriesType::kNone: break;
  }
  return "  ";
}

// kNone gives 0, the value PriorSpec.nparms holds when no prior was read.
int prior_parameter_count(PriorDist dist) {
  switch (dist) {
    case PriorDist::kNormal:
    case PriorDist::kLognormal:
    case PriorDist::kUniform:
      return 2;
    case PriorDist::kTriangular:
      return 3;
    case PriorDist::kBeta:
      return 4;
    case PriorDist::kNone:
      break;
  }
  return 0;
}

std::string_view keyword(PriorDist v) {
  switch (v) {
    // Each name is padded to 16 characters, kPriorNameLength.
    case PriorDist::kNormal: return "normal          ";
    case PriorDist::kLognormal: return "lognormal       ";
    case PriorDist::kUniform: return "uniform         ";
    case PriorDist::kTriangular: return "triangular      ";
    case PriorDist::kBeta: return "beta            ";
    case PriorDist::kNone: break;
  }
  return "                ";
}

}  // namespace dorek
