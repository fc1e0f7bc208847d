/*
 * Tests the Kelvo R-file writer in two ways. The text tests run the write routines over a string
 * stream with a fixed clock and compare the output byte for byte. The KelvoR tests write real
 * files through OutputFile, then run Rscript to dget() each file and check the object with
 * stopifnot, once in a C locale and once in a UTF-8 locale. Writer and body() give every text test
 * a fresh KelvoState, and body() returns only what the calls wrote after the header. Fatal stops
 * reach the tests as ProgramStop exceptions, and the console message is compared exactly.
 */
#include "shared_output/kelvo.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "base/text.h"
#include "testing/outside_programs.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// Values the writer prints as Inf, -Inf and NaN instead of in the real layout; the tests use them
// to check that special case.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fixed time makes the date item reproducible; the expected text "Monday, 05 Feb 2024 at
// 09:03:07" depends on every field set here.
LocalDateTime fixed_time() {
  LocalDateTime d;
  d.year = 2024;
  d.month = 2;
  d.day = 5;  // a Monday
  d.hour = 9;
  d.minute = 3;
  d.second = 7;
  return d;
}

// A writer over a string, with a fixed clock.
struct Writer {
  // The R text builds up in memory, and text() can read it at any point, even before wrt_r_close.
  std::ostringstream out;
  // Captures the messages of fatal stops and notes, so tests can compare them exactly or check
  // that there were none.
  StringConsole console;
  // st keeps references to out and console, so both must be constructed first; declaring them
  // above st ensures that.
  KelvoState st{out, console};
  // Replaces local_now, so date items do not depend on when the test runs.
  Writer() { st.clock = fixed_time; }
  std::string text() const { return out.str(); }
};

// The exact opening that wrt_r_open("x.rdat") writes with default settings: three comment lines,
// an empty line and the "structure(list(" line.
const std::string kHeader =
    "### This file written with Kelvo version 1.24.\n"
    "### Read this file into R or S with x=dget('x.rdat').\n"
    "### " +
    std::string(kKelvoCredit) +
    "\n"
    "\n"
    "structure(list(\n";

// The text written after the header by calls, between wrt_r_open("x.rdat")
// and wrt_r_close (both excluded).
std::string body(const std::function<void(KelvoState&)>& calls,
                 const KelvoSettings& settings = {}) {
  Writer w;
  wrt_r_open(w.st, "x.rdat", settings);
  // Measured after wrt_r_open, so the header is left out. The state is never closed here, so the
  // top-level .Names only appears when calls itself runs wrt_r_close, as
  // LongNamesAreCutInNamesOnly does.
  const size_t start = w.text().size();
  calls(w.st);
  return w.text().substr(start);
}

// ---------------------------------------------------------------- R itself

fs::path test_dir() {
  // Combining the test name with the process id gives each test and each run its own directory, so
  // parallel runs never share files.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("kelvo_" + std::string(info->name()) + "_" + std::to_string(::getpid()));
  // create_directories does nothing when the directory already exists, so calling test_dir() twice
  // in one test returns the same usable path.
  fs::create_directories(dir);
  return dir;
}

// Runs R on the script in the given locale; true when it ends normally.
// R's output is appended to log.
bool run_r(const fs::path& dir, const std::string& script, const std::string& locale,
           std::string& log) {
  const fs::path script_file = dir / "check.R";
  const fs::path out_file = dir / "r_output.txt";
  write_file(script_file, script);
  // LC_ALL sets the locale R parses in. The paths are single-quoted for the shell, and stdout and
  // stderr both go to out_file, so R's error messages reach the log.
  const std::string command = "LC_ALL=" + locale + " '" + *testing::find_program("Rscript") +
                              "' --vanilla '" + script_file.string() + "' > '" +
                              out_file.string() + "' 2>&1";
  // Rscript exits with a nonzero status when a stopifnot fails or dget cannot parse the file, and
  // only status 0 counts as passing.
  const int status = std::system(command.c_str());
  // The output is appended on success too, so when one locale fails the log shows both runs.
  log += "--- R (" + locale + "):\n" + read_file(out_file);
  return status == 0;
}

// dget()s the file as x, then runs checks (R statements, stopifnot ...),
// in a C and in a UTF-8 locale.
void expect_r_reads(const fs::path& file, const std::string& checks) {
  // x holds the dget result for the checks; the final cat only runs when every check before it
  // passed.
  std::string script =
      "x <- dget('" + file.string() + "')\n" + checks + "\ncat('R checks passed\\n')\n";
  bool all_passed = true;
  // The same script must pass in a single-byte and in a UTF-8 locale, because the files hold
  // escaped and non-ASCII bytes.
  for (const char* locale : {"C", "C.UTF-8"}) {
    std::string log;
    const bool passed = run_r(file.parent_path(), script, locale, log);
    // A failure prints R's log and the whole file, so a maintainer can see which line R rejected.
    EXPECT_TRUE(passed) << "R rejected " << file << "\n" << log << "--- file:\n" << read_file(file);
    all_passed = all_passed && passed;
  }
  // A failing test keeps its files for a look.
  if (all_passed) {
    // The error_code overload keeps a failed removal from throwing and turning a passing test into
    // a failure.
    std::error_code ec;
    fs::remove_all(file.parent_path(), ec);
  }
}

// --------------------------------------------------- a small whole file

