/*
 * Builds a python3 command line for testing/stored_outputs.py in the source tree and runs it in
 * the run folder with a five-minute limit, returning the ProgramRun.
 */
#include "testing/stored_outputs.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "testing/outside_programs.h"

namespace dorek::testing {

namespace fs = std::filesystem;

ProgramRun run_stored_outputs(const std::string& action, const fs::path& run_folder,
                              const fs::path& stored, const std::vector<std::string>& inputs) {
  const std::optional<std::string> python = find_program("python3");
  if (!python) throw std::runtime_error("python3 not found");
  std::vector<std::string> args = {fs::path(DOREK_SOURCE_DIR) / "testing" / "stored_outputs.py",
                                   action, run_folder, stored, "--inputs"};
  // The input names follow "--inputs" as separate arguments; with no inputs the flag ends the
  // command line alone.
  args.insert(args.end(), inputs.begin(), inputs.end());
  return run_binary(*python, args, run_folder, std::nullopt, std::chrono::minutes(5));
}

}  // namespace dorek::testing
