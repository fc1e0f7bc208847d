// Test helper: reference values computed by R. A test that needs R calls
// DOREK_REQUIRE_RSCRIPT() first: without Rscript it is skipped, or fails
// when CI=true (CI installs R, so a missing R there is a fault).
#ifndef DOREK_NUMERICS_RSCRIPT_TESTING_H_
#define DOREK_NUMERICS_RSCRIPT_TESTING_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace dorek::testing {

inline bool rscript_available() { return std::system("Rscript --version >/dev/null 2>&1") == 0; }

inline bool running_in_ci() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string_view(ci) == "true";
}

// Runs the R script with two arguments, the name of a file holding input
// and the name of the file it is to write; returns what it wrote, or sets
// ok to false.
inline std::string run_rscript(const std::string& script, const std::string& input, bool& ok) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("dorek_r_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path script_file = dir / "script.R";
  const fs::path in_file = dir / "in.txt";
  const fs::path out_file = dir / "out.txt";
  std::ofstream(script_file) << script;
  std::ofstream(in_file) << input;
  const std::string command = "Rscript --vanilla '" + script_file.string() + "' '" +
                              in_file.string() + "' '" + out_file.string() + "'";
  ok = std::system(command.c_str()) == 0;
  std::ostringstream out;
  if (ok) out << std::ifstream(out_file).rdbuf();
  fs::remove_all(dir);
  return out.str();
}

}  // namespace dorek::testing

#define DOREK_REQUIRE_RSCRIPT()                                                 \
  do {                                                                          \
    if (!::dorek::testing::rscript_available()) {                               \
      if (::dorek::testing::running_in_ci()) GTEST_FAIL() << "Rscript missing"; \
      GTEST_SKIP() << "Rscript not installed";                                  \
    }                                                                           \
  } while (0)

#endif  // DOREK_NUMERICS_RSCRIPT_TESTING_H_
