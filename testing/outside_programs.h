// Outside programs that tests check against (gfortran, R, Ghostscript, a
// WMF reader, ...). A test that needs one calls
// DOREK_REQUIRE_PROGRAM("name") first: without the program it is skipped,
// or fails when CI=true (CI installs every one, so a missing one there is
// a fault). DOREK_REQUIRE_RSCRIPT() does the same for R.
#ifndef DOREK_TESTING_OUTSIDE_PROGRAMS_H_
#define DOREK_TESTING_OUTSIDE_PROGRAMS_H_

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace dorek::testing {

// True when the environment has CI=true.
bool running_in_ci();

// The path of an executable of that name on PATH, if there is one.
std::optional<std::string> find_program(std::string_view name);

bool rscript_available();

// Runs the R script with two arguments, the name of a file holding input
// and the name of the file it is to write; returns what it wrote, or sets
// ok to false.
std::string run_rscript(const std::string& script, const std::string& input, bool& ok);

}  // namespace dorek::testing

#define DOREK_REQUIRE_PROGRAM(name)                                                \
  do {                                                                             \
    if (!::dorek::testing::find_program(name)) {                                   \
      if (::dorek::testing::running_in_ci()) GTEST_FAIL() << (name) << " missing"; \
      GTEST_SKIP() << (name) << " not installed";                                  \
    }                                                                              \
  } while (0)

#define DOREK_REQUIRE_RSCRIPT() DOREK_REQUIRE_PROGRAM("Rscript")

#endif  // DOREK_TESTING_OUTSIDE_PROGRAMS_H_