// Writes a file with an info list, a list of vectors and a data frame, a
// list with an item, a true vector and a matrix, and a data frame with
// row bounds.
void write_small_file(KelvoState& st, std::string_view filename) {
  const std::vector<int> qnum = {1, 2};
  // The trailing blanks of "CPUE  " are dropped when written, so R reads "CPUE".
  const std::vector<std::string> titles = {"CPUE  ", "Survey"};
  const std::vector<double> rsquare = {0.25, -1.0};
  // Column-major: (1,1)=4, (2,1)=2, (1,2)=0, (2,2)=3. The true entry of upper masks (1,2), so R
  // reads the values 4, 2, NA, 3.
  const std::vector<int> counts = {4, 2, 0, 3};  // column-major 2 x 2
  const bool upper[] = {false, false, true, false};
  const std::vector<int> rowids = {1, 2};
  const std::vector<std::string> colnames = {"a", "b"};
  const std::vector<int> years = {1990, 1991};
  const std::vector<double> b = {1000.0, 950.5};
  // Masks B[2], so R reads NA although b holds 950.5.
  const bool last_na[] = {false, true};

  // Level 1 is the top-level list. Each begin call below registers its name at the current level
  // and raises the level by one.
  wrt_r_open(st, filename);
  // Registers "info" at level 1 and writes the date item first, so the .Names of info becomes
  // date, program, version.
  wrt_r_begin_info(st, "info");
  wrt_r_item(st, "program", {.cval = "DOREK"});
  // last = true writes the group's .Names and brings the level back to 1.
  wrt_r_item(st, "version", {.cval = "7.05", .last = true});
  wrt_r_begin_list(st, "inputs");
  // A vector nested inside the list "inputs", so its members register at level 3.
  wrt_r_begin_vector(st, "int");
  wrt_r_item(st, "nyr", {.ival = 3});
  wrt_r_item(st, "seed", {.ival = -12, .last = true});
  wrt_r_begin_vector(st, "real");
  wrt_r_item(st, "eps", {.rval = 1.5e-8});
  // missing = true wins over rval, so F.max is written as NA.
  wrt_r_item(st, "F.max", {.rval = 2.0, .missing = true, .last = true});
  // qspecs is not the first object of inputs, so the data frame starts with a comma on a line of
  // its own.
  wrt_r_begin_df(st, "qspecs");
  wrt_r_df_col(st, "qnum", {.idata = qnum});
  // The last column closes the data frame. Without row names or bounds, the row names become
  // c(NA,2), which R reads as "1","2".
  wrt_r_df_col(st, "title", {.cdata = titles, .last = true});
  wrt_r_end_list(st);
  wrt_r_begin_list(st, "diagnostics");
  // A list member that is not a group is written as a bare value ("0,"); its name only appears in
  // the list's .Names.
  wrt_r_item(st, "error.code", {.ival = 0});
  // No element names, so the vector gets .Names = NULL.
  wrt_r_truevector(st, "rsquare", {.rdata = rsquare});
  // rowids become the row names "1","2", and colnames become the column names.
  wrt_r_matrix(st, "index.n",
               {.idata = RMatrixRef<int>{counts, 2, 2},
                .isna = RMatrixRef<bool>{upper, 2, 2},
                .colnames = colnames,
                .rowids = rowids});
  wrt_r_end_list(st);
  wrt_r_begin_df(st, "t.series");
  wrt_r_df_col(st, "year", {.idata = years});
  // rowbounds 1990:1991 span two rows, matching the two values, and become the data frame's row
  // names.
  wrt_r_df_col(st, "B", {.rdata = b, .isna = last_na, .last = true, .rowbounds = {{1990, 1991}}});
  wrt_r_close(st);
}

// The exact layout this writer produces, spacing quirks included: "info= " with a blank, data
// frames preceded by an empty line and a leading comma, and the top-level .Names line starting
// with a blank.
const char* const kSmallFileAfterHeader =
    "\n"
    "info= structure(list\n"
    "(date =\"Monday, 05 Feb 2024 at 09:03:07\"\n"
    ",\"DOREK\",\"7.05\"),\n"
    ".Names=c(\"date\",\"program\",\"version\"))\n"
    ",\n"
    "inputs=structure(list(\n"
    "\n"
    "int=structure(\n"
    "c(3,-12),\n"
    ".Names=c(\"nyr\",\"seed\"))\n"
    ",\n"
    "real=structure(\n"
    "c( 1.5000000E-008,NA),\n"
    ".Names=c(\"eps\",\"F.max\"))\n"
    "\n"
    ",qspecs=structure(list\n"
    "(qnum=c(1,2)\n"
    ",title=c(\"CPUE\",\"Survey\")\n"
    "),\n"
    ".Names = c(\"qnum\",\"title\"),\n"
    "row.names=c(NA,2), class=\"data.frame\")\n"
    ")\n"
    ",.Names = c(\"int\",\"real\",\"qspecs\"))\n"
    ",\n"
    "diagnostics=structure(list(\n"
    "0,\n"
    "rsquare=structure(c(\n"
    " 2.5000000E-001,-1.0000000E+000),\n"
    ".Names = NULL)\n"
    ",\n"
    "index.n=structure(c(\n"
    "4,2,\n"
    "NA,3),\n"
    ".Dim = c(2,2), .Dimnames = list(c(\"1\",\"2\"),\n"
    "c(\"a\",\"b\")))\n"
    ")\n"
    ",.Names = c(\"error.code\",\"rsquare\",\"index.n\"))\n"
    "\n"
    ",t.series=structure(list\n"
    "(year=c(1990,1991)\n"
    ",B=c( 1.0000000E+003,NA)\n"
    "),\n"
    ".Names = c(\"year\",\"B\"),\n"
    "row.names=1990:1991, class=\"data.frame\")\n"
    "),\n"
    "\n"
    " .Names = c(\"info\",\"inputs\",\"diagnostics\",\"t.series\"))\n";

TEST(Kelvo, SmallFileExactText) {
  Writer w;
  write_small_file(w.st, "x.rdat");
  // The expected text is the header followed by the body; an empty console shows that no note or
  // error was written.
  EXPECT_EQ(w.text(), kHeader + kSmallFileAfterHeader);
  EXPECT_EQ(w.console.output(), "");
}

// Writes the same calls as SmallFileExactText to a real file and has R check that each value reads
// back.
TEST(KelvoR, SmallFileReadsBack) {
  DOREK_REQUIRE_RSCRIPT();
  const fs::path file = test_dir() / "small.rdat";
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    st.clock = fixed_time;
    // The full path is passed as the file name, so the header's dget line names the real file.
    write_small_file(st, file.string());
    // commit runs after wrt_r_close and puts the file in place; the block then ends before R reads
    // the file.
    out.commit();
  }
  // eps is compared within a tolerance because only seven decimals are written. F.max has to be
  // NA, and qspecs gets the row names "1","2" from c(NA,2).
  expect_r_reads(file, R"(
stopifnot(identical(names(x), c("info", "inputs", "diagnostics", "t.series")))
stopifnot(identical(x$info, list(date = "Monday, 05 Feb 2024 at 09:03:07",
                                 program = "DOREK", version = "7.05")))
stopifnot(identical(x$inputs$int, c(nyr = 3, seed = -12)))
stopifnot(identical(names(x$inputs$real), c("eps", "F.max")))
stopifnot(abs(x$inputs$real[["eps"]] - 1.5e-8) < 1e-22, is.na(x$inputs$real[["F.max"]]))
q <- x$inputs$qspecs
stopifnot(is.data.frame(q), identical(dim(q), c(2L, 2L)), identical(names(q), c("qnum", "title")))
stopifnot(identical(q$qnum, c(1, 2)), identical(q$title, c("CPUE", "Survey")))
stopifnot(identical(rownames(q), c("1", "2")))
d <- x$diagnostics
stopifnot(identical(names(d), c("error.code", "rsquare", "index.n")))
stopifnot(d$error.code == 0, identical(d$rsquare, c(0.25, -1)), is.null(names(d$rsquare)))
stopifnot(identical(dim(d$index.n), c(2L, 2L)))
stopifnot(identical(dimnames(d$index.n), list(c("1", "2"), c("a", "b"))))
stopifnot(identical(as.vector(d$index.n), c(4, 2, NA, 3)))
t <- x$t.series
stopifnot(is.data.frame(t), nrow(t) == 2, identical(rownames(t), c("1990", "1991")))
stopifnot(identical(t$year, c(1990, 1991)), t$B[1] == 1000, is.na(t$B[2]))
)");
}

// ------------------------------------------------------- text of parts

