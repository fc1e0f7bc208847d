// Test helpers for the outside programs that read the exports back
// (Ghostscript, libwmf's wmf2svg, poppler-utils): a test that needs one
// calls DOREK_REQUIRE_TOOL first; without it the test is skipped, or
// fails when CI=true (CI installs them, so a missing one there is a fault).
#ifndef DOREK_GRAPHING_TOOL_TESTING_H_
#define DOREK_GRAPHING_TOOL_TESTING_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace dorek::testing {

inline bool tool_available(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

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

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder for one test, unique to the test process and the test.
inline std::filesystem::path fresh_test_dir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("dorek_graphing_" + std::to_string(::getpid()) +
                                                "_" + info->test_suite_name() + "_" + info->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Quotes a path for the shell.
inline std::string quoted(const std::filesystem::path& p) {
  std::string q = "'";
  for (char c : p.string()) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace dorek::testing

#define DOREK_REQUIRE_TOOL(program)                                                  \
  do {                                                                               \
    if (!::dorek::testing::tool_available(program)) {                                \
      if (::dorek::testing::in_ci()) GTEST_FAIL() << program << " is not installed"; \
      GTEST_SKIP() << program << " is not installed";                                \
    }                                                                                \
  } while (0)

#endif  // DOREK_GRAPHING_TOOL_TESTING_H_
