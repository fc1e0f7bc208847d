// The outputs of a run against the ones stored for it, as
// testing/stored_outputs.py compares and stores them (with the run date,
// the clock, the elapsed times and the run folder masked).
#ifndef DOREK_TESTING_STORED_OUTPUTS_H_
#define DOREK_TESTING_STORED_OUTPUTS_H_

#include <filesystem>
#include <string>
#include <vector>

#include "testing/program_run.h"

namespace dorek::testing {

// The template of the folders of runs whose outputs are stored
// (ScopedTempDir(kStoredRunFolder)): its path has one length on every
// machine, as the stored reports need (they show the input's path, padded
// or cut to its tail).
inline constexpr const char* kStoredRunFolder = "/tmp/dorek-example-XXXXXX";

// Runs testing/stored_outputs.py: action "check" (status 0 when every file
// in run_folder but the inputs is, masked, the one in stored, and no file
// is missing or new; else 1, what differs on standard output) or "store".
// Needs python3 (DOREK_REQUIRE_PROGRAM("python3")).
ProgramRun run_stored_outputs(const std::string& action, const std::filesystem::path& run_folder,
                              const std::filesystem::path& stored,
                              const std::vector<std::string>& inputs);

}  // namespace dorek::testing

#endif  // DOREK_TESTING_STORED_OUTPUTS_H_
