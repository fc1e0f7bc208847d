/*
 * Writes the report's page-break line and missing-value note, and builds the text fields used
 * where a value is not defined.
 */
#include "fitting/report/report_lines.h"

#include <cmath>

#include "base/text.h"

namespace dorek {

void write_page_break(std::ostream& out, FitState& s) {
  // The counter rises before the write, so if IPAGE starts at 0 the first break prints Page 1.
  ++s.IPAGE;
  write_record(out, "(a,a110,t114,'Page',i2)", "\f", fixed_length(s.TITLE, kTitleLength), s.IPAGE);
}

void write_missing_note(std::ostream& out) {
  write_record(out, "(/'* Asterisk indicates missing value(s).')");
}

std::string not_defined_field(int lead, std::string_view reason) {
  return std::string(static_cast<size_t>(lead), ' ') + "not defined: " + std::string(reason);
}

std::string ratio_over_f_field(std::string_view format, double ratio, int lead) {
  return std::isinf(ratio) ? not_defined_field(lead, "F is 0") : fortran_format(format, ratio);
}

}  // namespace dorek
