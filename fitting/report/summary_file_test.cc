/*
 * Checks the summary file's run line and header column by column, and checks file writes in a
 * temporary directory. The SummaryLine tests build the expected lines with Columns, placing each
 * field by its first or last column. They cover logistic, generalized and Fox runs, aborted runs
 * and long input names. The SummaryHeader tests pin the header's columns and which first lines
 * is_sum_header accepts. The SummaryFile fixture gives each test a fresh directory and checks the
 * header on a new file, write failures, a cut last line and reading the file as a table in R.
 */
#include "fitting/report/summary_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/outside_programs.h"
#include "testing/report_test_fixture.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

using testing::Columns;
using testing::make_fit_state;
using testing::split_lines;

// Prints as "05 Mar 2024 1403" in the run lines: the day and the minute are zero-padded to two
// digits.
constexpr LocalDateTime kNow{2024, 3, 5, 14, 3, 9, 0, 60};

// Splits a line on whitespace, as a table reader would, so a count of 32 shows that no two fields
// ran together.
std::vector<std::string> fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// Each fit gets its own results, so a line that takes the wrong record shows it in its columns.
void set_summaries(FitState& s) {
  s.LOG_SUMMARY = {0.9, -1,  0.75, 10000, 0.002, 250,  1000, 5000, 0.2,
                   0.8, 0.5, 2,    0.5,   960,   0.96, -1,   0};
  s.GEN_SUMMARY = {0.7, 0.25, 0.7, 9000, 0.003, 150,  900,  3600, 0.45,
                   1.1, 0.75, 1.5, 0.4,  850,   0.94, 12.5, 40};
}

RunFileNames names(std::string infile) {
  RunFileNames files;
  files.INFILE = std::move(infile);
  return files;
}

// The ten result fields of one fit record, each ending 11 columns after
// the one before.
void put_fit(Columns& c, size_t err_end, const char* err, const std::vector<const char*>& v) {
  c.ending(err_end, err);
  // With err ending at 59, the fields end at 70, 81, ... 169. With err ending at 174 (the second
  // record), they end at 185 ... 284, because each field is 1x plus an es10.3 field.
  for (size_t k = 0; k < v.size(); ++k) c.ending(err_end + 11 * (k + 1), v[k]);
}

TEST(SummaryLine, LogisticRun) {
  auto s = make_fit_state();
  set_summaries(*s);
  Columns c;
  // The date fills columns 1 to 16, and the input name is right-aligned in the a20 field that ends
  // at 37. The keywords start at 39, and LOGISTIC fills its a8 field exactly.
  c.at(1, "05 Mar 2024 1403").ending(37, "run/test.d7inp").at(39, "FIT LOGISTIC SSE");
  put_fit(c, 59, "0",
          {"2.000E+00", "7.500E-01", "2.500E+02", "2.000E-01", "1.000E+03", "2.000E-03",
           "8.000E-01", "5.000E-01", "9.600E+02", "-1.000E+00"});
  // The shape left by make_fit_state takes the constant record: code 100 as err.g and -1 for all
  // ten results.
  put_fit(c, 174, "100", std::vector<const char*>(10, "-1.000E+00"));
  // fprob and NSTEP are both -1: 1x plus es10.3 ends at 295, then 3x plus i3 ends at 301.
  c.ending(295, "-1.000E+00").ending(301, "-1");
  EXPECT_EQ(sum_record_line(*s, names("run/test.d7inp"), 0, kNow), c.str());
}

TEST(SummaryLine, GeneralizedAndFoxRunsCarryTheSecondFit) {
  for (ModelShape shape : {ModelShape::kGeneralized, ModelShape::kFox}) {
    auto s = make_fit_state();
    set_summaries(*s);
    s->MODELSHAPE = shape;
    // The model type moves with the shape, so the model column shows FOX or GENFIT, padded to
    // eight characters.
    s->MODELTYPE = shape == ModelShape::kFox ? ModelType::kFox : ModelType::kGenfit;
    s->OBJFNTYPE = ObjFnType::kMLE;
    s->NSTEP = 48;
    const std::string line = sum_record_line(*s, names("a.d7inp"), 0, kNow);
    Columns c;
    c.at(1, "05 Mar 2024 1403")
        .ending(37, "a.d7inp")
        .at(39,
            std::string("FIT ") + (shape == ModelShape::kFox ? "FOX     " : "GENFIT  ") + " MLE");
    put_fit(c, 59, "0",
            {"2.000E+00", "7.500E-01", "2.500E+02", "2.000E-01", "1.000E+03", "2.000E-03",
             "8.000E-01", "5.000E-01", "9.600E+02", "-1.000E+00"});
    // The second record now comes from GEN_SUMMARY, with its err.g of 40 in place of code 100.
    put_fit(c, 174, "40",
            {"1.500E+00", "7.000E-01", "1.500E+02", "4.500E-01", "9.000E+02", "3.000E-03",
             "1.100E+00", "7.500E-01", "8.500E+02", "1.250E+01"});
    c.ending(295, "2.500E-01").ending(301, "48");
    EXPECT_EQ(line, c.str());
  }
}

