#include "fitting/report/messages.h"

#include <string>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

std::string_view wrtmsg_text(int number) {
  switch (number) {
    case 1:
      return "ERROR: Unable to converge on parameter estimates.";
    case 6:
      return "WARNING: In this condition, results are not valid.";
    case 14:
      return "Another run with new starting estimates and/or seed is recommended.";
    default:
      break;
  }
  return {};
}

void WRTMSG(int number, int to_console, int to_report, Console& console, std::ostream& report) {
  std::string_view text = wrtmsg_text(number);
  if (text.empty()) {
    // A free-format line: a leading blank, and a blank between the number
    // and the text that follows it.
    console.write_line("  Message " + std::to_string(number) + "  not found in WRTMSG.");
    return;
  }
  // The table's texts are 77-character variables: left-aligned, blank-padded.
  const std::string line = fortran_format("(a77)", fixed_length(text, 77));
  if (to_console > 0) console.write_line(line);
  if (to_report > 0) report << line << '\n';
}

}  // namespace dorek