TEST(Kelvo, OpenShowsBackslashesAsSlashesAndEnds) {
  Writer w;
  // Backslashes turn into slashes only in the dget comment line; the path is not used anywhere
  // else in the text.
  wrt_r_open(w.st, "C:\\runs\\a.rdat");
  EXPECT_EQ(w.text(),
            "### This file written with Kelvo version 1.24.\n"
            "### Read this file into R or S with x=dget('C:/runs/a.rdat').\n"
            "### " +
                std::string(kKelvoCredit) + "\n\nstructure(list(\n");
  // Default 7 digits gives W = 7 + 8 = 15, hence es15.7e3.
  EXPECT_EQ(w.st.REAL_FMT, "(es15.7e3,2a)");
  wrt_r_truevector(w.st, "v", {.idata = std::vector<int>{7}});
  wrt_r_close(w.st);
  // The object is closed, then the top-level list, with a blank before the top-level .Names.
  EXPECT_TRUE(w.text().ends_with(".Names = NULL)\n),\n\n .Names = c(\"v\"))\n"));
  // After wrt_r_close the state is marked closed and the name registry is released, so the next
  // call stops unless wrt_r_open runs again.
  EXPECT_FALSE(w.st.is_open);
  EXPECT_TRUE(w.st.NAMES.empty());
}

TEST(Kelvo, RealLayoutFollowsDigits) {
  const std::vector<double> v = {1.23456, -0.000123456789, 0.0, kInf, -kInf, kNaN};
  auto calls = [&](KelvoState& st) { wrt_r_truevector(st, "v", {.rdata = v}); };
  // Positive values get a blank in the sign position. -0.000123456789 rounds to -1.2345679E-004,
  // and e3 gives the exponent three digits.
  EXPECT_EQ(body(calls),
            "\nv=structure(c(\n"
            " 1.2345600E+000,-1.2345679E-004, 0.0000000E+000,Inf,-Inf,NaN),\n"
            ".Names = NULL)\n");
  Writer w;
  wrt_r_open(w.st, "x.rdat", {.digits = 4});
  // digits 4 gives W = 4 + 8 = 12, so each value takes 12 characters, such as " 1.2346E+000".
  EXPECT_EQ(w.st.REAL_FMT, "(es12.4e3,2a)");
  // 1.23456 rounds to 1.2346 at four decimals; the non-finite values do not depend on digits.
  EXPECT_EQ(body(calls, {.digits = 4}),
            "\nv=structure(c(\n"
            " 1.2346E+000,-1.2346E-004, 0.0000E+000,Inf,-Inf,NaN),\n"
            ".Names = NULL)\n");
}

TEST(Kelvo, ItemValues) {
  auto calls = [](KelvoState& st) {
    wrt_r_begin_vector(st, "v");
    wrt_r_item(st, "none", {});                              // no value: NA
    wrt_r_item(st, "masked", {.ival = 5, .missing = true});  // NA whatever the value
    wrt_r_item(st, "both", {.rval = 2.5, .ival = 9});        // the real wins
    // Leading blanks are kept and trailing blanks dropped, so "  lead  " is written as "  lead".
    wrt_r_item(st, "text", {.cval = "  lead  "});            // leading blanks kept
    // Quotes and backslashes are escaped with a backslash, so the R string holds exactly the
    // original characters.
    wrt_r_item(st, "quote", {.cval = "a \"b\" c:\\d", .last = true});
  };
  // The values share one c(...) while the names go to .Names; the mix of NA, real and text values
  // shows that each item keeps its own form.
  EXPECT_EQ(body(calls),
            "\nv=structure(\n"
            "c(NA,NA, 2.5000000E+000,\"  lead\",\"a \\\"b\\\" c:\\\\d\"),\n"
            ".Names=c(\"none\",\"masked\",\"both\",\"text\",\"quote\"))\n");
}

TEST(Kelvo, InfoWithoutDateHasNoLeadingComma) {
  auto calls = [](KelvoState& st) {
    wrt_r_begin_info(st, "info", false);
    wrt_r_item(st, "a", {.ival = 1});
    wrt_r_item(st, "b", {.ival = 2, .last = true});
  };
  // Without the date item, the first member starts the list right after "(" with no comma.
  EXPECT_EQ(body(calls), "\ninfo= structure(list\n(1,2),\n.Names=c(\"a\",\"b\"))\n");
}

TEST(Kelvo, OneElementAndOneName) {
  const std::vector<std::string> names = {"only"};
  auto calls = [&](KelvoState& st) {
    wrt_r_truevector(st, "v", {.rdata = std::vector<double>{1.0}, .el_names = names});
    wrt_r_matrix(st, "m",
                 {.rdata = RMatrixRef<double>{std::vector<double>{2.0}, 1, 1},
                  .rownames = names,
                  .colids = std::vector<int>{1999}});
  };
  // A single name is still written on its own line after ".Names = c(", and the integer column id
  // 1999 becomes the string "1999".
  EXPECT_EQ(body(calls),
            "\nv=structure(c(\n"
            " 1.0000000E+000),\n"
            ".Names = c(\n"
            "\"only\"))\n"
            ",\n"
            "m=structure(c(\n"
            " 2.0000000E+000),\n"
            ".Dim = c(1,1), .Dimnames = list(c(\"only\"),\n"
            "c(\"1999\")))\n");
}

TEST(Kelvo, QuotedListBreaksAfterTheTenthNameOfThePass) {
  struct Case {
    int n;
    const char* names_text;
  } cases[] = {
      // Ten names in the pass and the last one: one line.
      {11, "\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\"11\"))\n"},
      // Eleven in the pass: the line ends after the tenth.
      {12, "\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\n\"11\",\"12\"))\n"},
      // Twenty-one in the pass: ends after the tenth and the twentieth.
      {22,
       "\"1\",\"2\",\"3\",\"4\",\"5\",\"6\",\"7\",\"8\",\"9\",\"10\",\n"
       "\"11\",\"12\",\"13\",\"14\",\"15\",\"16\",\"17\",\"18\",\"19\",\"20\",\n"
       "\"21\",\"22\"))\n"},
  };
  for (const Case& c : cases) {
    // ids 1..n produce the names "1".."n"; the data are zeros because only the names part is
    // checked.
    std::vector<int> ids(static_cast<size_t>(c.n));
    std::vector<int> data(static_cast<size_t>(c.n), 0);
    for (int k = 0; k < c.n; ++k) ids[static_cast<size_t>(k)] = k + 1;
    std::string text =
        body([&](KelvoState& st) { wrt_r_truevector(st, "v", {.idata = data, .el_ids = ids}); });
    const std::string marker = ".Names = c(\n";
    ASSERT_NE(text.find(marker), std::string::npos);
    // Everything after the marker is compared, so both where the lines break and how the object
    // closes are checked.
    EXPECT_EQ(text.substr(text.find(marker) + marker.size()), c.names_text) << c.n;
  }
}

