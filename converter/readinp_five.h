// The reader of the fitting program's previous input format (version 5):
// a fixed sequence of reads without labels or comment lines, then the data
// series.
#ifndef DOREK_CONVERTER_READINP_FIVE_H_
#define DOREK_CONVERTER_READINP_FIVE_H_

#include <istream>

#include "base/console.h"
#include "converter/converter_state.h"

namespace dorek {

// Reads the version-5 file from its first line into st: the settings,
// guesses, bounds and flags of reads 1 to 22 and the NQ series of NYR rows.
// Every value is taken as written (no range test), except that more series
// or years than the arrays hold are refused. A list read starts on a new
// line and goes on to the next lines while its values are not all read;
// the model line (3) and the bootstrap line (5) are one line each.
// Every stop writes its message and ends the run with ProgramStop(1):
// an unreadable or missing model type, an unsupported model type, a
// series type that does not begin with "B", "I" or "C", NQ above 12 or NYR
// above 150, and any value missing or not of its type.
void readinp_five(std::istream& in, ConverterState& st, Console& console);

}  // namespace dorek

#endif  // DOREK_CONVERTER_READINP_FIVE_H_
