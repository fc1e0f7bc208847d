// The writer of the .d7inp file: the version tag, a generation line, every
// settings line, the parameter lines with their derived bounds, the
// position line and the data series with nominal CVs, in the order the
// fitting program reads them, with a comment line naming the values before
// most lines.
#ifndef DOREK_CONVERTER_WRITEINP_SEVEN_H_
#define DOREK_CONVERTER_WRITEINP_SEVEN_H_

#include <ostream>

#include "base/platform.h"
#include "converter/converter_state.h"

namespace dorek {

// Writes the .d7inp text of st to out. version is the converter's version
// number, now the local date and time of the generation line. With
// COMMENTS 0 only three lines beginning with "#" are written: the
// generation line, the "#B1K" line and the note on nominal CVs. A value
// too wide for its field is written as asterisks; nothing is checked.
// Reads NQ (at most 12) and NYR (at most 150) as the reader left them.
void writeinp_seven(const ConverterState& st, float version, const LocalDateTime& now,
                    std::ostream& out);

}  // namespace dorek

#endif  // DOREK_CONVERTER_WRITEINP_SEVEN_H_