TEST(Kelvo, DataFrameColumnBreaksBeforeTheTenthValue) {
  struct Case {
    int n;
    const char* column_text;
  } cases[] = {
      {9, "(v=c(1,2,3,4,5,6,7,8,9)\n"},
      {10, "(v=c(1,2,3,4,5,6,7,8,9,\n10)\n"},
      {20, "(v=c(1,2,3,4,5,6,7,8,9,\n10,11,12,13,14,15,16,17,18,19,\n20)\n"},
  };
  for (const Case& c : cases) {
    std::vector<int> data(static_cast<size_t>(c.n));
    for (int k = 0; k < c.n; ++k) data[static_cast<size_t>(k)] = k + 1;
    std::string text = body([&](KelvoState& st) {
      // An item comes first, so the data frame is not the first object and begins with ",df=".
      wrt_r_item(st, "first", {.ival = 0});
      wrt_r_begin_df(st, "df");
      wrt_r_df_col(st, "v", {.idata = data, .last = true});
    });
    // With no row names given, n rows give c(NA,n), a compact form that R reads as row names 1 to
    // n.
    EXPECT_EQ(text, std::string("0\n,df=structure(list\n") + c.column_text +
                        "),\n.Names = c(\"v\"),\nrow.names=c(NA," + std::to_string(c.n) +
                        "), class=\"data.frame\")\n")
        << c.n;
  }
}

TEST(Kelvo, DataFrameCharacterRowNames) {
  const std::vector<double> v = {1.0, 2.0};
  const std::vector<std::string> rows = {"estimate  ", "lcl80", "unused"};
  std::string text = body([&](KelvoState& st) {
    wrt_r_item(st, "first", {.ival = 0});
    wrt_r_begin_df(st, "bootstrap");
    // The trailing blanks of the column name are dropped. Only as many row names as rows are used,
    // so "unused" is never written.
    wrt_r_df_col(st, "MSY  ", {.rdata = v, .last = true, .rownames = rows});
  });
  // Character row names end their line before class=, unlike the c(NA,n) and bounds forms.
  EXPECT_EQ(text,
            "0\n,bootstrap=structure(list\n"
            "(MSY=c( 1.0000000E+000, 2.0000000E+000)\n"
            "),\n.Names = c(\"MSY\"),\n"
            "row.names=c(\"estimate\",\"lcl80\"),\n"
            "class=\"data.frame\")\n");
}

TEST(Kelvo, LongNamesAreCutInNamesOnly) {
  const std::string name40 = "abcdefghijklmnopqrstuvwxyz0123456789ABCD";
  std::string text = body([&](KelvoState& st) {
    // The object itself is written under the full 40-character name.
    wrt_r_begin_list(st, name40);
    wrt_r_item(st, "a", {.ival = 1});
    wrt_r_end_list(st);
    wrt_r_close(st);
  });
  EXPECT_NE(text.find("\n" + name40 + "=structure(list(\n"), std::string::npos);
  // The top-level .Names holds the name cut to kKelvoNameLength (32) characters.
  EXPECT_TRUE(text.ends_with(" .Names = c(\"" + name40.substr(0, 32) + "\"))\n"));
}

TEST(Kelvo, DateText) {
  struct Case {
    LocalDateTime when;
    const char* line;
  } cases[] = {
      {{2024, 2, 5, 9, 3, 7}, "date =\"Monday, 05 Feb 2024 at 09:03:07\"\n"},
      {{1999, 12, 31, 23, 59, 58}, "date =\"Friday, 31 Dec 1999 at 23:59:58\"\n"},
      {{2000, 2, 29, 0, 0, 0}, "date =\"Tuesday, 29 Feb 2000 at 00:00:00\"\n"},
  };
  for (const Case& c : cases) {
    Writer w;
    // The lambda holds c by reference; that works because the clock is only called inside this
    // iteration.
    w.st.clock = [&] { return c.when; };
    wrt_r_open(w.st, "x.rdat");
    wrt_r_begin_info(w.st, "info");
    // wrt_r_begin_info writes the date item right away, so the text can be checked before the
    // group is closed.
    EXPECT_TRUE(w.text().ends_with(std::string("\ninfo= structure(list\n(") + c.line)) << c.line;
  }
}

TEST(Kelvo, DayNameAgreesWithTheCalendar) {
  using namespace std::chrono;
  const char* const kNames[7] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                 "Thursday ", "Friday   ", "Saturday "};
  struct Case {
    int y, m, d;
  } cases[] = {
      {2024, 2, 5},  {2024, 2, 29}, {2000, 3, 1},   {1900, 1, 1},  {1999, 12, 31},
      {2023, 1, 31}, {2023, 2, 28}, {2100, 6, 15},  {1970, 7, 4},  {2023, 2, 29},
      {1583, 10, 1}, {2400, 2, 29}, {2025, 11, 30}, {1960, 4, 30},
  };
  for (const Case& c : cases) {
    // 29 February of a common year is named as 1 March.
    sys_days date = sys_days(year_month_day{year{c.y}, month{static_cast<unsigned>(c.m)},
                                            std::chrono::day{1}}) +
                    days{c.d - 1};
    // A sentinel value; kelvo_day_name overwrites it with the weekday name.
    std::string out = "unchanged";
    kelvo_day_name(c.y, c.m, c.d, out);
    // c_encoding counts from 0 for Sunday, which is the order of kNames.
    EXPECT_EQ(out, kNames[weekday(date).c_encoding()]) << c.y << "-" << c.m << "-" << c.d;
  }
  // February 30, April 31, day 0 and month 13 are outside their months, so the sentinel must stay
  // unchanged.
  for (Case bad : {Case{2024, 2, 30}, Case{2024, 4, 31}, Case{2024, 1, 0}, Case{2024, 13, 1}}) {
    std::string out = "unchanged";
    kelvo_day_name(bad.y, bad.m, bad.d, out);
    EXPECT_EQ(out, "unchanged") << bad.m << "-" << bad.d;
  }
}

TEST(Kelvo, ReplaceChars) {
  std::string s = "a\\b\\c ";
  // Only the given character is replaced; the trailing blank remains.
  kelvo_replace_chars(s, '\\', '/');
  EXPECT_EQ(s, "a/b/c ");
}

TEST(Kelvo, StringLiterals) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"plain", "\"plain\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "\"C:\\\\dir\\\\\""},
      {"a\nb\tc\rd", "\"a\\nb\\tc\\rd\""},
      {std::string("x\x01"
                   "F\x7f",
                   4),
       "\"x\\x01F\\x7f\""},
      {std::string("n\0l", 3), "\"nl\""},                            // R strings hold no NUL
      {"caf\xc3\xa9 \xe2\x82\xac", "\"caf\xc3\xa9 \xe2\x82\xac\""},  // UTF-8 kept
      {"\xe9t\xc3", "\"\\xe9t\\xc3\""},                              // not UTF-8: escaped
      {"\xc0\xaf", "\"\\xc0\\xaf\""},                                // overlong form
      {"\xed\xa0\x80", "\"\\xed\\xa0\\x80\""},                       // surrogate
  };
  // Each case checks one rule: \n, \t and \r become letter escapes, other control bytes become
  // lowercase \xNN, NUL is dropped, valid UTF-8 passes unchanged, and invalid, overlong and
  // surrogate sequences are escaped byte by byte.
  for (const Case& c : cases) EXPECT_EQ(r_string_literal(c.in), c.out) << c.in;
}

