#include "testing/stored_outputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/platform.h"
#include "fitting/report/report_header.h"
#include "fitting/report/summary_file.h"
#include "projection/prj_report.h"
#include "shared_output/kelvo.h"
#include "testing/fit_input.h"
#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek::testing {
namespace {

namespace fs = std::filesystem;

// The lines that show the run date, clock and input path, by the
// programs' own writers, for a run in dir at now: the report's header, the
// summary file, a projection report's page header and an R file's info.
void write_dated_outputs(const fs::path& dir, const LocalDateTime& now) {
  const std::string input = "albacore-logistic.d7inp";
  FitInput in = read_fit_input(read_file(example_path(input)), (dir / input).string());
  ASSERT_EQ(in.status, 0) << in.console;
  std::ostringstream fit, sum, prj, rdat;
  write_report_header(fit, *in.fit, in.files, kDorekVersion, now);
  write_sum_header(sum);
  sum << sum_record_line(*in.fit, in.files, 0, now) << '\n';
  ProjectionState projection;
  projection.RUNDATE = run_date_text(now);
  write_prj_page_header(projection, 1, prj);
  StringConsole console;
  KelvoState st(rdat, console);
  st.clock = [&] { return now; };
  wrt_r_open(st, (dir / "run.rdat").string());
  wrt_r_begin_info(st, "info");
  wrt_r_item(st, "program", {.cval = "DOREK", .last = true});
  wrt_r_close(st);
  ASSERT_EQ(console.output(), "");
  write_file(dir / "run.fit", fit.str());
  write_file(dir / "dorek.sum", sum.str());
  write_file(dir / "run.prj", prj.str());
  write_file(dir / "run.rdat", rdat.str());
}

// Outputs written on another day, at another time and in another run
// folder compare equal to the stored ones: day names of every length
// (right-aligned in the reports), one-digit days and hours, other months
// and years. A changed value still differs.
TEST(StoredOutputs, OtherDaysAndFoldersCompareEqual) {
  DOREK_REQUIRE_PROGRAM("python3");
  const LocalDateTime days[] = {
      {.year = 2024, .month = 2, .day = 5, .hour = 9, .minute = 3, .second = 7},       // Monday
      {.year = 2026, .month = 12, .day = 16, .hour = 18, .minute = 41, .second = 59},  // Wednesday
      {.year = 2025, .month = 3, .day = 1, .hour = 0, .minute = 0, .second = 0},       // Saturday
      {.year = 2023, .month = 10, .day = 29, .hour = 23, .minute = 59, .second = 9},   // Sunday
  };
  const ScopedTempDir stored;
  std::vector<std::unique_ptr<ScopedTempDir>> runs;
  for (const LocalDateTime& now : days) {
    runs.push_back(std::make_unique<ScopedTempDir>(kStoredRunFolder));
    write_dated_outputs(runs.back()->path(), now);
  }
  ASSERT_EQ(run_stored_outputs("store", runs[0]->path(), stored.path() / "x", {}).status, 0);
  EXPECT_EQ(read_file(stored.path() / "x" / "dorek.sum").find(runs[0]->path().string()),
            std::string::npos);
  for (size_t i = 1; i < runs.size(); ++i) {
    const ProgramRun check = run_stored_outputs("check", runs[i]->path(), stored.path() / "x", {});
    EXPECT_EQ(check.status, 0) << i << "\n" << check.out << check.err;
  }

  const fs::path fit = runs[1]->path() / "run.fit";
  write_file(fit, replace_all(read_file(fit), "Number of data series:", "Number of data series;"));
  const ProgramRun check = run_stored_outputs("check", runs[1]->path(), stored.path() / "x", {});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.out.rfind("run.fit differs from the stored file, first in line ", 0), 0u)
      << check.out;
}

}  // namespace
}  // namespace dorek::testing
