/*
 * Writes the projection's R data file through the Kelvo writer. It writes the info list of
 * settings and years first, then the t.series data frame, whose rows are year columns 1..NY+NPROJ.
 * The frame's columns come from the four statistics tables and the yield table or trial-1 yields.
 * One shared mask marks the NA rows, and it is rewritten between the trajectory columns and the
 * projection columns. r_file_writer reads a file's first lines to tell which program wrote an
 * existing R file.
 */
#include "projection/rdat_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "base/input_line.h"
#include "base/output_file.h"
#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

// A file name as the R file shows it, with "/" between directories.
std::string r_file_name(const std::string& name) {
  // The name is cut to the file-name width first. Backslashes then become "/", and the trailing
  // blanks are trimmed from the result.
  std::string shown = fixed_length(name, kProjFileNameLength);
  replace_chars(shown, '\\', '/');
  return std::string(trim_right(shown));
}

void write_info(const ProjectionRun& run, KelvoState& st) {
  const ProjectionState& s = run.settings;
  const int n = run.NY + s.NPROJ;
  wrt_r_begin_info(st, "info");
  wrt_r_item(st, "program", {.cval = "DOREKP"});
  // The f4.2 format turns 5.01f into the text "5.01".
  const std::string version = fortran_format("(f4.2)", kDorekpVersion);
  wrt_r_item(st, "version", {.cval = version});
  wrt_r_item(st, "title", {.cval = s.BIOTITLE});
  wrt_r_item(st, "ci.type", {.cval = keyword(s.CITYPE)});
  wrt_r_item(st, "ci.smooth", {.ival = s.DO_SMOOTH ? 1 : 0});
  wrt_r_item(st, "cv.msy", {.rval = s.CVMSY});
  wrt_r_item(st, "seed", {.ival = s.ISEED});
  wrt_r_item(st, "data.first.yr", {.ival = run.ID(1)});
  // Column NY is the year after the last data year, so NY-1 is the last data year. Likewise,
  // column n is the year after the projection, so n-1 is the last projection year.
  wrt_r_item(st, "data.last.yr", {.ival = run.ID(run.NY - 1)});
  wrt_r_item(st, "proj.first.yr", {.ival = run.ID(run.NY)});
  wrt_r_item(st, "proj.last.yr", {.ival = run.ID(n - 1)});
  const std::string bio = r_file_name(s.BIOFILE);
  const std::string prj = r_file_name(s.PRJFILE);
  const std::string ctl = r_file_name(s.CTLFILE);
  wrt_r_item(st, "bio.file", {.cval = bio});
  wrt_r_item(st, "prj.file", {.cval = prj});
  wrt_r_item(st, "input.file", {.cval = ctl, .last = true});
}

