// The .d7inp reader in memory: the fields each input line fills, the clamps
// and defaults, the decoding of the verbosity, missing values and the
// settings dump. The exact console texts of the fatal messages are checked
// end to end in dorek7_cases_test.cc.
#include "fitting/control/input_reader.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fitting/control/command_line.h"
#include "fitting/control/model_form.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

using Lines = std::vector<std::pair<std::string, std::string>>;

// A valid input (lines 1 to 21) by key, in file order, which the cases
// change line by line. Its data differ from the end-to-end cases'
// template: the reader tests need no fit that ends normally.
const Lines kTemplate = {
    {"VERSION", "DOREK-V7"},
    {"TITLE", "'Test stock'"},
    {"RUN", "FIT 0"},
    {"MODEL", "LOGISTIC YLD SSE"},
    {"SIZES", "5 1"},
    {"SEARCH", "0 0"},
    {"EPS", "1e-8 3e-8 1e-4"},
    {"RESTARTS", "5.0 5"},
    {"SEED", "1234"},
    {"B1K", "B1K 0.8 1 0.2 1.2 penalty 0"},
    {"MSY", "MSY 20 1 5 100"},
    {"FMSY", "Fmsy 0.16 1 0.01 1.5"},
    {"Q", "q 0.25 1 1.0 0.01 1.0"},
    {"POS", ""},
    {"DATA", "DATA"},
    {"SERIES", "'Index'\nCC\n1990 60 15\n1991 55 20\n1992 50 25\n1993 45 25\n1994 40 20"},
};

// Builds a file from the template in key order; a key's value is replaced by the last change given
// for it. A value may span several lines, and an empty value drops its line, so the template's
// "POS" entry writes nothing unless a case sets it.
std::string make_input(const Lines& changes) {
  std::string text;
  for (const auto& [key, value] : kTemplate) {
    std::string v = value;
    for (const auto& [k, changed] : changes)
      if (k == key) v = changed;
    if (!v.empty()) text += v + "\n";
  }
  return text;
}

// The outcome of one read: the fit state, the file names, the console text, and the ProgramStop
// status when the reader stopped.
struct Result {
  std::unique_ptr<FitState> fit = std::make_unique<FitState>();
  RunFileNames files;
  std::string console;
  int status = -1;  // -1: the reader returned
};

// INFILE and FILEBASE are set as a run sets them before the read; RDATFILE is derived from
// FILEBASE (".rdat", or ".rdatb" for "BOT"). A ProgramStop is caught so that a stopped read still
// yields its console text and status.
Result read_text(const std::string& text) {
  Result r;
  r.files.INFILE = "/runs/case.d7inp";
  r.files.FILEBASE = "/runs/case";
  StringConsole console;
  std::istringstream in(text);
  try {
    read_input_file(in, *r.fit, r.files, console);
  } catch (const ProgramStop& stop) {
    r.status = stop.status();
  }
  r.console = console.output();
  return r;
}

// One template file with the given lines changed, read from memory.
Result read_with(const Lines& changes) { return read_text(make_input(changes)); }

TEST(LineReader, SkipsBlankAndCommentLinesAndCountsThem) {
  std::istringstream in("\n   # comment\n\t\n  first  line\r\n#\nsecond # not a comment\n");
  StringConsole console;
  int iline = 0;
  std::string line;
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, "first  line");
  EXPECT_EQ(iline, 4);
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, "second # not a comment");
  EXPECT_EQ(iline, 6);
  EXPECT_THROW(read_noncomment_line(in, iline, line, console), ProgramStop);
  EXPECT_EQ(console.output(), "FATAL input read error in DOREK input file, line 7\n");
}

// The line is 123 characters: 2 blanks, 118 "a", then "bcd". The cut to 120 keeps the blanks and
// the "a"s and drops "bcd"; only then are the blanks removed, leaving 118 characters, not 120.
TEST(LineReader, CutsAtColumn120BeforeRemovingLeadingBlanks) {
  std::string text = "  " + std::string(118, 'a') + "bcd\n";
  std::istringstream in(text);
  StringConsole console;
  int iline = 1;
  std::string line;
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, std::string(118, 'a'));
}

// The whole line, where it is asked for, is the line as the file holds it:
// the same characters, but not cut at column 120.
TEST(LineReader, GivesTheWholeLineWhereAskedFor) {
  // The title line is "  \t", a quoted title of 132 characters, then a tab and CR. The cut line
  // keeps 117 title characters. The whole line drops the CR and the leading blanks, and its
  // trailing tab becomes the final blank.
  const std::string title = "'" + std::string(130, 'a') + "'";
  std::istringstream in("# a comment\n  \t" + title + "\t\r\nshort\n");
  StringConsole console;
  int iline = 0;
  std::string line, whole;
  read_noncomment_line(in, iline, line, console, {}, {}, &whole);
  EXPECT_EQ(iline, 2);
  EXPECT_EQ(line, title.substr(0, 117));  // 120 columns, 3 of them blanks
  EXPECT_EQ(whole, title + " ");
  read_noncomment_line(in, iline, line, console, {}, {}, &whole);
  EXPECT_EQ(line, "short");
  EXPECT_EQ(whole, "short");
}

TEST(LineReader, LongLinesTakeNoMemoryAndEndlessOnesAreRefused) {
  // A line of 4096 characters is read (its first 120 kept); its CR is
  // dropped only where it ends the line.
  std::istringstream in(std::string(4096, 'a') + "\n" + std::string(120, 'b') + "\r\n" +
                        std::string(4097, 'c'));
  StringConsole console;
  int iline = 0;
  std::string line;
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, std::string(120, 'a'));
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, std::string(120, 'b'));
  EXPECT_THROW(read_noncomment_line(in, iline, line, console), ProgramStop);
  EXPECT_EQ(console.output(),
            "FATAL input read error in DOREK input file, line 3\n"
            "       The line is longer than 4096 characters: this is no DOREK input file.\n");
}

// A tab before "#" still makes a comment line, and tabs between words read as single blanks.
TEST(LineReader, TabsAreBlanks) {
  std::istringstream in("\t#x\n\tq\t1\n");
  StringConsole console;
  int iline = 0;
  std::string line;
  read_noncomment_line(in, iline, line, console);
  EXPECT_EQ(line, "q 1");
  EXPECT_EQ(iline, 2);
}

