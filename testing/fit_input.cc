/*
 * Runs the program's own input reader over in-memory text, keeping its console output and the
 * status of any stop, and builds paths to the shipped examples under the source tree.
 */
#include "testing/fit_input.h"

#include <sstream>

#include "base/console.h"
#include "fitting/control/command_line.h"

namespace dorek::testing {

FitInput read_fit_input(std::string_view text, const std::string& infile) {
  FitInput input;
  // The output names come from infile before reading, since the reader is given input.files.
  make_output_names(infile, input.files);
  std::istringstream in{std::string(text)};
  StringConsole console;
  try {
    read_input_file(in, *input.fit, input.files, console);
  } catch (const ProgramStop& stop) {
    input.status = stop.status();
  }
  input.console = console.output();
  return input;
}

std::filesystem::path example_path(std::string_view name) {
  return std::filesystem::path(DOREK_SOURCE_DIR) / "examples" / name;
}

}  // namespace dorek::testing
