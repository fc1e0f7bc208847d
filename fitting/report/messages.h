// The fitting program's short message table, written to the console, to
// the report, or to both.
#ifndef DOREK_FITTING_REPORT_MESSAGES_H_
#define DOREK_FITTING_REPORT_MESSAGES_H_

#include <ostream>
#include <string_view>

#include "base/console.h"

namespace dorek {

// The text of message `number`, or empty when the table has none.
std::string_view wrtmsg_text(int number);

// Writes message `number` as a 77-column line (trailing blanks included)
// to the console when to_console > 0 and to the report when to_report > 0.
// A number not in the table gives the console line
// "  Message <number>  not found in WRTMSG." and nothing else.
void WRTMSG(int number, int to_console, int to_report, Console& console, std::ostream& report);

}  // namespace dorek

#endif  // DOREK_FITTING_REPORT_MESSAGES_H_