// The template runs 21 lines: 14 of settings, parameters and "DATA", then the series title, its
// type and 5 yearly lines, so ILINE ends at the last line read. NPARM 4 is B1K, MSY, Fmsy and the
// single q, all estimated here.
TEST(Reader, TemplateFillsEveryField) {
  Result r = read_with({});
  ASSERT_EQ(r.status, -1) << r.console;
  const FitState& f = *r.fit;
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(f.ILINE, 21);
  EXPECT_EQ(f.TITLE, "Test stock");
  EXPECT_EQ(f.RUNTYPE, RunType::kFit);
  EXPECT_EQ(f.MODELTYPE, ModelType::kLogistic);
  EXPECT_EQ(f.MODELSHAPE, ModelShape::kLogistic);
  EXPECT_EQ(f.CONDTYPE, CondType::kYield);
  EXPECT_EQ(f.OBJFNTYPE, ObjFnType::kSSE);
  EXPECT_EQ(f.MODCONTYPE, ModConType::kLogYld);
  EXPECT_EQ(f.NYR, 5);
  EXPECT_EQ(f.NQ, 1);
  EXPECT_EQ(f.NPARM, 4);
  EXPECT_EQ(f.NBOOT, 0);
  EXPECT_EQ(f.IPCTL, 50);
  EXPECT_EQ(f.EPS1, 1e-8);
  EXPECT_EQ(f.EPS2, 3e-8);
  EXPECT_EQ(f.EPS3, 1e-4);
  EXPECT_EQ(f.MAXF, 5.0);
  EXPECT_EQ(f.NRNEED0, 5);
  EXPECT_EQ(f.NSTEP, 48);  // not read for the logistic model
  EXPECT_EQ(f.USRSEED, 1234);
  EXPECT_EQ(f.B1KGUES, 0.8);
  EXPECT_EQ(f.B1KMIN, 0.2);
  EXPECT_EQ(f.B1KMAX, 1.2);
  EXPECT_EQ(f.B1WT, 0.0);
  EXPECT_EQ(f.MSYGUES, 20.0);
  EXPECT_EQ(f.MSYMIN, 5.0);
  EXPECT_EQ(f.MSYMAX, 100.0);
  EXPECT_EQ(f.FMSYGUES, 0.16);
  EXPECT_EQ(f.FMSYMIN, 0.01);
  EXPECT_EQ(f.FMSYMAX, 1.5);
  EXPECT_EQ(f.QGUES(1), 0.25);
  EXPECT_EQ(f.QMIN(1), 0.01);
  EXPECT_EQ(f.QMAX(1), 1.0);
  EXPECT_EQ(f.EMPH(1), 1.0);
  for (int k = 1; k <= 4; ++k) EXPECT_EQ(f.EFLAG(k), 1) << k;
  for (int k = 5; k <= kMaxParms; ++k) EXPECT_EQ(f.EFLAG(k), 0) << k;
  EXPECT_EQ(f.NPARME, 4);
  EXPECT_EQ(f.QTITLE(1), "Index");
  EXPECT_EQ(f.QTYPE(1), SeriesType::kCC);
  EXPECT_EQ(f.NCESERIES, 1);
  // CC: effort = catch / CPUE.
  const double cpue[] = {60, 55, 50, 45, 40}, catches[] = {15, 20, 25, 25, 20};
  for (int j = 1; j <= 5; ++j) {
    EXPECT_EQ(f.YEAR(j), 1989 + j);
    EXPECT_EQ(f.CPUE(1, j), cpue[j - 1]);
    EXPECT_EQ(f.OBS(1, j), catches[j - 1]);
    EXPECT_EQ(f.EFFORT(1, j), catches[j - 1] / cpue[j - 1]);
    EXPECT_EQ(f.CV(1, j), 1.0);  // not read for "SSE"
  }
  // The year after the last gets the last year plus one, 1995, although no line gives it.
  EXPECT_EQ(f.YEAR(6), 1995);
  EXPECT_EQ(f.OBS(0, 1), 0.0);  // the yearly total is not the reader's
  EXPECT_EQ(r.files.RDATFILE, "/runs/case.rdat");
  EXPECT_FALSE(f.DEBUGFLAG1);
  EXPECT_FALSE(f.DEBUGFLAG2);
}

// The magnitude's digits decode as follows: units give the level, a nonzero tens digit turns on
// both table files, and a nonzero hundreds digit turns on the R file. For example, 112 gives level
// 2, tables on and R on. The question before overwriting is asked only for a value above 0.
TEST(Reader, VerbosityDecoding) {
  struct Case {
    const char* line;
    int user, level;
    bool r, table, prompt;
  } cases[] = {
      {"FIT 0", 0, 0, false, false, false},  // 0 clears the overwrite question
      {"FIT", 0, 0, false, false, false},    // a missing value is 0
      {"FIT 1", 1, 1, false, false, true},
      {"FIT -1", -1, 1, false, false, false},  // negative: its magnitude, no question
      {"FIT 9", 9, 9, false, false, true},
      {"FIT 10", 10, 0, false, true, true},
      {"FIT 13", 13, 3, false, true, true},
      {"FIT 100", 100, 0, true, false, true},
      {"FIT 105", 105, 5, true, false, true},
      {"FIT 112", 112, 2, true, true, true},
      {"FIT -112", -112, 2, true, true, false},
      {"FIT 999", 999, 9, true, true, true},
      {"FIT 2147483647", 2147483647, 7, true, true, true},  // 47 after the R digit
      {"FIT -2147483647", -2147483647, 7, true, true, false},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"RUN", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    const FitState& f = *r.fit;
    EXPECT_EQ(f.VERBOSE_USER, c.user) << c.line;
    EXPECT_EQ(f.VERBOSE, c.level) << c.line;
    EXPECT_EQ(f.DO_RFILE, c.r) << c.line;
    EXPECT_EQ(f.DO_SFILE, c.table) << c.line;
    EXPECT_EQ(f.DO_SUMFILE, c.table) << c.line;
    EXPECT_EQ(f.PROMPTFLAG, c.prompt) << c.line;
  }
}

