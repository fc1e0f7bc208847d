// Test helpers for the outside programs that read the exports back
// (Ghostscript, libwmf's wmf2svg, poppler-utils): a shell command's
// output and shell quoting. A test that needs one of the programs calls
// DOREK_REQUIRE_PROGRAM first (testing/outside_programs.h); its files go
// in a ScopedTempDir and are read with read_file (testing/test_files.h).
#ifndef DOREK_TESTING_TOOL_TESTING_H_
#define DOREK_TESTING_TOOL_TESTING_H_

#include <cstdio>
#include <filesystem>
#include <string>

#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek::testing {

// Runs a shell command (of the test's own making) and returns what it
// printed on standard output and standard error; status gets its exit
// status.
inline std::string run_command(const std::string& command, int& status) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  status = ::pclose(pipe);
  return out;
}

// Quotes a path for the shell.
inline std::string quoted(const std::filesystem::path& p) {
  std::string q = "'";
  for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_TOOL_TESTING_H_
