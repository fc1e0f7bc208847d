#include "fitting/report/report_lines.h"

#include "numerics/text.h"

namespace dorek {

std::string right_align(std::string_view text, size_t width) {
  std::string fixed = fixed_length(text, width);
  std::string_view body = trim_right(fixed);
  return std::string(width - body.size(), ' ') + std::string(body);
}

void write_page_break(std::ostream& out, FitState& s) {
  ++s.IPAGE;
  write_record(out, "(a,a110,t114,'Page',i2)", "\f", fixed_length(s.TITLE, kTitleLength), s.IPAGE);
}

void write_missing_note(std::ostream& out) {
  write_record(out, "(/'* Asterisk indicates missing value(s).')");
}

std::string_view month_abbreviation(int month) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (month < 1 || month > 12) return "   ";
  return kMonths.substr(3 * (month - 1), 3);
}

}  // namespace dorek