// Trials are held to 3 to 3000, so 5000 becomes 3000 and 2 or -7 become 3. A percentile is kept
// only if it is a whole number from 30 to 95; otherwise it falls back to 50. A "BOT" run also
// writes its R data to ".rdatb".
TEST(Reader, BootstrapTrialsAndPercentile) {
  struct Case {
    const char* line;
    int nboot, ipctl;
  } cases[] = {
      {"BOT 0 5000 10", 3000, 50},                      // too many trials; percentile out of range
      {"BOT 0 3000 30", 3000, 30},                      // both ends of the ranges are kept
      {"BOT 0 3 95", 3, 95},       {"BOT 0 2", 3, 50},  // too few trials; no percentile
      {"BOT 0 -7 96", 3, 50},      {"BOT 0 500 80", 500, 80},
      {"BOT 0 500 x", 500, 50},    // unreadable percentile
      {"BOT 0 500 0.9", 500, 50},  // not whole (with a warning)
      {"BOT 0 500 90%", 500, 50},  {"BOT 0 500 29", 500, 50},
      {"BOT 112 500 80", 500, 80},  // the verbosity is read past, not again
  };
  for (const Case& c : cases) {
    Result r = read_with({{"RUN", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->RUNTYPE, RunType::kBot);
    EXPECT_EQ(r.fit->NBOOT, c.nboot) << c.line;
    EXPECT_EQ(r.fit->IPCTL, c.ipctl) << c.line;
    EXPECT_EQ(r.files.RDATFILE, "/runs/case.rdatb");
  }
  // Verbosity 112 still decodes to level 2 when trial and percentile values follow it.
  EXPECT_EQ(read_with({{"RUN", "BOT 112 500 80"}}).fit->VERBOSE, 2);
}

// Each tolerance outside its range falls back to its default (1e-8, 3e-8, 1e-4), judged one by
// one. An EPS2 not above EPS1 is then set to 3 EPS1, so "1e-3 1e-3" gives 3e-3. The last case
// shows commas as separators and Fortran "d" exponents being read.
TEST(Reader, Tolerances) {
  struct Case {
    const char* line;
    double eps1, eps2, eps3;
  } cases[] = {
      {"0 0 0", 1e-8, 3e-8, 1e-4},
      {"1e-6 1e-7 1e-4", 1e-6, 3 * 1e-6, 1e-4},  // EPS2 raised to 3 EPS1
      {"0.002 0.003 0.01", 0.002, 0.003, 0.01},  // upper limits are inclusive
      {"1e-12 0.001 1e-4", 1e-8, 0.001, 1e-4},   // lower limits are exclusive
      {"1e-3 1e-3 5e-7", 1e-3, 3 * 1e-3, 1e-4},  // EPS2 equal to EPS1
      {"0.0021 1 0.011", 1e-8, 3e-8, 1e-4},
      {"1e-8 1e-12 6e-7", 1e-8, 3e-8, 6e-7},  // a reset EPS2 is not compared again
      {"2e-8, 3.0E-8 1.5d-4", 2e-8, 3e-8, 1.5e-4},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"EPS", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->EPS1, c.eps1) << c.line;
    EXPECT_EQ(r.fit->EPS2, c.eps2) << c.line;
    EXPECT_EQ(r.fit->EPS3, c.eps3) << c.line;
  }
}

// NRNEED0 is raised to at least 5, so 3 and -4 both give 5. Integration steps are read only for
// models other than the logistic, and are held to 2 to 100 there: 200 gives 100, while 1 and -3
// give 2.
TEST(Reader, RestartsAndIntegrationSteps) {
  struct Case {
    const char* model;
    const char* line;
    double maxf;
    int nrneed0, nstep;
  } cases[] = {
      {"LOGISTIC YLD SSE", "2.0 3", 2.0, 5, 48},
      {"LOGISTIC YLD SSE", "2.0 3 200", 2.0, 5, 48},  // no steps for the logistic model
      {"FOX YLD SSE", "2.0 8 200", 2.0, 8, 100},
      {"FOX YLD SSE", "2.0 8 1", 2.0, 8, 2},
      {"FOX YLD SSE", "2.0 8 2", 2.0, 8, 2},
      {"FOX YLD SSE", "2.0 8 100", 2.0, 8, 100},
      {"FOX YLD SSE", "0.5 -4 -3", 0.5, 5, 2},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"MODEL", c.model}, {"RESTARTS", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->MAXF, c.maxf) << c.line;
    EXPECT_EQ(r.fit->NRNEED0, c.nrneed0) << c.line;
    EXPECT_EQ(r.fit->NSTEP, c.nstep) << c.line;
  }
  // "GENFIT" with three series: NPARM 7 raises NRNEED0 to 7.
  Result r = read_with({{"MODEL", "GENFIT YLD SSE"},
                        {"SIZES", "5 3"},
                        {"RESTARTS", "2.0 3 200"},
                        {"Q", "q 0.25 1 1 0.01 1\nq 1 1 1 0.1 10\nq 1 1 1 0.1 10"},
                        {"POS", "pos 50 1 20 80 8"},
                        {"SERIES",
                         "'A'\nCC\n1990 6 1\n1991 6 1\n1992 6 1\n1993 6 1\n1994 6 1\n"
                         "'B'\nI0\n1990 2\n1991 2\n1992 2\n1993 2\n1994 2\n"
                         "'C'\nI2\n1990 2\n1991 2\n1992 2\n1993 2\n1994 2"}});
  ASSERT_EQ(r.status, -1) << r.console;
  EXPECT_EQ(r.fit->NPARM, 7);
  EXPECT_EQ(r.fit->NRNEED0, 7);
  EXPECT_EQ(r.fit->NSTEP, 100);
  EXPECT_EQ(r.fit->NPARME, 7);
}

// A seed of 0 takes the default 9360214, and a negative seed takes its magnitude.
TEST(Reader, Seed) {
  struct Case {
    const char* line;
    int seed;
  } cases[] = {
      {"0", 9360214}, {"-5", 5}, {"7", 7}, {"2147483647", 2147483647}, {"-2147483647", 2147483647},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"SEED", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->USRSEED, c.seed) << c.line;
  }
  // Values beyond a 4-byte integer are read errors, never wrapped.
  for (const char* line : {"2147483648", "-2147483648", "99999999999999999999"})
    EXPECT_EQ(read_with({{"SEED", line}}).status, 1) << line;
}

// Without searches (ISEARCH below 1) the run has no trials: NSEARCH is 0
// from the reading on, and only the count as read is kept for the
// report's control block and the settings dump. A "FIT" run reads no
// bootstrap count, whatever its line holds.
TEST(Reader, SearchAndBootstrapCountsInEffect) {
  // NSEARCH_INPUT keeps the count as read in each case, even where NSEARCH is 0 because ISEARCH is
  // 0, -1, or the count itself is 0.
  struct Case {
    const char* search;
    int nsearch, as_read;
  } cases[] = {
      {"0 5000", 0, 5000},
      {"-1 300", 0, 300},
      {"1 5000", 5000, 5000},
      {"2 0", 0, 0},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"SEARCH", c.search}});
    ASSERT_EQ(r.status, -1) << c.search << r.console;
    EXPECT_EQ(r.fit->NSEARCH, c.nsearch) << c.search;
    EXPECT_EQ(r.fit->NSEARCH_INPUT, c.as_read) << c.search;
  }
  // On a "FIT" line the trial count and percentile after the verbosity are not read, so NBOOT and
  // IPCTL keep their start values.
  const Result fit = read_with({{"RUN", "FIT 1 500 80"}});
  ASSERT_EQ(fit.status, -1) << fit.console;
  EXPECT_EQ(fit.fit->NBOOT, 0);
  EXPECT_EQ(fit.fit->IPCTL, 50);
  // The dump shows ISEARCH 0 next to the count of 5000 as read, and the read ends with status 0.
  const Result dump = read_with({{"VERSION", "DOREK-V7 DEBUG2"}, {"SEARCH", "0 5000"}});
  EXPECT_EQ(dump.status, 0);
  EXPECT_NE(dump.console.find("ISEARCH = 0\nNSEARCH = 5000\n"), std::string::npos) << dump.console;
}