TEST(Kelvo, NameTokens) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"t.series", "t.series"}, {"U.01.ob", "U.01.ob"}, {".hidden", ".hidden"}, {"a_b", "a_b"},
      {"a b", "\"a b\""},       {"01", "\"01\""},       {".5x", "\".5x\""},     {"if", "\"if\""},
      {"NA", "\"NA\""},         {"...", "\"...\""},     {"..1", "\"..1\""},     {"_a", "\"_a\""},
      {"a-b", "\"a-b\""},       {"é", "\"é\""},
  };
  // Names stay bare only when they are syntactic. Names with a leading digit, a dot followed by a
  // digit, a leading underscore, a reserved word, a hyphen, a blank or a non-ASCII letter are
  // quoted.
  for (const Case& c : cases) EXPECT_EQ(r_name_token(c.in), c.out) << c.in;
}

TEST(Kelvo, DataFrameAsFirstObjectGetsNoComma) {
  const std::vector<int> v = {1};
  std::string text = body([&](KelvoState& st) {
    // Here the data frame is the first object after the header, so it is written without the
    // leading comma, unlike in the other data frame tests.
    wrt_r_begin_df(st, "df");
    wrt_r_df_col(st, "v", {.idata = v, .last = true});
    // The data frame counts as a member, so the next item takes a comma: ",2".
    wrt_r_item(st, "after", {.ival = 2});
  });
  EXPECT_EQ(text,
            "\ndf=structure(list\n(v=c(1)\n),\n.Names = c(\"v\"),\n"
            "row.names=c(NA,1), class=\"data.frame\")\n,2");
}

TEST(Kelvo, EmptyData) {
  const std::vector<double> none;
  const std::vector<std::string> names = {"a", "b", "c"};
  std::string text = body([&](KelvoState& st) {
    // With no data the vector is written as numeric(0). Only the first n names are used, so with n
    // = 0 the names are NULL although three were given.
    wrt_r_truevector(st, "r", {.rdata = none, .el_names = names});
    // A 0 x 3 matrix gets NULL row names and keeps its three column names.
    wrt_r_matrix(st, "m", {.rdata = RMatrixRef<double>{none, 0, 3}, .colnames = names});
    wrt_r_begin_df(st, "df");
    // An empty column makes zero rows, which gives row.names c(NA,0).
    wrt_r_df_col(st, "v", {.rdata = none, .last = true});
  });
  EXPECT_EQ(text,
            "\nr=structure(c(\nnumeric(0)),\n.Names = NULL)\n"
            ",\nm=structure(c(\nnumeric(0)),\n"
            ".Dim = c(0,3), .Dimnames = list(NULL,\nc(\"a\",\"b\",\"c\")))\n"
            "\n,df=structure(list\n(v=c(numeric(0))\n),\n.Names = c(\"v\"),\n"
            "row.names=c(NA,0), class=\"data.frame\")\n");
}

TEST(Kelvo, LevelRegistry) {
  Writer w;
  wrt_r_open(w.st, "x.rdat");
  wrt_r_begin_list(w.st, "a");
  wrt_r_item(w.st, "a1", {.ival = 1});
  wrt_r_item(w.st, "a2", {.ival = 2});
  // Closing "a" brings the level back to 1, so "b" registers as the second name of the top level.
  wrt_r_end_list(w.st);
  // The next group at level 2 starts with a blank registry.
  wrt_r_begin_vector(w.st, "b");
  EXPECT_EQ(w.st.LEVEL, 2);
  wrt_r_item(w.st, "b1", {.ival = 3});
  EXPECT_EQ(w.st.NNAMES[1], 1);
  // Registered names are blank-padded to 32 characters. The second slot checked below is blank,
  // which shows that the names of "a" were cleared.
  EXPECT_EQ(w.st.NAMES[1][0], fixed_length("b1", 32));
  EXPECT_EQ(w.st.NAMES[1][1], std::string(32, ' '));
  wrt_r_item(w.st, "b2", {.ival = 4, .last = true});
  EXPECT_EQ(w.st.LEVEL, 1);
  // Level 1 now holds "a" and "b".
  EXPECT_EQ(w.st.NNAMES[0], 2);
  EXPECT_TRUE(w.text().ends_with(".Names=c(\"b1\",\"b2\"))\n"));

  // A rise by two levels is noted and the name appended without blanking.
  EXPECT_EQ(w.st.PREV_LEVEL, 2);
  // The level is set directly to create a rise by two, which the routines never produce
  // themselves.
  w.st.LEVEL = 4;
  reg_rnames(w.st, "deep");
  EXPECT_EQ(w.console.output(),
            "Note: Level change unexpected in reg_rnames. Current level=4, and previous "
            "level=2\n");
  EXPECT_EQ(w.st.PREV_LEVEL, 4);
  // The jump only writes a note: the name is still registered at level 4 and PREV_LEVEL follows
  // it.
  EXPECT_EQ(w.st.NNAMES[3], 1);
}

// ------------------------------------------------------------- errors