TEST(SummaryLine, AbortedRun) {
  auto s = make_fit_state();
  s->RUNTYPE = RunType::kBot;
  Columns c;
  // set_summaries is not called, because an aborted line reads no results. "ABORTED " with its
  // trailing blank fills the a8 field, which leaves two blanks before SSE.
  c.at(1, "05 Mar 2024 1403").ending(37, "x.d7inp").at(39, "BOT ABORTED  SSE");
  put_fit(c, 59, "100", std::vector<const char*>(10, "NA"));
  put_fit(c, 174, "100", std::vector<const char*>(10, "NA"));
  // The filler ends with 7x and NA, ending at 294, then 2x and NA ending at 298: three columns
  // short of a run line's 301.
  c.ending(294, "NA").ending(298, "NA");
  EXPECT_EQ(sum_record_line(*s, names("x.d7inp"), 1, kNow), c.str());
}

TEST(SummaryLine, InputNamesOfTwentyAndTwentyOneCharacters) {
  auto s = make_fit_state();
  set_summaries(*s);
  const std::string name20(20, 'n');
  const std::string line20 = sum_record_line(*s, names(name20), 0, kNow);
  // Twenty characters fill columns 18 to 37 exactly, which leaves column 38 blank before FIT at
  // 39.
  EXPECT_EQ(line20.substr(17, 20), name20);
  EXPECT_EQ(line20.substr(37, 5), " FIT ");

  const std::string name21(21, 'm');
  for (int aborted : {0, 1}) {
    const std::string line21 = sum_record_line(*s, names(name21), aborted, kNow);
    // A 21-character name takes columns 18 to 38, with one blank after it, so nothing after it is
    // overwritten, for both run and aborted lines.
    EXPECT_EQ(line21.substr(17, 22), name21 + " ");
    // The rest moves one column right; every field stays.
    const std::string line20b = sum_record_line(*s, names(name20), aborted, kNow);
    // The shift of one index compares everything after the name, including the aborted filler,
    // which starts one blank after the name.
    EXPECT_EQ(line21.substr(38), line20b.substr(37));
    EXPECT_EQ(fields(line21).size(), 32u);
  }
}

TEST(SummaryHeader, NamesAtTheirColumns) {
  std::ostringstream out;
  write_sum_header(out);
  // Every name at its fixed column, with a blank between "pwr.2" and
  // "b1r.2", so that no two names run together.
  const std::string expected =
      Columns()
          .at(1, "day month year time inpfile runtype modeltype objfntype err.2")
          .at(65, "pwr.2")
          .at(71, "b1r.2")
          .at(85, "emsy.2")
          .at(96, "Fmsy.2")
          .at(108, "msy.2")
          .at(121, "q.2")
          .at(129, "brel.2")
          .at(140, "frel.2")
          .at(152, "ye.2")
          .at(158, "aic.2")
          .at(168, "err.g")
          .at(179, "pwr.g")
          .at(189, "b1r.g")
          .at(199, "emsy.g")
          .at(210, "Fmsy.g")
          .at(222, "msy.g")
          .at(235, "q.g")
          .at(243, "brel.g")
          .at(254, "frel.g")
          .at(267, "ye.g")
          .at(277, "aic.g")
          .at(287, "fprob")
          .ending(300, "nstep.g");
  EXPECT_EQ(out.str(), expected + "\n");
  const std::vector<std::string> names = {
      "day",    "month", "year",   "time",   "inpfile", "runtype", "modeltype", "objfntype",
      "err.2",  "pwr.2", "b1r.2",  "emsy.2", "Fmsy.2",  "msy.2",   "q.2",       "brel.2",
      "frel.2", "ye.2",  "aic.2",  "err.g",  "pwr.g",   "b1r.g",   "emsy.g",    "Fmsy.g",
      "msy.g",  "q.g",   "brel.g", "frel.g", "ye.g",    "aic.g",   "fprob",     "nstep.g"};
  EXPECT_EQ(fields(split_lines(out.str()).at(0)), names);
}