// Model words are read without regard to case. "FOX" fixes the position at 37 for both ends and
// the factor at 8, with no "POS" line given. Under "MLE" the fourth value of each yearly line is
// stored as its CV.
TEST(Reader, ModelLine) {
  Result fox = read_with({{"MODEL", "fox eft mle"},
                          {"RESTARTS", "5 5 48"},
                          {"SERIES",
                           "'I'\nCC\n1990 6 1 .1\n1991 6 1 .2\n1992 6 1 .3\n"
                           "1993 6 1 .4\n1994 6 1 .5"}});
  ASSERT_EQ(fox.status, -1) << fox.console;
  EXPECT_EQ(fox.fit->MODELTYPE, ModelType::kFox);
  EXPECT_EQ(fox.fit->MODELSHAPE, ModelShape::kFox);
  EXPECT_EQ(fox.fit->MODCONTYPE, ModConType::kFoxEft);
  EXPECT_EQ(fox.fit->OBJFNTYPE, ObjFnType::kMLE);
  EXPECT_EQ(fox.fit->POSMIN, 37);
  EXPECT_EQ(fox.fit->POSMAX, 37);
  EXPECT_EQ(fox.fit->MINMAXFACTOR, 8.0);
  EXPECT_EQ(shape_exponent(fox.fit->MODELSHAPE), 1.001);  // the exponent of its fits
  EXPECT_EQ(fox.fit->NPARM, 4);
  EXPECT_EQ(fox.fit->CV(1, 3), 0.3);  // CVs are read for "MLE"

  // The series type "xx" stops the read with status 1, but the settings read before it stay in the
  // fit state. "GENFIT" with two series has NPARM 6.
  Result gen = read_with({{"MODEL", "GENFIT EFT LAV"},
                          {"SIZES", "30 2"},
                          {"RESTARTS", "5 6 48"},
                          {"Q", "q 0.25 1 1 0.01 1\nq 1 0 1"},
                          {"POS", "pos 50 1 20 80 8"},
                          {"DATA", "DATA\n'x'\nxx"}});
  EXPECT_EQ(gen.status, 1);  // stops at the series type, after the settings
  EXPECT_EQ(gen.fit->MODCONTYPE, ModConType::kGenEft);
  EXPECT_EQ(gen.fit->NPARM, 6);
  EXPECT_EQ(gen.fit->MODELSHAPE, ModelShape::kGeneralized);

  // "GENGRID" reads a "POS" line as minimum, maximum, step and factor, and its NPARM of 4 counts
  // no exponent.
  Result grid =
      read_with({{"MODEL", "Gengrid Yld Sse"}, {"RESTARTS", "5 5 48"}, {"POS", "pos 20 80 5 10"}});
  ASSERT_EQ(grid.status, -1) << grid.console;
  EXPECT_EQ(grid.fit->MODCONTYPE, ModConType::kGenYld);
  EXPECT_EQ(grid.fit->NPARM, 4);
}