void write_series(const ProjectionRun& run, KelvoState& st) {
  const ProjectionState& s = run.settings;
  const int ny = run.NY;
  const int n = ny + s.NPROJ;
  const size_t rows = static_cast<size_t>(n);
  // Row j - 1 of each column is year column j.
  std::vector<double> values(rows, 0.0);
  // The () zero-initializes the array to all false. mask views the same storage, so later writes
  // to missing change what mask reports.
  const std::unique_ptr<bool[]> missing(new bool[rows]());
  const std::span<const bool> mask(missing.get(), rows);
  std::vector<std::string> types(rows);
  // The F tables reach only column NY+NPROJ-1, so the last row is NA while the F columns are
  // written.
  missing[rows - 1] = true;

  wrt_r_begin_df(st, "t.series");
  wrt_r_df_col(st, "year", {.idata = std::span<const int>(run.ID.at(1), rows)});

  struct Column {
    const char* name;
    int row;  // statistics row: 1 estimate, 4 and 5 the 80 % limits
  };
  // The F tables end a column earlier: their last row is NA.
  auto trajectory = [&](const StatTable& t, const Column(&columns)[3], bool f_table) {
    for (const Column& c : columns) {
      // Every column 1..n is copied. For the F tables, the value in column n is written but hidden
      // by the mask.
      for (int j = 1; j <= n; ++j) values[static_cast<size_t>(j - 1)] = t(c.row, j);
      if (f_table) {
        wrt_r_df_col(st, c.name, {.rdata = values, .isna = mask});
      } else {
        wrt_r_df_col(st, c.name, {.rdata = values});
      }
    }
  };
  trajectory(run.RBOUT, {{"brel", 1}, {"brel.lc80", 4}, {"brel.uc80", 5}}, false);
  trajectory(run.RFOUT, {{"Frel", 1}, {"Frel.lc80", 4}, {"Frel.uc80", 5}}, true);
  trajectory(run.BOUT, {{"b", 1}, {"b.lc80", 4}, {"b.uc80", 5}}, false);
  trajectory(run.FOUT, {{"F", 1}, {"F.lc80", 4}, {"F.uc80", 5}}, true);

  // The projection columns: rows of the projection years only; projection
  // year k is row NY + k - 1.
  for (size_t r = 0; r < rows; ++r) missing[r] = r + 1 < static_cast<size_t>(ny) || r + 1 == rows;
  std::fill(values.begin(), values.end(), 0.0);
  // 0-based row of year column NY+k-1. With NY=20, k=1 gives row 19.
  auto row_of = [&](int k) { return static_cast<size_t>(ny + k - 2); };
  const Column yields[] = {{"y", 1}, {"y.lc80", 4}, {"y.uc80", 5}};
  for (const Column& c : yields) {
    for (int k = 1; k <= s.NPROJ; ++k)
      values[row_of(k)] = s.YLDEST ? run.YOUT(c.row, k) : run.YIELD(1, k);
    wrt_r_df_col(st, c.name, {.rdata = values, .isna = mask});
  }
  for (int k = 1; k <= s.NPROJ; ++k) values[row_of(k)] = s.DATA(k);
  wrt_r_df_col(st, "proj.value", {.rdata = values, .isna = mask});
  for (int k = 1; k <= s.NPROJ; ++k) types[row_of(k)] = s.PTYPE(k);
  // .last closes the data frame and ends the file's list.
  wrt_r_df_col(st, "proj.type", {.cdata = types, .isna = mask, .last = true});
}

}  // namespace

// The order is fixed: open, the info list, the series, then close.
void write_rdat_file(const ProjectionRun& run, KelvoState& st) {
  wrt_r_open(st, run.settings.RDATFILE);
  write_info(run, st);
  write_series(run, st);
  wrt_r_close(st);
}

void write_rdat_file(const ProjectionRun& run, OutputFile& out, Console& console,
                     const std::function<LocalDateTime()>& clock) {
  out.open(run.settings.RDATFILE, console);
  KelvoState st(out, console);
  // The writer takes its date item from this clock.
  st.clock = clock;
  write_rdat_file(run, st);
}

RFileWriter r_file_writer(const std::string& path) {
  std::error_code error;
  // A missing path, a directory or a failed check all give kOther.
  if (!std::filesystem::is_regular_file(path, error)) return RFileWriter::kOther;
  std::ifstream in(path, std::ios::binary);
  std::string line;
  // The Kelvo heading, an empty line, the list's start, the info list's
  // start and its date; the program's item opens the next line.
  constexpr int kLinesBeforeTheProgram = 8;
  // Reads at most nine lines and stops at the first line that cannot be read. The first line must
  // open with the Kelvo heading.
  for (int number = 1; number <= kLinesBeforeTheProgram + 1; ++number) {
    if (read_bounded_line(in, line) != LineRead::kLine) break;
    if (number == 1 && !line.starts_with("### This file written with Kelvo")) break;
    // The quote after the name keeps ",\"DOREK\"," from matching a DOREKP line, so the order of
    // these two checks does not matter.
    if (line.starts_with(",\"DOREKP\",")) return RFileWriter::kProjection;
    if (line.starts_with(",\"DOREK\",")) return RFileWriter::kFitting;
  }
  return RFileWriter::kOther;
}

}  // namespace dorek
