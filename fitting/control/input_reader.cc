#include "fitting/control/input_reader.h"

#include "numerics/fortran_format.h"

namespace dorek {

void read_noncomment_line(std::istream& in, int& iline, std::string& line, Console& console) {
  for (;;) {
    ++iline;
    if (!std::getline(in, line))
      fatal_stop(console, fortran_format(
                              "('FATAL input read error in DOREK input file, line',1x,i0)", iline));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kInputLineLength) line.resize(kInputLineLength);
    for (char& c : line)
      if (c == '\t') c = ' ';
    size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    line.erase(0, first);
    return;
  }
}

void readinp_seven(std::istream& in, FitState& fit, RunFileNames& files, Console& console) {
  InputReader r{in, fit, files, console, {}, {}};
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