// The first line of a summary file that a run appends to: the header as
// this program writes it, and as an earlier one did; anything else is
// another file.
TEST(SummaryHeader, TellsAHeaderLineFromOtherText) {
  std::ostringstream out;
  write_sum_header(out);
  const std::string header = split_lines(out.str()).at(0);
  // Accepted: the header, with a CR or trailing blanks, and any line that begins with the names up
  // to err.2 followed by a blank or nothing. Rejected: err.22, a leading blank, capitals, a run
  // line, a .bio title and an empty line.
  const struct {
    std::string line;
    bool header;
  } cases[] = {
      {header, true},
      {header + "\r", true},  // a CRLF line end
      {header + "   ", true},
      // pwr.2 run into b1r.2 (five blanks after err.2), and the names up
      // to err.2 alone
      {"day month year time inpfile runtype modeltype objfntype err.2     pwr.b1r.2", true},
      {"day month year time inpfile runtype modeltype objfntype err.2", true},
      // and so with a CRLF line end right after its last word
      {"day month year time inpfile runtype modeltype objfntype err.2\r", true},
      {"day month year time inpfile runtype modeltype objfntype err.22\r", false},
      {"day month year time inpfile runtype modeltype objfntype err.22", false},
      {" " + header, false},
      {"DAY MONTH YEAR TIME INPFILE RUNTYPE MODELTYPE OBJFNTYPE ERR.2", false},
      {"05 Mar 2024 1403           test.d7inp FIT LOGISTIC SSE    0", false},  // a run's line
      {"Test stock" + std::string(100, ' '), false},                           // a .bio file
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_sum_header(c.line), c.header) << "\"" << c.line << "\"";
}

class SummaryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep each test's directory apart, and any leftover
    // directory is removed first.
    dir_ = std::filesystem::temp_directory_path() /
           ("dorek_sum_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    files_.INFILE = "test.d7inp";
    // The file does not exist when each test starts, so the first write_sum_record sees a new
    // file.
    files_.SUMFILE = (dir_ / "dorek.sum").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::vector<std::string> read_lines() const {
    std::ifstream in(files_.SUMFILE);
    std::stringstream text;
    text << in.rdbuf();
    return split_lines(text.str());
  }

  std::filesystem::path dir_;
  RunFileNames files_;
};

TEST_F(SummaryFile, HeaderOnlyForANewFile) {
  auto s = make_fit_state();
  set_summaries(*s);
  s->DO_SUMFILE = true;
  StringConsole console;
  write_sum_record(*s, files_, 0, kNow, console);
  // The second append, an aborted line, finds the file non-empty and adds no second header, so the
  // file holds three lines.
  write_sum_record(*s, files_, 1, kNow, console);
  EXPECT_EQ(console.output(), "");
  const auto lines = read_lines();
  ASSERT_EQ(lines.size(), 3u);
  std::ostringstream header;
  write_sum_header(header);
  EXPECT_EQ(lines[0] + "\n", header.str());
  EXPECT_EQ(lines[1], sum_record_line(*s, files_, 0, kNow));
  EXPECT_EQ(lines[2], sum_record_line(*s, files_, 1, kNow));
  for (const std::string& line : lines) EXPECT_EQ(fields(line).size(), 32u) << line;
}

TEST_F(SummaryFile, SwitchedOffWritesNothing) {
  auto s = make_fit_state();
  s->DO_SUMFILE = false;
  StringConsole console;
  write_sum_record(*s, files_, 0, kNow, console);
  EXPECT_FALSE(std::filesystem::exists(files_.SUMFILE));
}

