// A fit state for tests, read from the text of a .d7inp file by dorek7's
// own input reader, so that a test states its run as an input file does
// and never restates the reader's rules (derived settings, clamps, flags).
#ifndef DOREK_TESTING_FIT_INPUT_H_
#define DOREK_TESTING_FIT_INPUT_H_

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "fitting/control/fit_state.h"

namespace dorek::testing {

struct FitInput {
  std::unique_ptr<FitState> fit = std::make_unique<FitState>();
  RunFileNames files;   // named after infile, as dorek7 names them
  std::string console;  // what the reader wrote
  int status = 0;       // 0: the whole input was read; else the stop's exit status
};

// Reads text as the input file infile (which need not exist: nothing is
// opened), from its version line to its last series.
FitInput read_fit_input(std::string_view text, const std::string& infile = "/test/run.d7inp");

// A shipped example input: the source tree's examples/name.
std::filesystem::path example_path(std::string_view name);

}  // namespace dorek::testing

#endif  // DOREK_TESTING_FIT_INPUT_H_
