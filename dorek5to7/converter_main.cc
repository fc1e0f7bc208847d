/*
 * Runs one conversion. run_converter fills a single ConverterState in order: command line, the
 * version-5 input, derived values, checks and notes. It then builds the whole .d7inp text in
 * memory and writes it in one go. converter_main turns any ProgramStop thrown on the way into the
 * exit status.
 */
#include "dorek5to7/converter_main.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "base/input_file.h"
#include "base/output_file.h"
#include "converter/command_line.h"
#include "converter/converter_state.h"
#include "converter/derived.h"
#include "converter/readinp_five.h"
#include "converter/writeinp_seven.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

void write_banner(Console& console) {
  console.write_line(fortran_format("(/,70(\"-\")/,1x,a,10x,a,1x,F4.2,10x,a,10x,a,/,70(\"-\"))",
                                    "dorek5to7", "ver.", kConverterVersion, "DRK", "4 Aug 2014"));
}

void run_converter(const std::vector<std::string>& args, ConverterState& st, Console& console,
                   const std::function<LocalDateTime()>& clock) {
  write_banner(console);
  read_command_line(args, st, console);
  {
    std::ifstream in(st.INFILE, std::ios::binary);
    // When an error code names the cause, the input is refused with that cause first; fatal_stop
    // follows either way.
    if (!in) {
      if (const int error = input_open_error(st.INFILE); error != 0)
        refuse_unopened_input(st.INFILE, error, console);
      fatal_stop(console, "ERROR: Cannot open input file " + st.INFILE);
    }
    readinp_five(in, st, console);
  }
  // Derived values come before the checks and the writer, which read them from st.
  derive_values(st);
  refuse_k_guess_without_fmsy(st, console);
  announce_conversion(st, console);
  warn_of_guesses_outside_their_bounds(st, console);
  // Writing to a string first keeps the output file untouched unless the whole text is ready.
  std::ostringstream text;
  writeinp_seven(st, kConverterVersion, clock(), text);
  std::string error;
  if (!write_whole_file(st.OUTFILE, text.str(), error))
    fatal_stop(console, "ERROR: Cannot write output file " + st.OUTFILE + ": " + error);
  console.write_line(fortran_format("(1x,a,/,70(\"-\"))", "Done!"));
}

}  // namespace

int converter_main(const std::vector<std::string>& args, Console& console,
                   const std::function<LocalDateTime()>& clock) {
  auto st = std::make_unique<ConverterState>();
  try {
    run_converter(args, *st, console, clock);
  } catch (const ProgramStop& stop) {
    return stop.status();
  }
  return 0;
}

}  // namespace dorek
