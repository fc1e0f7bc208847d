#include "fitting/control/input_reader.h"

#include <istream>
#include <string>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

void read_noncomment_line(std::istream& in, int& iline, std::string& line, Console& console,
                          const std::function<std::string()>& end_note) {
  for (;;) {
    ++iline;
    // Only the characters the reader can use are stored (120, and one
    // more for the CR of a CRLF line end).
    const LineRead read = read_bounded_line(in, line, kInputLineLength + 1);
    if (read == LineRead::kEnd)
      fatal_stop(
          console,
          fortran_format("('FATAL input read error in DOREK input file, line',1x,i0)", iline),
          end_note ? end_note() : std::string());
    if (read == LineRead::kTooLong)
      fatal_stop(console,
                 fortran_format("('FATAL input read error in DOREK input file, line',1x,i0/"
                                "t8,'The line is longer than',1x,i0,1x,'characters: this is no "
                                "DOREK input file.')",
                                iline, static_cast<int>(kMaxInputLineLength)));
    // Column 121 is stored only for the CR of a CRLF line end: whatever
    // else stands there is never read.
    if (read == LineRead::kControl && find_control_character(line) < kInputLineLength)
      refuse_control_character(
          console, fortran_format("('FATAL input read error in DOREK input file, line',1x,i0/"
                                  "t8,'The line holds',1x,a,'.')",
                                  iline, control_character_text(line)));
    // The CR of a CRLF line end; of a line longer than 120 characters it
    // is cut off below anyway.
    if (line.size() <= kInputLineLength + 1 && !line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.size() > kInputLineLength) line.resize(kInputLineLength);
    for (char& c : line)
      if (c == '\t') c = ' ';
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    line.erase(0, first);
    return;
  }
}

std::string title_rest_note(const std::string& line, const ReadResult& read, int line_number,
                            std::string_view what, const std::string& title) {
  if (trim(std::string_view(line).substr(read.end)).empty()) return {};
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'holds more than the',1x,a,1x,'(\"',a,'\"); "
      "quote a title that holds blanks, commas or a slash.')",
      line_number, what, title);
}

void readinp_seven(std::istream& in, FitState& fit, RunFileNames& files, Console& console) {
  InputReader r{in, fit, files, console, {}, {}, {}, 0, 0, 0, 0, {}};
  read_settings_lines(r);
  read_parameter_lines(r);
  read_data_series(r);
  if (fit.DEBUGFLAG2) {
    write_input_dump(fit, console);
    console.write_line("Development stop in readinp_seven.");
    throw ProgramStop(0);
  }
}

}  // namespace dorek
