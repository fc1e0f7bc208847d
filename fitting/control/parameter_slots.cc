/*
 * Names a parameter for messages: a q row becomes "q(i)" from its series, and every other row
 * keeps its own name.
 */
#include "fitting/control/parameter_slots.h"

#include "numerics/fortran_format.h"

namespace dorek {

std::string parameter_name(const FitState& s, int k) {
  const ParameterRow<const FitState> p = parameter_row(s, k);
  return p.series > 0 ? fortran_format("('q(',i0,')')", p.series) : std::string(p.name);
}

}  // namespace dorek