TEST(Kelvo, ErrorsStopWithTheirMessages) {
  const std::vector<double> three = {1, 2, 3};
  const std::vector<double> two = {1, 2};
  const bool mask2[] = {false, true};
  const std::vector<std::string> one_name = {"a"};
  struct Case {
    const char* what;
    KelvoSettings settings;
    std::function<void(KelvoState&)> calls;
    std::string message;
  } cases[] = {
      {"vector without data",
       {},
       [](KelvoState& st) { wrt_r_truevector(st, "v", {}); },
       " Error: no data supplied to wrt_r_truevector for object name v\n"},
      {"vector mask size",
       {},
       [&](KelvoState& st) { wrt_r_truevector(st, "v", {.rdata = three, .isna = mask2}); },
       " Error: Size of missing-values array does not match size of data array in "
       "wrt_r_truevector for object name v\n"},
      {"matrix without data",
       {},
       [](KelvoState& st) { wrt_r_matrix(st, "m", {}); },
       " Error: no data supplied to wrt_r_matrix for object name m\n"},
      {"matrix mask extents",
       {},
       [&](KelvoState& st) {
         wrt_r_matrix(
             st, "m",
             {.rdata = RMatrixRef<double>{two, 2, 1}, .isna = RMatrixRef<bool>{mask2, 1, 2}});
       },
       " Error: Size of missing-values matrix does not match size of data matrix in "
       "wrt_r_matrix for object name m\n"},
      {"blank column name",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "   ", {.rdata = two});
       },
       "ERROR: Name must be specified in wrt_r_df_col.\n"},
      {"column without data",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c", {});
       },
       " Error: no data supplied to wrt_r_df_col.\n"},
      {"column mask size",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c", {.rdata = three, .isna = mask2});
       },
       " Error: Size of missing-values array does not match size of data array in "
       "wrt_r_df_col.\n Sizes are 2 and 3\n"},
      {"column lengths",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c1", {.rdata = three});
         wrt_r_df_col(st, "c2", {.rdata = two});
       },
       " Error: Column lengths do not match in wrt_r_df_col.\n"
       " Lengths of column 1 is 3 and current length is 2\n"},
      {"too many levels",
       {.max_levels = 2},
       [](KelvoState& st) {
         wrt_r_begin_list(st, "a");
         wrt_r_begin_list(st, "b");
         wrt_r_item(st, "c", {.ival = 1});
       },
       " Error: Too many levels in reg_rnames. Level=3 and max=2\n"},
      {"level zero",
       {},
       [](KelvoState& st) {
         // The level is set directly; reg_rnames treats level 0 as a fatal error.
         st.LEVEL = 0;
         reg_rnames(st, "a");
       },
       "Error: Level can't be zero in reg_rnames.\n"},
      // Guards of our own: each misuse would leave a file that R cannot
      // read, or read past the caller's arrays.
      {"too many names",
       {.max_names = 2},
       [](KelvoState& st) {
         wrt_r_begin_vector(st, "v");
         wrt_r_item(st, "a", {.ival = 1});
         wrt_r_item(st, "b", {.ival = 2});
         wrt_r_item(st, "c", {.ival = 3});
       },
       " Error: Too many names in reg_rnames. Level=2 and max names=2\n"},
      {"empty group",
       {},
       [](KelvoState& st) {
         wrt_r_begin_info(st, "i", false);
         wrt_r_end_list(st);
       },
       " Error: Group closed without members in wrt_r_end_list.\n"},
      {"end of top level",
       {},
       [](KelvoState& st) { wrt_r_end_list(st); },
       " Error: No open group to close in wrt_r_end_list.\n"},
      {"last item at top level",
       {},
       [](KelvoState& st) { wrt_r_item(st, "a", {.ival = 1, .last = true}); },
       " Error: No open group to close in wrt_r_item for object name a\n"},
      {"close with open group",
       {},
       [](KelvoState& st) {
         wrt_r_begin_list(st, "a");
         wrt_r_item(st, "b", {.ival = 1});
         wrt_r_close(st);
       },
       " Error: wrt_r_close called with 1 group(s) still open.\n"},
      {"column outside a data frame",
       {},
       [&](KelvoState& st) { wrt_r_df_col(st, "c", {.rdata = two}); },
       " Error: wrt_r_df_col called outside a data frame for column c\n"},
      {"item inside a data frame",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_item(st, "y", {.ival = 1});
       },
       " Error: wrt_r_item called inside a data frame for object name y\n"},
      {"data frame closed as a list",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c", {.rdata = two});
         wrt_r_end_list(st);
       },
       " Error: A data frame is closed by its last column, not by wrt_r_end_list.\n"},
      {"too few element names",
       {},
       [&](KelvoState& st) { wrt_r_truevector(st, "v", {.rdata = two, .el_names = one_name}); },
       " Error: wrt_r_truevector for object name v: 1 names for 2 elements\n"},
      {"too few row names",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c", {.rdata = two, .last = true, .rownames = one_name});
       },
       " Error: 1 row names for 2 rows in wrt_r_df_col.\n"},
      {"row bounds",
       {},
       [&](KelvoState& st) {
         wrt_r_item(st, "x", {.ival = 1});
         wrt_r_begin_df(st, "df");
         wrt_r_df_col(st, "c", {.rdata = two, .last = true, .rowbounds = {{1990, 1992}}});
       },
       " Error: Row bounds 1990:1992 do not match 2 rows in wrt_r_df_col.\n"},
      {"matrix larger than its data",
       {},
       [&](KelvoState& st) {
         // A 2 x 2 matrix needs 4 elements and the span holds only 2, so writing it would read
         // past the caller's array.
         wrt_r_matrix(st, "m", {.rdata = RMatrixRef<double>{two, 2, 2}});
       },
       " Error: Matrix extents exceed its data in wrt_r_matrix for object name m\n"},
      {"second open",
       {},
       [](KelvoState& st) { wrt_r_open(st, "y.rdat"); },
       " Error: wrt_r_open called while an R file is open.\n"},
  };
  for (const Case& c : cases) {
    Writer w;
    // Each case gets a fresh writer, so the console holds only that case's message.
    wrt_r_open(w.st, "x.rdat", c.settings);
    try {
      c.calls(w.st);
      // Reached only when the calls returned without a fatal stop.
      ADD_FAILURE() << c.what << ": no stop";
    } catch (const ProgramStop& stop) {
      // A fatal stop carries exit status 1.
      EXPECT_EQ(stop.status(), 1) << c.what;
    }
    EXPECT_EQ(w.console.output(), c.message) << c.what;
  }
}

TEST(Kelvo, UseAfterCloseStops) {
  Writer w;
  wrt_r_open(w.st, "x.rdat");
  wrt_r_item(w.st, "a", {.ival = 1});
  wrt_r_close(w.st);
  // wrt_r_close marked the state closed, so any later write stops instead of appending to a
  // finished file.
  EXPECT_THROW(wrt_r_item(w.st, "b", {.ival = 2}), ProgramStop);
  EXPECT_EQ(w.console.output(), " Error: No R file is open in wrt_r_item.\n");
}

TEST(Kelvo, FileThatCannotBeOpenedStops) {
  StringConsole console;
  const std::string name = (test_dir() / "no_such_dir" / "x.rdat").string();
  OutputFile out;
  // OutputFile itself stops when the directory does not exist; the writer is never reached.
  EXPECT_THROW(out.open(name, console), ProgramStop);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + name + "\": No such file or directory.\n");
  // test_dir() returns the same path again because the test name and process id are unchanged.
  fs::remove_all(test_dir());
}

TEST(Kelvo, FailedStreamIsReportedAtClose) {
  Writer w;
  wrt_r_open(w.st, "x.rdat");
  wrt_r_item(w.st, "a", {.ival = 1});
  // Sets the stream as failed behind the writer's back; only wrt_r_close checks the stream and
  // reports the error with the file name.
  w.out.setstate(std::ios::badbit);
  EXPECT_THROW(wrt_r_close(w.st), ProgramStop);
  EXPECT_EQ(w.console.output(), " Error: Writing the R file x.rdat failed.\n");
}

TEST(Kelvo, OpenReplacesAnExistingFile) {
  const fs::path file = test_dir() / "old.rdat";
  write_file(file, std::string(5000, 'x'));
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    wrt_r_open(st, file.string());
    wrt_r_item(st, "a", {.ival = 1});
    wrt_r_close(st);
    out.commit();
  }
  const std::string text = read_file(file);
  EXPECT_TRUE(text.starts_with("### This file written with Kelvo")) << text;
  // Checks that no run of 11 'x' from the 5000-character old file survives behind the shorter new
  // text; the new text itself never contains such a run.
  EXPECT_EQ(text.find('x' + std::string(10, 'x')), std::string::npos);
  fs::remove_all(file.parent_path());
}