// A flag of 0 stops the line: both bounds become the guess and the weight stays 0. Other flags
// read bounds and the word "penalty" in any case. NPARME counts MSY, Fmsy and q, always estimated
// here, plus the stored B1K flag.
TEST(Reader, B1kPenaltyWeight) {
  struct Case {
    const char* line;
    double min, max, weight;
    int flag;
  } cases[] = {
      {"B1K 0.5 0", 0.5, 0.5, 0, 0},
      {"B1K 0.5 0 0.1 1.0 penalty 9", 0.5, 0.5, 0, 0},  // flag 0: nothing more read
      {"B1K 0.5 1 0.1 1.0 PENALTY 2.5", 0.1, 1.0, 2.5, 1},
      {"B1K 0.5 1 0.1 1.0 penalty -3", 0.1, 1.0, 0, 1},  // a negative weight is 0
      {"B1K 0.5 5 0.1 1.0 penalty 1", 0.1, 1.0, 1, 1},   // flags of 2 or more are 1
      {"B1K 0.5 -1 0.1 1.0 penalty 1", 0.1, 1.0, 1, 0},  // negative flags read bounds, end 0
  };
  for (const Case& c : cases) {
    Result r = read_with({{"B1K", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->B1KGUES, 0.5);
    EXPECT_EQ(r.fit->B1KMIN, c.min) << c.line;
    EXPECT_EQ(r.fit->B1KMAX, c.max) << c.line;
    EXPECT_EQ(r.fit->B1WT, c.weight) << c.line;
    EXPECT_EQ(r.fit->EFLAG(1), c.flag) << c.line;
    EXPECT_EQ(r.fit->NPARME, 3 + c.flag) << c.line;
  }
}

// A fixed q reads only guess, flag and emphasis, and both bounds take the guess. Commas separate
// values as blanks do.
TEST(Reader, QLines) {
  Result fixed = read_with({{"Q", "q 1e-4 0 2.0"}});
  ASSERT_EQ(fixed.status, -1) << fixed.console;
  EXPECT_EQ(fixed.fit->QGUES(1), 1e-4);
  EXPECT_EQ(fixed.fit->QMIN(1), 1e-4);
  EXPECT_EQ(fixed.fit->QMAX(1), 1e-4);
  EXPECT_EQ(fixed.fit->EMPH(1), 2.0);
  EXPECT_EQ(fixed.fit->EFLAG(4), 0);
  EXPECT_EQ(fixed.fit->NPARME, 3);
  Result estimated = read_with({{"Q", "q,1e-4,1,2.0,1e-6,1e-2"}});
  ASSERT_EQ(estimated.status, -1) << estimated.console;
  EXPECT_EQ(estimated.fit->QMIN(1), 1e-6);
  EXPECT_EQ(estimated.fit->QMAX(1), 1e-2);
  EXPECT_EQ(estimated.fit->EMPH(1), 2.0);
  EXPECT_EQ(estimated.fit->EFLAG(4), 1);
}

// The word "prior" and the distribution names are read without regard to case. Each distribution
// stores its own count of values: normal, lognormal and uniform 2, triangular 3 (the trailing 99
// is not stored), beta 4. The fourth parameter, the exponent, is estimated under "GENFIT", giving
// NPARME 5.
TEST(Reader, Priors) {
  Result r = read_with({{"VERSION", "DOREK-V7"},
                        {"MODEL", "GENFIT YLD MAP"},
                        {"RESTARTS", "5 5 48"},
                        {"B1K", "B1K 0.5 1 0.1 1.0 prior normal 0.5 0.2"},
                        {"MSY", "MSY 20 1 5 100 Prior LogNormal 20 0.5"},
                        {"FMSY", "Fmsy 0.16 1 0.01 1.5 PRIOR TRIANGULAR 0.01 0.2 1.5 99"},
                        {"Q", "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1"},
                        {"POS", "pos 50 1 20 80 8 prior beta 2 3 0.2 0.8"},
                        {"SERIES",
                         "'I'\nCC\n1990 6 1 .1\n1991 6 1 .2\n1992 6 1 .3\n"
                         "1993 6 1 .4\n1994 6 1 .5"}});
  ASSERT_EQ(r.status, -1) << r.console;
  const FitState& f = *r.fit;
  EXPECT_EQ(r.console, "");  // priors are shown in debug mode only
  EXPECT_EQ(f.B1WT, 0.0);
  struct Expect {
    const PriorSpec& prior;
    PriorDist dist;
    int n;
    double p[4];
  } expects[] = {
      {f.PRIOR_B1K, PriorDist::kNormal, 2, {0.5, 0.2, 0, 0}},
      {f.PRIOR_MSY, PriorDist::kLognormal, 2, {20, 0.5, 0, 0}},
      {f.PRIOR_FMSY, PriorDist::kTriangular, 3, {0.01, 0.2, 1.5, 0}},
      {f.PRIOR_Q(1), PriorDist::kUniform, 2, {0.01, 1, 0, 0}},
      {f.PRIOR_POS, PriorDist::kBeta, 4, {2, 3, 0.2, 0.8}},
  };
  for (const Expect& e : expects) {
    EXPECT_EQ(e.prior.dist, e.dist);
    EXPECT_EQ(e.prior.nparms, e.n);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(e.prior.parms[k], e.p[k]) << k;
  }
  EXPECT_EQ(f.PRIOR_Q(2).nparms, 0);
  EXPECT_EQ(f.EFLAG(5), 1);  // the exponent's flag, NQ + 4
  EXPECT_EQ(f.NPARME, 5);
}

// Which priors define a density: each distribution at the edges of its
// parameters. The messages are checked end to end (dorek7_cases_test.cc);
// here the rule itself, also for values the reader cannot produce (a value
// that is not finite).
TEST(Reader, PriorFaults) {
  // The infinity and NaN values cannot come from the reader; the rows feed them to prior_fault
  // directly.
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    PriorDist dist;
    int n;
    double p[4];
    const char* fault;  // "" when the prior defines a density
  } rows[] = {
      {PriorDist::kNormal, 2, {0.3, 0.5, 0, 0}, ""},
      // A negative mean with a positive CV: SD |CV mean|, a density.
      {PriorDist::kNormal, 2, {-0.3, 0.5, 0, 0}, ""},
      {PriorDist::kNormal,
       2,
       {0.3, 0, 0, 0},
       "its CV, the second value, is 0; it must be above 0."},
      {PriorDist::kNormal,
       2,
       {0.3, -0.5, 0, 0},
       "its CV, the second value, is -0.5; it must be above 0."},
      {PriorDist::kNormal,
       2,
       {0, 0.5, 0, 0},
       "its mean, the first value, is 0, and so is its standard deviation, CV times mean."},
      // (1e-200 x 0.5)^2 underflows to 0.
      {PriorDist::kNormal,
       2,
       {1e-200, 0.5, 0, 0},
       "its standard deviation, CV times mean, is 5e-201: its square is no finite number above "
       "0."},
      // Values after the distribution's own are not looked at.
      {PriorDist::kNormal, 2, {0.3, 0.5, nan, inf}, ""},
      {PriorDist::kNormal, 2, {inf, 0.5, 0, 0}, "its first value is not a finite number."},
      {PriorDist::kLognormal, 2, {800, 1, 0, 0}, ""},
      {PriorDist::kLognormal,
       2,
       {800, -1, 0, 0},
       "its standard deviation of ln x, the second value, is -1; it must be above 0."},
      {PriorDist::kLognormal,
       2,
       {-5, 1, 0, 0},
       "its mode, the first value, is -5; it must be above 0."},
      {PriorDist::kLognormal,
       2,
       {800, 1e200, 0, 0},
       "its standard deviation of ln x is 1e+200: its square is no finite number above 0."},
      {PriorDist::kLognormal, 2, {800, nan, 0, 0}, "its second value is not a finite number."},
      {PriorDist::kUniform, 2, {0.2, 1.2, 0, 0}, ""},
      {PriorDist::kUniform,
       2,
       {0.2, 0.2, 0, 0},
       "its lower end, the first value (0.2), is not below its upper end, the second value (0.2)."},
      {PriorDist::kUniform, 2, {-inf, 1, 0, 0}, "its first value is not a finite number."},
      // A mode at an end is a right triangle.
      {PriorDist::kTriangular, 3, {0.01, 0.01, 1.5, 0}, ""},
      {PriorDist::kTriangular, 3, {0.01, 1.5, 1.5, 0}, ""},
      {PriorDist::kTriangular,
       3,
       {0.01, 0.005, 1.5, 0},
       "its mode, the second value (0.005), lies outside its ends 0.01 and 1.5."},
      {PriorDist::kTriangular,
       3,
       {1.5, 0.2, 0.01, 0},
       "its lower end, the first value (1.5), is not below its upper end, the third value "
       "(0.01)."},
      {PriorDist::kTriangular,
       3,
       {-1e308, 0, 1e308, 0},
       "its ends -1e+308 and 1e+308 are too far apart: their difference is no finite number."},
      // Shapes below 1 make a U-shaped density, still one.
      {PriorDist::kBeta, 4, {0.5, 0.5, 100, 5000}, ""},
      {PriorDist::kBeta,
       4,
       {0, 2, 100, 5000},
       "its shape a, the first value, is 0; both shapes must be above 0."},
      {PriorDist::kBeta,
       4,
       {2, -2, 100, 5000},
       "its shape b, the second value, is -2; both shapes must be above 0."},
      {PriorDist::kBeta,
       4,
       {2, 2, 5000, 100},
       "its lower end, the third value (5000), is not below its upper end, the fourth value "
       "(100)."},
      {PriorDist::kBeta, 4, {2, 2, 100, inf}, "its fourth value is not a finite number."},
  };
  // Only dist, nparms and the four values are set, so each row tests prior_fault alone, with no
  // input line involved.
  for (const Row& row : rows) {
    PriorSpec prior;
    prior.dist = row.dist;
    prior.nparms = row.n;
    for (int k = 0; k < 4; ++k) prior.parms[k] = row.p[k];
    EXPECT_EQ(prior_fault(prior), row.fault)
        << keyword(row.dist) << row.p[0] << " " << row.p[1] << " " << row.p[2] << " " << row.p[3];
  }
}

// The second line stops after its flag, so the bounds and factor of the first line stay. PHIGUES,
// PHIMIN and PHIMAX are the positions over 100: 40, 20 and 80 give 0.4, 0.2 and 0.8. The power
// bounds are checked only for their order.
TEST(Reader, PositionLines) {
  // A later "POS" line overwrites what it reads; its flag is not stored.
  Result two = read_with(
      {{"MODEL", "GENFIT YLD SSE"}, {"RESTARTS", "5 5 48"}, {"POS", "POS 50 1 20 80 8\npos 40 0"}});
  ASSERT_EQ(two.status, -1) << two.console;
  EXPECT_EQ(two.fit->POSGUES, 40);
  EXPECT_EQ(two.fit->POSMIN, 20);
  EXPECT_EQ(two.fit->POSMAX, 80);
  EXPECT_EQ(two.fit->MINMAXFACTOR, 8.0);
  EXPECT_EQ(two.fit->EFLAG(5), 1);
  EXPECT_EQ(two.fit->EFLAG(6), 0);
  EXPECT_EQ(two.fit->PHIGUES, 0.4);
  EXPECT_EQ(two.fit->PHIMIN, 0.2);
  EXPECT_EQ(two.fit->PHIMAX, 0.8);
  EXPECT_GT(two.fit->PWRMAX, two.fit->PWRMIN);

  // Under "GENGRID" the values read are minimum, maximum, step and factor, and the exponent's flag
  // stays 0.
  Result grid =
      read_with({{"MODEL", "GENGRID YLD SSE"}, {"RESTARTS", "5 5 48"}, {"POS", "pos 20 80 5 10"}});
  ASSERT_EQ(grid.status, -1) << grid.console;
  EXPECT_EQ(grid.fit->POSMIN, 20);
  EXPECT_EQ(grid.fit->POSMAX, 80);
  EXPECT_EQ(grid.fit->POSSTEP, 5);
  EXPECT_EQ(grid.fit->MINMAXFACTOR, 10.0);
  EXPECT_EQ(grid.fit->PHIGUES, 0.0);  // "GENGRID" leaves the guess alone
  EXPECT_EQ(grid.fit->EFLAG(5), 0);

  // The logistic model skips "POS" lines whatever they hold.
  Result logistic = read_with({{"POS", "pos anything at all\nPos 1 2 3"}});
  ASSERT_EQ(logistic.status, -1) << logistic.console;
  EXPECT_EQ(logistic.fit->POSMIN, 0);
}

// Only the word after the version is looked at, in any case and quoted or not. "DEBUG" or "DEBUG1"
// sets the first flag and "DEBUG3" sets neither, so "debug2" after "debug1" is never read.
TEST(Reader, VersionLineDebugWords) {
  struct Case {
    const char* line;
    bool debug1, debug2;
  } cases[] = {
      {"DOREK-V7", false, false},
      {"dorek-v7 debug", true, false},
      {"DOREK-V7, DEBUG1", true, false},
      {"DOREK-V7 DEBUG3", false, false},
      {"'DOREK-V7' 'debug1' debug2", true, false},
  };
  for (const Case& c : cases) {
    Result r = read_with({{"VERSION", c.line}});
    ASSERT_EQ(r.status, -1) << c.line << r.console;
    EXPECT_EQ(r.fit->DEBUGFLAG1, c.debug1) << c.line;
    EXPECT_EQ(r.fit->DEBUGFLAG2, c.debug2) << c.line;
  }
}

// What one yearly line stores, by series type and conditioning.
TEST(Reader, MissingValues) {
  // CE lines hold effort then catch, CPUE being their ratio; CC lines hold CPUE then catch, effort
  // being catch / CPUE, so 20 / 40 gives 0.5. A negative value marks a missing one and is stored
  // as -1, but a negative CC CPUE keeps its value while its effort becomes -1. Index and biomass
  // lines hold one value, stored as both CPUE and observation.
  struct Case {
    const char* type;
    const char* model;
    const char* line;
    double cpue, effort, obs;
  } cases[] = {
      {"CE", "LOGISTIC YLD SSE", "1990 10 15", 1.5, 10, 15},
      {"CE", "LOGISTIC YLD SSE", "1990 0 0", -1, 0, 0},      // no effort, no catch: no CPUE
      {"CE", "LOGISTIC YLD SSE", "1990 -1 15", -1, -1, 15},  // effort missing under "YLD"
      {"CE", "LOGISTIC YLD SSE", "1990 -7 15", -1, -1, 15},
      {"CE", "LOGISTIC EFT SSE", "1990 10 -1", -1, 10, -1},  // catch missing under "EFT"
      {"CE", "LOGISTIC EFT SSE", "1990 10 -3", -1, 10, -1},
      {"CE", "LOGISTIC YLD SSE", "1990 1e-17 0", -1, 1e-17, 0},  // both count as zero
      {"CC", "LOGISTIC YLD SSE", "1990 40 20", 40, 0.5, 20},
      {"CC", "LOGISTIC YLD SSE", "1990 -1 20", -1, -1, 20},  // CPUE missing under "YLD"
      {"CC", "LOGISTIC YLD SSE", "1990 -5 20", -5, -1, 20},  // the CPUE keeps its value
      {"CC", "LOGISTIC YLD SSE", "1990 40 0", 40, 0, 0},
      {"I1", "LOGISTIC YLD SSE", "1990 3", 3, 1, 3},
      {"I1", "LOGISTIC YLD SSE", "1990 -999", -1, 0, -1},
      {"B0", "LOGISTIC EFT SSE", "1990 -0.5", -1, 0, -1},
  };
  for (const Case& c : cases) {
    std::string catch_series =
        "'C'\nCE\n1990 10 15\n1991 10 15\n1992 10 15\n1993 10 15\n1994 10 15";
    std::string series =
        std::string("'S'\n") + c.type + "\n" + c.line + "\n1991 1 2\n1992 1 2\n1993 1 2\n1994 1 2";
    // Types not starting with "C" are indices or biomass; a CE catch series is put ahead of them
    // as series 1, so the checked series is series 2.
    bool index = std::string(c.type)[0] != 'C';
    Result r = read_with({{"MODEL", c.model},
                          {"SIZES", index ? "5 2" : "5 1"},
                          {"Q", index ? "q 1 1 1 0.1 10\nq 1 1 1 0.1 10" : "q 1 1 1 0.1 10"},
                          {"SERIES", index ? catch_series + "\n" + series : series}});
    ASSERT_EQ(r.status, -1) << c.type << " " << c.line << r.console;
    const int i = index ? 2 : 1;
    EXPECT_EQ(r.fit->CPUE(i, 1), c.cpue) << c.type << " " << c.line;
    EXPECT_EQ(r.fit->EFFORT(i, 1), c.effort) << c.type << " " << c.line;
    EXPECT_EQ(r.fit->OBS(i, 1), c.obs) << c.type << " " << c.line;
  }
}

// Valid files of every objective, conditioning and series type: several
// series, missing values, words after the values, tabs and CRLF line ends.
// None draws a warning or a note: a yearly line whose count differs from
// the others only by a CV that the objective does not read (under SSE and
// LAV a CV column is allowed and ignored, and a line whose value is
// missing may leave it out) is no line to check.
TEST(Reader, ValidSeriesDrawNoWarning) {
  using Series = std::vector<std::pair<const char*, std::string>>;  // type, yearly lines
  // Yearly lines numbered from 1990, one per value, each ending in a newline.
  const auto lines = [](std::initializer_list<const char*> values) {
    std::string text;
    int year = 1990;
    for (const char* v : values) text += std::to_string(year++) + " " + v + "\n";
    return text;
  };
  const struct {
    const char* model;
    Series series;
  } files[] = {
      // The CV on the lines that hold a value only, the missing ones without.
      {"LOGISTIC YLD SSE",
       {{"CE", lines({"10 15 0.2", "11 16 0.2", "12 17 0.2", "-1 18", "13 19 0.2", "0 0",
                      "14 20 0.2", "15 21 0.2 revised", "16 22 0.2", "17 23 0.2"})},
        {"CC", lines({"60 15 0.3", "59 16 0.3", "-1 17", "57 18 0.3", "-1 19", "55 20 0.3",
                      "54 21 0.3", "53 22 0.3 (logbooks)", "52 23 0.3", "51 24 0.3"})},
        {"I0", lines({"2.0 0.3", "-1", "-1", "1.7 0.3", "-1", "-1", "-1 no survey", "1.3 0.3", "-1",
                      "1.1 0.3"})},
        {"I1", lines({"3.0 0.2", "2.9 0.2", "-1", "2.7 0.2", "2.6 0.2", "2.5 0.2", "-1", "2.3 0.2",
                      "2.2 0.2", "2.1 0.2"})},
        {"B2", lines({"300", "290", "-1", "270", "260", "250", "240", "230", "220", "210"})}}},
      {"LOGISTIC EFT LAV",
       {{"CE", lines({"10 15 0.2", "11 16 0.2", "12 -1", "13 18 0.2", "14 19 0.2", "0 0",
                      "15 21 0.2", "16 22 0.2", "17 23 0.2", "18 24 0.2"})},
        {"CC", lines({"60 15", "59 16", "58 17", "57 18", "56 19", "55 20", "54 21", "53 22",
                      "52 23", "51 24"})},
        {"B0", lines({"300 0.1", "-1", "280 0.1", "270 0.1", "-1", "250 0.1", "240 0.1", "230 0.1",
                      "220 0.1", "210 0.1"})},
        {"B1", lines({"300 0.1", "290 0.1", "280 0.1", "270 0.1", "260 0.1", "-1", "-1", "-1", "-1",
                      "-1"})},
        {"I2", lines({"2.0", "1.9", "1.8", "-1", "1.6", "1.5", "1.4", "1.3", "1.2", "1.1"})}}},
      // Under MLE and MAP every yearly line holds its CV.
      {"LOGISTIC YLD MLE",
       {{"CC", lines({"60 15 0.3", "59 16 0.3", "-1 17 0.3", "57 18 0.3", "56 19 0.3 estimated",
                      "55 20 0.3", "54 21 0.3", "53 22 0.3", "52 23 0.3", "51 24 0.3"})},
        {"CE", lines({"10 15 0.2", "-1 16 0.2", "12 17 0.2", "13 18 0.2", "0 0 0.2", "15 20 0.2",
                      "16 21 0.2", "17 22 0.2", "18 23 0.2", "19 24 0.2"})},
        {"I1", lines({"3.0 0.2", "-1 0.2", "2.8 0.2", "2.7 0.2", "2.6 0.2", "2.5 0.2", "2.4 0.2",
                      "2.3 0.2", "2.2 0.2", "2.1 0.2"})},
        {"B1", lines({"300 0.1", "290 0.1", "280 0.1", "-1 0.1", "260 0.1", "250 0.1", "240 0.1",
                      "230 0.1", "220 0.1", "210 0.1"})}}},
      {"LOGISTIC EFT MAP",
       {{"CE", lines({"10 15 0.2", "11 16 0.2", "12 -1 0.2", "13 18 0.2", "14 19 0.2", "15 20 0.2",
                      "16 21 0.2", "17 22 0.2 revised", "18 23 0.2", "19 24 0.2"})},
        {"I0", lines({"2.0 0.3", "1.9 0.3", "-1 0.3", "1.7 0.3", "1.6 0.3", "1.5 0.3", "1.4 0.3",
                      "1.3 0.3", "1.2 0.3", "1.1 0.3"})},
        {"I2", lines({"2.0 0.3", "1.9 0.3", "1.8 0.3", "1.7 0.3", "1.6 0.3", "1.5 0.3", "1.4 0.3",
                      "1.3 0.3", "1.2 0.3", "1.1 0.3"})},
        {"B2", lines({"300 0.1", "290 0.1", "280 0.1", "270 0.1", "260 0.1", "250 0.1", "240 0.1",
                      "230 0.1", "-1 0.1", "210 0.1"})}}},
      // A year without catch whose CPUE is written missing; an index with
      // two equal values and one whose first values repeat; catches above
      // 999 without a separator.
      {"LOGISTIC YLD SSE",
       {{"CC", lines({"60 1500.0", "59 1600", "-1 0", "57 1800.5", "56 1900", "55 2000", "54 2100",
                      "53 2200", "52 2300", "51 2400"})},
        {"I1", lines({"2.5", "-1", "-1", "-1", "-1", "2.5", "-1", "-1", "-1", "-1"})},
        {"I0", lines({"2.0", "2.0", "2.0", "2.0", "2.0", "2.0", "2.0", "2.0", "2.0", "1.9"})}}},
  };
  // Every parameter is fixed (flag 0), including each q, so the fit needs no bounds and the series
  // alone decide whether a warning appears.
  for (const auto& file : files) {
    std::string q, series;
    for (const auto& [type, yearly] : file.series) {
      q += "q 0.25 0 1\n";
      series += std::string("'") + type + " series'\n" + type + "\n" + yearly;
    }
    // make_input adds its own newline after each value, so the last one is dropped here.
    q.pop_back();
    series.pop_back();
    const std::string text = make_input({{"MODEL", file.model},
                                         {"SIZES", "10 " + std::to_string(file.series.size())},
                                         {"B1K", "B1K 0.8 0"},
                                         {"MSY", "MSY 20 0"},
                                         {"FMSY", "Fmsy 0.2 0"},
                                         {"Q", q},
                                         {"SERIES", series}});
    // The same file in four spellings: "tabs" turns every blank into a tab, and "tabs and CRLF"
    // puts a tab after each blank and ends each line with CRLF.
    const struct {
      const char* form;
      std::string text;
    } forms[] = {
        {"blanks", text},
        {"tabs", testing::replace_all(text, " ", "\t")},
        {"CRLF", testing::replace_all(text, "\n", "\r\n")},
        {"tabs and CRLF",
         testing::replace_all(testing::replace_all(text, " ", " \t"), "\n", "\r\n")},
    };
    for (const auto& form : forms) {
      SCOPED_TRACE(std::string(file.model) + ", " + form.form);
      const Result r = read_text(form.text);
      EXPECT_EQ(r.status, -1);
      EXPECT_EQ(r.console, "");
    }
  }
}

// The lowercase "b1" is read as type B1. For a biomass series the q guess becomes 1 and its flag
// 0, while bounds and emphasis stay as given. The flags are 1 1 1 1 0 1, giving NPARME 5, and the
// CE count stays 1 because only series 1 is CC.
TEST(Reader, BiomassSeriesHaveQFixedAtOne) {
  Result r = read_with({{"SIZES", "5 3"},
                        {"Q", "q 1 1 1 0.1 10\nq 0.5 1 2 0.1 10\nq 0.5 1 3 0.1 10"},
                        {"SERIES",
                         "'A'\nCC\n1990 6 1\n1991 6 1\n1992 6 1\n1993 6 1\n1994 6 1\n"
                         "'B'\nb1\n1990 2\n1991 2\n1992 2\n1993 2\n1994 2\n"
                         "'C'\nI2\n1990 2\n1991 2\n1992 2\n1993 2\n1994 2"}});
  ASSERT_EQ(r.status, -1) << r.console;
  const FitState& f = *r.fit;
  EXPECT_EQ(f.QTYPE(2), SeriesType::kB1);
  EXPECT_EQ(f.QGUES(2), 1.0);
  EXPECT_EQ(f.EFLAG(5), 0);
  EXPECT_EQ(f.QMIN(2), 0.1);  // the bounds stay as the "q" line gave them
  EXPECT_EQ(f.QMAX(2), 10.0);
  EXPECT_EQ(f.EMPH(2), 2.0);
  EXPECT_EQ(f.QGUES(3), 0.5);
  EXPECT_EQ(f.EFLAG(6), 1);
  EXPECT_EQ(f.NPARME, 5);  // flags 1 1 1 1 0 1
  EXPECT_EQ(f.NCESERIES, 1);
}

// An unquoted title is read up to its first blank, so "Longline CPUE" stores "Longline". A quoted
// title of 45 characters is stored cut to 40.
TEST(Reader, SeriesTitles) {
  Result r = read_with({{"SERIES",
                         "Longline CPUE\ncc\n1990 6 1\n1991 6 1\n1992 6 1\n1993 6 1\n"
                         "1994 6 1"}});
  ASSERT_EQ(r.status, -1) << r.console;
  EXPECT_EQ(r.fit->QTITLE(1), "Longline");
  EXPECT_EQ(r.fit->QTYPE(1), SeriesType::kCC);
  Result q = read_with({{"SERIES", "'" + std::string(45, 't') +
                                       "'\nCC\n1990 6 1\n1991 6 1\n1992 6 1\n1993 6 1\n1994 6 1"}});
  ASSERT_EQ(q.status, -1) << q.console;
  EXPECT_EQ(q.fit->QTITLE(1), std::string(40, 't'));
}

// The third value on each line is the CV. Years 1991 and 1992 have a missing CPUE, so the CVs of
// -3 and 0 there draw no refusal.
TEST(Reader, CoefficientsOfVariation) {
  // 1991 and 1992 have no CPUE: their observations are not used, so a CV
  // of 0 or below is kept there (a used one is refused, see the run cases).
  const std::string kSeries =
      "'I'\nCC\n1990 6 1 0.1\n1991 -1 1 -3\n1992 -1 1 0\n1993 6 1 7\n1994 6 1 0.5";
  // Ignored for "SSE" and "LAV"; stored as read for "MLE" and "MAP".
  for (const char* model : {"LOGISTIC YLD SSE", "LOGISTIC YLD LAV"}) {
    Result r = read_with({{"MODEL", model}, {"SERIES", kSeries}});
    ASSERT_EQ(r.status, -1) << model << r.console;
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(r.fit->CV(1, j), 1.0) << model;
  }
  // Under "MLE" and "MAP" every CV is stored as read, the -3 and 0 of the missing years included.
  // Entries past the last year and those of series 2, which does not exist, keep their start value
  // of 1.
  const double kCv[] = {0.1, -3, 0, 7, 0.5};
  for (const char* model : {"LOGISTIC YLD MLE", "LOGISTIC YLD MAP"}) {
    // All parameters are fixed here, so the CVs are the only part of the data in question.
    Result r = read_with({{"MODEL", model},
                          {"B1K", "B1K 0.8 0"},
                          {"MSY", "MSY 20 0"},
                          {"FMSY", "Fmsy 0.2 0"},
                          {"Q", "q 0.25 0 1"},
                          {"SERIES", kSeries}});
    ASSERT_EQ(r.status, -1) << model << r.console;
    for (int j = 1; j <= 5; ++j) EXPECT_EQ(r.fit->CV(1, j), kCv[j - 1]) << model;
    EXPECT_EQ(r.fit->CV(1, 6), 1.0);
    EXPECT_EQ(r.fit->CV(2, 1), 1.0);
  }
}

// The prior lines of MSY, Fmsy and both q's are echoed in this mode before the dump. The 30 lines
// read end at the last yearly line of series B. Verbosity -10 gives level 0 with the tables on,
// and the seed -77 gives 77. Series B is B2, so q(2) is set to a guess of 1 and its flag is 0;
// with B1K fixed, the flags are 0 1 1 1 0 1, giving NPARME 4.
TEST(Reader, DebugTwoDumpsTheSettingsAndStops) {
  Result r = read_with({{"VERSION", "DOREK-V7 DEBUG2"},
                        {"TITLE", "'Say \"hi\"'"},
                        {"RUN", "BOT -10 700 90"},
                        {"MODEL", "GENFIT EFT MAP"},
                        {"SIZES", "5 2"},
                        {"SEARCH", "2 5000"},
                        {"EPS", "1e-7 4e-7 2e-4"},
                        {"RESTARTS", "2.5 9 24"},
                        {"SEED", "-77"},
                        {"B1K", "B1K 0.9 0"},
                        {"MSY", "MSY 30 1 5 100 prior uniform 5 100"},
                        {"FMSY", "Fmsy 0.2 1 0.01 1.5 prior normal 0.2 0.3"},
                        {"Q",
                         "q 0.25 1 1.5 0.01 1.0 prior uniform 0.01 1\nq 0.5 1 0.5 0.1 2 "
                         "prior lognormal 0.5 1"},
                        {"POS", "pos 45 1 25 75 6 prior beta 2 2 0.25 0.75"},
                        {"SERIES",
                         "'A'\nCE\n1990 6 1 .1\n1991 6 1 .2\n1992 6 1 .3\n1993 6 1 .4\n"
                         "1994 6 1 .5\n'B'\nB2\n1990 2 .3\n1991 2 .3\n1992 2 .3\n"
                         "1993 2 .3\n1994 2 .3"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.console,
            "MSY prior values are: uniform 5 100 0 0\n"
            "Fmsy prior values are: normal 0.2 0.3 0 0\n"
            "q prior values are: uniform 0.01 1 0 0\n"
            "q prior values are: lognormal 0.5 1 0 0\n"
            "&INPUT_DATA\n"
            "ILINE = 30\n"
            "TITLE = \"Say \"\"hi\"\"\"\n"
            "RUNTYPE = \"BOT\"\n"
            "VERBOSE_USER = -10\n"
            "VERBOSE = 0\n"
            "DO_RFILE = F\n"
            "DO_SUMFILE = T\n"
            "DO_SFILE = T\n"
            "NBOOT = 700\n"
            "IPCTL = 90\n"
            "MODELTYPE = \"GENFIT\"\n"
            "CONDTYPE = \"EFT\"\n"
            "OBJFNTYPE = \"MAP\"\n"
            "POSMIN = 25\n"
            "POSMAX = 75\n"
            "POSSTEP = 0\n"
            "POSGUES = 45\n"
            "MINMAXFACTOR = 6\n"
            "MODELSHAPE = \"G\"\n"
            "MODCONTYPE = \"GENEFT\"\n"
            "NPARM = 6\n"
            "NQ = 2\n"
            "NYR = 5\n"
            "ISEARCH = 2\n"
            "NSEARCH = 5000\n"
            "EPS1 = 1e-07\n"
            "EPS2 = 4e-07\n"
            "EPS3 = 2e-04\n"
            "MAXF = 2.5\n"
            "NRNEED0 = 9\n"
            "NSTEP = 24\n"
            "USRSEED = 77\n"
            "B1KGUES = 0.9\n"
            "B1WT = 0\n"
            "MSYGUES = 30\n"
            "MSYMIN = 5\n"
            "MSYMAX = 100\n"
            "FMSYGUES = 0.2\n"
            "FMSYMIN = 0.01\n"
            "FMSYMAX = 1.5\n"
            "QGUES = 0.25 1 0 0 0 0 0 0 0 0 0 0\n"
            "QMIN = 0.01 0.1 0 0 0 0 0 0 0 0 0 0\n"
            "QMAX = 1 2 0 0 0 0 0 0 0 0 0 0\n"
            "EMPH = 1.5 0.5 0 0 0 0 0 0 0 0 0 0\n"
            "EFLAG = 0 1 1 1 0 1 0 0 0 0 0 0 0 0 0 0\n"
            "NPARME = 4\n"
            "/\n"
            "Development stop in readinp_seven.\n");
}

}  // namespace
}  // namespace dorek
