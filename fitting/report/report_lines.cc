#include "fitting/report/report_lines.h"

#include "base/text.h"

namespace dorek {

void write_page_break(std::ostream& out, FitState& s) {
  ++s.IPAGE;
  write_record(out, "(a,a110,t114,'Page',i2)", "\f", fixed_length(s.TITLE, kTitleLength), s.IPAGE);
}

void write_missing_note(std::ostream& out) {
  write_record(out, "(/'* Asterisk indicates missing value(s).')");
}

}  // namespace dorek
