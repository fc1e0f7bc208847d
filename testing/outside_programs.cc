/*
 * Finds outside programs on PATH, tells whether the tests run under CI, and runs R scripts by
 * handing them files in a temporary folder.
 */
#include "testing/outside_programs.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "testing/test_files.h"

namespace dorek::testing {

bool running_in_ci() {
  const char* ci = std::getenv("CI");
  // Only the exact value "true" counts; "1" or "TRUE" do not.
  return ci != nullptr && std::string_view(ci) == "true";
}

std::optional<std::string> find_program(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path != nullptr ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    // An empty PATH entry means the current folder; the first executable match wins, and an unset
    // PATH finds nothing.
    const std::filesystem::path p = std::filesystem::path(dir.empty() ? "." : dir) / name;
    if (::access(p.c_str(), X_OK) == 0) return p.string();
  }
  return std::nullopt;
}

bool rscript_available() { return find_program("Rscript").has_value(); }

std::string run_rscript(const std::string& script, const std::string& input, bool& ok) {
  const ScopedTempDir dir;
  const std::string script_file = dir.file("script.R");
  const std::string in_file = dir.file("in.txt");
  const std::string out_file = dir.file("out.txt");
  write_file(script_file, script);
  write_file(in_file, input);
  const std::string command =
      "Rscript --vanilla '" + script_file + "' '" + in_file + "' '" + out_file + "'";
  // Any nonzero status, including a missing Rscript, sets ok to false and gives an empty string;
  // the folder and its files go when dir does.
  ok = std::system(command.c_str()) == 0;
  return ok ? read_file(out_file) : std::string();
}

}  // namespace dorek::testing