// ------------------------------------------------------ R reads it back

// Every byte of the text but NUL, as an R raw vector.
std::string r_raw(std::string_view text) {
  std::string s = "as.raw(c(";
  bool first = true;
  for (char ch : text) {
    // NUL bytes are skipped, matching r_string_literal, which drops them because R strings cannot
    // hold NUL.
    if (ch == '\0') continue;
    if (!first) s += ",";
    first = false;
    // Cast to unsigned char, so high bytes give 128 to 255 instead of negative numbers.
    s += std::to_string(static_cast<unsigned char>(ch));
  }
  return s + "))";
}

TEST(KelvoR, TextsReadBackUnchanged) {
  DOREK_REQUIRE_RSCRIPT();
  const std::string title = "Run \"A\" of C:\\data\\x.d7inp\ttab";
  const char kOdd[] =
      "l1\nl2\x01"
      "F caf\xc3\xa9 \xe9 n\0ul  ";
  // Built with an explicit length so the embedded NUL and the bytes after it are kept; building
  // from a plain C string would stop at the NUL.
  const std::string odd(kOdd, sizeof(kOdd) - 1);
  const std::vector<std::string> texts = {title, odd, "  lead"};
  const std::vector<std::string> names = {"a \"q\"", "b\\c", "if"};
  const fs::path file = test_dir() / "texts.rdat";
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    wrt_r_open(st, file.string());
    // A two-line comment gives two "### " lines, which R skips as comments.
    wrt_r_comment(st, "two\nlines");
    wrt_r_begin_info(st, "info");
    wrt_r_item(st, "title", {.cval = title});
    wrt_r_item(st, "odd", {.cval = odd, .last = true});
    wrt_r_truevector(st, "texts", {.cdata = texts, .el_names = names});
    wrt_r_begin_df(st, "df");
    // The row names contain a quote and a backslash, so they must be written as escaped literals
    // and read back equal to the vector's names.
    wrt_r_df_col(st, "t", {.cdata = texts, .last = true, .rownames = names});
    wrt_r_close(st);
    out.commit();
  }
  // Raw bytes are compared, so neither locale can hide a difference by re-encoding. For the odd
  // text, NUL is dropped and trailing blanks are trimmed, which leaves "nul".
  expect_r_reads(file, "stopifnot(identical(charToRaw(x$info$title), " + r_raw(title) +
                           "))\n"
                           "stopifnot(identical(charToRaw(x$info$odd), " +
                           r_raw("l1\nl2\x01"
                                 "F caf\xc3\xa9 \xe9 nul") +
                           "))\n"
                           "stopifnot(identical(charToRaw(x$texts[[1]]), " +
                           r_raw(title) +
                           "))\n"
                           "stopifnot(identical(charToRaw(x$texts[[3]]), " +
                           r_raw("  lead") +
                           "))\n"
                           "stopifnot(identical(names(x$texts), c('a \"q\"', 'b\\\\c', 'if')))\n"
                           "stopifnot(identical(rownames(x$df), names(x$texts)))\n"
                           "stopifnot(identical(charToRaw(x$df$t[1]), " +
                           r_raw(title) + "))\n");
}

TEST(KelvoR, MissingAndNonFiniteValues) {
  DOREK_REQUIRE_RSCRIPT();
  const std::vector<double> r = {1.0, kInf, -kInf, kNaN, 5.0};
  const bool na5[] = {false, false, false, false, true};
  const std::vector<int> iv = {1, -2147483647, 3, 4, 5};
  const bool na_i[] = {true, false, false, false, false};
  // Column-major 2 x 3: the true entry of m_na masks (2,2), where 4.0 was stored, so R must read
  // NA there and not NaN.
  const std::vector<double> m = {1.0, kNaN, kInf, 4.0, 5.0, 6.0};  // 2 x 3
  const bool m_na[] = {false, false, false, true, false, false};
  const fs::path file = test_dir() / "na.rdat";
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    wrt_r_open(st, file.string());
    // isna masks the last value 5.0, so it reads as NA, while the unmasked NaN stays NaN.
    wrt_r_truevector(st, "r", {.rdata = r, .isna = na5});
    wrt_r_truevector(st, "i", {.idata = iv, .isna = na_i});
    wrt_r_matrix(st, "m",
                 {.rdata = RMatrixRef<double>{m, 2, 3}, .isna = RMatrixRef<bool>{m_na, 2, 3}});
    wrt_r_begin_vector(st, "v");
    wrt_r_item(st, "inf", {.rval = -kInf});
    wrt_r_item(st, "nan", {.rval = kNaN});
    // No value given, so the item is written as NA.
    wrt_r_item(st, "na", {.last = true});
    wrt_r_begin_df(st, "df");
    wrt_r_df_col(st, "r", {.rdata = r, .isna = na5});
    wrt_r_df_col(st, "i", {.idata = iv, .isna = na_i, .last = true});
    wrt_r_close(st);
    out.commit();
  }
  // The checks use !is.nan to tell an NA from a NaN, since is.na is true for both.
  expect_r_reads(file, R"(
stopifnot(identical(x$r[1:3], c(1, Inf, -Inf)), is.nan(x$r[4]), is.na(x$r[5]), !is.nan(x$r[5]))
stopifnot(is.na(x$i[1]), identical(x$i[2:5], c(-2147483647, 3, 4, 5)))
stopifnot(identical(dim(x$m), c(2L, 3L)), is.null(rownames(x$m)), is.null(colnames(x$m)))
stopifnot(x$m[1, 1] == 1, is.nan(x$m[2, 1]), x$m[1, 2] == Inf, is.na(x$m[2, 2]), !is.nan(x$m[2, 2]))
stopifnot(identical(x$m[, 3], c(5, 6)))
stopifnot(x$v[["inf"]] == -Inf, is.nan(x$v[["nan"]]), is.na(x$v[["na"]]), !is.nan(x$v[["na"]]))
stopifnot(identical(names(x$v), c("inf", "nan", "na")))
stopifnot(nrow(x$df) == 5, identical(x$df$r[2:3], c(Inf, -Inf)), is.na(x$df$r[5]))
stopifnot(is.na(x$df$i[1]), x$df$i[5] == 5)
)");
}