TEST_F(SummaryFile, AFileThatCannotBeWrittenStops) {
  auto s = make_fit_state();
  set_summaries(*s);
  s->DO_SUMFILE = true;
  StringConsole console;
  // The directory "missing" is never created, so the open fails and the console line carries the
  // system's message for that error.
  const std::string missing = (dir_ / "missing" / "dorek.sum").string();
  files_.SUMFILE = missing;
  EXPECT_THROW(write_sum_record(*s, files_, 0, kNow, console), OutputFailure);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + missing + "\": No such file or directory.\n");
  // A full disk part way through the line: the file keeps the lines it had.
  files_.SUMFILE = (dir_ / "dorek.sum").string();
  write_sum_record(*s, files_, 0, kNow, console);
  const auto before = read_lines();
  testing::FailingFileCalls full("dorek.sum", testing::FailingFileCalls::Step::kWrite, 100);
  console.clear();
  EXPECT_THROW(write_sum_record(*s, files_, 0, kNow, console, full), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + files_.SUMFILE +
                                  "\": No space left on device.\n");
  // The failed append must leave the file as it was read before: the earlier header and line, with
  // no partial line.
  EXPECT_EQ(read_lines(), before);
}

// A summary file whose last line lost its line end (a full disk cut it,
// or it was edited by hand): the run's line starts on a line of its own
// under it, and a note names that line; both records stay apart.
TEST_F(SummaryFile, ALastLineWithoutItsEndKeepsTheRunsLineApart) {
  auto s = make_fit_state();
  set_summaries(*s);
  s->DO_SUMFILE = true;
  const std::string earlier = sum_record_line(*s, files_, 1, kNow);
  // The earlier line is an aborted one, and it is left without its line end, which is the state
  // the note describes.
  const std::string before = sum_header() + earlier;  // no line end after the earlier line
  testing::write_file(files_.SUMFILE, before);
  StringConsole console;
  write_sum_record(*s, files_, 0, kNow, console);
  // The append puts a line end before its own line, so the two records stay on separate lines.
  EXPECT_EQ(testing::read_file(files_.SUMFILE),
            before + "\n" + sum_record_line(*s, files_, 0, kNow) + "\n");
  // The note counts the header as the file's first line, so it names the earlier run line as the
  // second.
  EXPECT_EQ(console.output(), "NOTE:  Line 2 of \"" + files_.SUMFILE +
                                  "\" had no line end (it was cut short, or edited by hand): the "
                                  "run's line starts on a line of its own after it. Check that "
                                  "line: it may be incomplete.\n");
  const auto lines = read_lines();
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_EQ(fields(line).size(), 32u) << line;
}

// R reads the file as a table: one column per header name, NA where the
// aborted run has no value.
TEST_F(SummaryFile, ReadsAsATableInR) {
  DOREK_REQUIRE_RSCRIPT();
  auto s = make_fit_state();
  set_summaries(*s);
  s->DO_SUMFILE = true;
  StringConsole console;
  write_sum_record(*s, files_, 0, kNow, console);
  // The second run is generalized, so its g columns hold GEN_SUMMARY. The third is aborted and has
  // NA in every result.
  s->MODELSHAPE = ModelShape::kGeneralized;
  s->MODELTYPE = ModelType::kGenfit;
  write_sum_record(*s, files_, 0, kNow, console);
  write_sum_record(*s, files_, 1, kNow, console);
  const std::string script = (dir_ / "check.R").string();
  // The script checks the column count and names, values from each of the three rows, and that
  // read.table reads NA as missing.
  std::ofstream(script)
      << "d <- read.table('" << files_.SUMFILE << "', header = TRUE, stringsAsFactors = FALSE)\n"
      << "stopifnot(ncol(d) == 32, nrow(d) == 3)\n"
      << "stopifnot(identical(names(d)[c(9, 10, 11, 31, 32)],\n"
      << "  c('err.2', 'pwr.2', 'b1r.2', 'fprob', 'nstep.g')))\n"
      << "stopifnot(d$pwr.2[1] == 2, d$err.g[1] == 100, d$nstep.g[1] == -1)\n"
      << "stopifnot(d$pwr.g[2] == 1.5, d$err.g[2] == 40, d$fprob[2] == 0.25)\n"
      << "stopifnot(d$modeltype[3] == 'ABORTED', is.na(d$pwr.2[3]), is.na(d$nstep.g[3]))\n"
      << "stopifnot(d$err.2[3] == 100, d$inpfile[1] == 'test.d7inp')\n";
  // Rscript exits non-zero when a stopifnot fails or the table cannot be read, so a zero status
  // means every check held.
  EXPECT_EQ(std::system(("Rscript --vanilla '" + script + "' >/dev/null 2>&1").c_str()), 0);
}

}  // namespace
}  // namespace dorek
