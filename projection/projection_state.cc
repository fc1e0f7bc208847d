/*
 * Turns the projection enums into their control-file keywords and a PTYPE text into its ProjType.
 * It also sets a projection year's value, padded text and enum in one call, so that PTYPE and
 * ptype are always written together.
 */
#include "projection/projection_state.h"

#include "base/text.h"

namespace dorek {

std::string_view keyword(ProjShape v) {
  switch (v) {
    case ProjShape::kLogistic:
      return "L";
    case ProjShape::kFox:
      return "F";
    case ProjShape::kGeneralized:
      return "G";
  }
  // Reached only with a value outside the enumerators; it falls back to the logistic keyword.
  return "L";
}

std::string_view keyword(IntervalType v) { return v == IntervalType::kPercentile ? "PC" : "BC"; }

ProjType proj_type(std::string_view ptype) {
  const std::string t = fixed_length(ptype, kPtypeLength);
  if (t == "YABS") return ProjType::kYabs;
  if (t == "YREL") return ProjType::kYrel;
  if (t == "MSY ") return ProjType::kMsy;
  if (t == "FREL") return ProjType::kFrel;
  if (t == "FMSY") return ProjType::kFmsy;
  return ProjType::kInvalid;
}

void set_projection_year(ProjectionState& s, int k, double value, std::string_view type) {
  s.DATA(k) = value;
  s.PTYPE(k) = fixed_length(type, kPtypeLength);
  s.ptype(k) = proj_type(s.PTYPE(k));
}

}  // namespace dorek