TEST(KelvoR, EmptyVectorsAndFrames) {
  DOREK_REQUIRE_RSCRIPT();
  const std::vector<double> r;
  const std::vector<int> i;
  const std::vector<std::string> c;
  const std::vector<std::string> cols = {"a", "b", "c"};
  const fs::path file = test_dir() / "empty.rdat";
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    wrt_r_open(st, file.string());
    wrt_r_truevector(st, "r", {.rdata = r, .el_names = cols});
    wrt_r_truevector(st, "i", {.idata = i});
    wrt_r_truevector(st, "c", {.cdata = c});
    // A 0 x 3 matrix gets its column names but no row names.
    wrt_r_matrix(st, "m", {.idata = RMatrixRef<int>{i, 0, 3}, .colnames = cols});
    // A 2 x 0 matrix uses only the first 2 of the 3 row names.
    wrt_r_matrix(st, "m2", {.rdata = RMatrixRef<double>{r, 2, 0}, .rownames = cols});
    wrt_r_begin_list(st, "frames");
    // Here a data frame is the first object of its list.
    wrt_r_begin_df(st, "none");
    wrt_r_df_col(st, "a", {.rdata = r});
    wrt_r_df_col(st, "b", {.cdata = c, .last = true});
    wrt_r_begin_df(st, "named");
    wrt_r_df_col(st, "a", {.idata = i, .last = true, .rownames = c});
    wrt_r_begin_df(st, "bounds");
    // 1990:1989 spans 1989 - 1990 + 1 = 0 rows, which matches the empty column.
    wrt_r_df_col(st, "a", {.idata = i, .last = true, .rowbounds = {{1990, 1989}}});
    wrt_r_end_list(st);
    wrt_r_close(st);
    out.commit();
  }
  expect_r_reads(file, R"(
stopifnot(identical(x$r, numeric(0)), identical(x$i, numeric(0)) || identical(x$i, integer(0)))
stopifnot(identical(x$c, character(0)))
stopifnot(identical(dim(x$m), c(0L, 3L)), identical(colnames(x$m), c("a", "b", "c")))
stopifnot(identical(dim(x$m2), c(2L, 0L)), identical(rownames(x$m2), c("a", "b")))
f <- x$frames
stopifnot(identical(names(f), c("none", "named", "bounds")))
for (d in f) stopifnot(is.data.frame(d), nrow(d) == 0)
stopifnot(identical(names(f$none), c("a", "b")), is.character(f$none$b))
)");
}

TEST(KelvoR, NamesNestingAndLayouts) {
  DOREK_REQUIRE_RSCRIPT();
  // A 3 x 3 table of which the leading 2 x 2 is written, with integer ids.
  const std::vector<double> table = {11, 21, 31, 12, 22, 32, 13, 23, 33};
  const std::vector<int> years = {2001, 2002};
  const std::vector<int> many(12, 7);
  std::vector<int> ids;
  for (int k = 1; k <= 12; ++k) ids.push_back(k);
  const std::string long_name = "a.name.longer.than.thirty.two.characters";
  const std::vector<double> values = {1.23456789, -9.87654321e-5};
  const fs::path file = test_dir() / "nest.rdat";
  StringConsole console;
  {
    OutputFile out;
    out.open(file.string(), console);
    KelvoState st(out, console);
    // digits 4 applies to every real written to this file.
    wrt_r_open(st, file.string(), {.digits = 4});
    wrt_r_begin_list(st, "l2");
    wrt_r_begin_list(st, "l3");
    wrt_r_begin_list(st, "l4");
    wrt_r_begin_list(st, "l5");
    // l2 to l5 raise the level to 5, and l6 registers there and raises it to 6, the default
    // maximum, so "deep" registers at level 6.
    wrt_r_begin_vector(st, "l6");
    wrt_r_item(st, "deep", {.ival = 6, .last = true});
    // The last item closed l6, so this closes l5; the three wrt_r_end_list calls below close l4,
    // l3 and l2.
    wrt_r_end_list(st);
    wrt_r_item(st, "in4", {.ival = 4});
    wrt_r_end_list(st);
    wrt_r_end_list(st);
    wrt_r_end_list(st);
    // ld 3 reads element (i, j) at table[i + 3j], so the leading 2 x 2 is 11, 21, 12, 22.
    wrt_r_matrix(st, "sub",
                 {.rdata = RMatrixRef<double>{table, 2, 2, 3},
                  .colnames = std::vector<std::string>{"x", "y"},
                  .rowids = years});
    // Twelve element names make the names list break after the tenth name, and R must still read
    // the names as "1".."12".
    wrt_r_truevector(st, "twelve", {.idata = many, .el_ids = ids});
    wrt_r_truevector(st, "digits4", {.rdata = values});
    // "a b" is not a syntactic name, so it is written as a string literal.
    wrt_r_begin_list(st, "a b");
    wrt_r_item(st, "x", {.ival = 1});
    wrt_r_end_list(st);
    // The 40-character name becomes a 32-character element name of the top-level list, while "if"
    // and "01" are written quoted.
    wrt_r_begin_vector(st, long_name);
    wrt_r_item(st, "if", {.ival = 1});
    wrt_r_item(st, "01", {.ival = 2, .last = true});
    // An empty name; R reads it back as "", reached only by position (x[[7]]).
    wrt_r_begin_list(st, "");
    wrt_r_item(st, "y", {.ival = 2});
    wrt_r_end_list(st);
    wrt_r_begin_df(st, "frame");
    // "2x" starts with a digit, so it is quoted both as a column name and in .Names.
    wrt_r_df_col(st, "2x", {.idata = years, .last = true});
    wrt_r_begin_list(st, "df.first");
    // A data frame as the first object of a list, followed by an item that needs a comma.
    wrt_r_begin_df(st, "d");
    wrt_r_df_col(st, "v", {.idata = years, .last = true, .rowbounds = {{2001, 2002}}});
    wrt_r_item(st, "after", {.ival = 3});
    wrt_r_end_list(st);
    wrt_r_close(st);
    out.commit();
  }
  expect_r_reads(file, R"(
stopifnot(identical(x$l2$l3$l4$l5$l6, c(deep = 6)), x$l2$l3$l4$in4 == 4)
stopifnot(identical(names(x$l2$l3$l4), c("l5", "in4")))
stopifnot(identical(x$sub, matrix(c(11, 21, 12, 22), 2, 2,
                                  dimnames = list(c("2001", "2002"), c("x", "y")))))
stopifnot(identical(names(x$twelve), as.character(1:12)), all(x$twelve == 7))
stopifnot(abs(x$digits4 - c(1.2346, -9.8765e-5)) <= c(1e-15, 1e-19))
stopifnot(identical(x[["a b"]], list(x = 1)))
n32 <- "a.name.longer.than.thirty.two.ch"
stopifnot(identical(x[[n32]], c("if" = 1, "01" = 2)))
stopifnot(identical(names(x), c("l2", "sub", "twelve", "digits4", "a b", n32, "", "frame",
                                "df.first")))
stopifnot(identical(x[[7]], list(y = 2)))
stopifnot(identical(names(x$frame), "2x"), identical(x$frame[["2x"]], c(2001, 2002)))
stopifnot(identical(x$df.first$d$v, c(2001, 2002)), identical(rownames(x$df.first$d), c("2001", "2002")))
stopifnot(x$df.first$after == 3)
)");
}

}  // namespace
}  // namespace dorek
