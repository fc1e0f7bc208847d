// End-to-end cases of dorek7's start-up and input reading: each case is a
// small input file (and command line, console input, files present), run
// through the real dorek7 binary in a directory of its own; the console
// text and the exit status must be exactly those given.
//
// Inputs are built from a valid template, one line per setting; a case
// replaces the lines it is about. Line numbers of the template: version 1,
// title 2, run type 3, model 4, sizes 5, search 6, tolerances 7, restarts
// 8, seed 9, B1K 10, MSY 11, Fmsy 12, q 13, "DATA" 14 (later when "POS"
// lines or more "q" lines come before it), then the series.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "testing/fit_input.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

using Lines = std::vector<std::pair<std::string, std::string>>;

// A logistic stock (K 250, r 0.32, q 0.25) with a little noise: the fit
// of the template ends normally (result code 0).
const std::string kSeries =
    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n1993 36.33 25\n1994 36.59 15";

// The template's lines by key, in file order. An empty value leaves the
// line out; a value may hold several lines.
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
    {"SERIES", kSeries},
};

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

// n yearly lines from the first year on, each with the same values.
std::string years(int n, const char* values, int first = 1990) {
  std::string s;
  for (int j = 0; j < n; ++j) s += std::to_string(first + j) + " " + values + "\n";
  s.pop_back();
  return s;
}

// One blank, 28 dashes, two blanks, "DOREK Version" and 7.05 in five
// columns, two blanks, 28 dashes; then an empty line.
const std::string kBanner =
    " " + std::string(28, '-') + "  DOREK Version 7.05  " + std::string(28, '-') + "\n\n";
// The end of a complete run at verbosity level 0, and above 0.
const std::string kEnd0 = "\nElapsed time: {TIME}\n";
std::string end1(const char* report) {
  return kEnd0 + "\nNOTE: DOREK v.7 ended normally.\nOutput file: {DIR}/" + report + "\n";
}
const std::string kFitEnd1 = end1("case.fit");
// The warning of a fit that ended at a bound (result codes 1 to 39, 50,
// 51), at any level, and the end of a complete run with it.
const std::string kAtBound =
    "\nWARNING: At least one parameter estimate is at or near a constraint.\n"
    "         Solution may be trivial--examine output file {DIR}/case.fit carefully.\n";
const std::string kEndAtBound = kEnd0 + kAtBound;
// The note after a fit that explains data series worse than their means,
// at any level: each series as "N (\"TITLE\"): R-squared R", as the
// report shows R.
std::string worse_than_mean(const std::vector<std::string>& series) {
  std::string note = series.size() == 1 ? "\nNOTE: The fit explains a data series worse than its "
                                          "mean (R-squared below 0 in the report):\n"
                                        : "\nNOTE: The fit explains data series worse than their "
                                          "means (R-squared below 0 in the report):\n";
  for (const std::string& s : series) note += "      Data series " + s + ".\n";
  return note +
         "      The fit may have ended away from the optimum: other starting guesses or search "
         "mode 2 show whether a better fit is there.\n";
}
// The end of a complete run whose best Bmsy/K lies at an end of its range
// (result codes 40 and 41), at any level.
const std::string kEndAtRangeEnd =
    kEnd0 +
    "\nWARNING: Minimum SSE found at lowest or highest Bmsy/K in user range.\n"
    "         This is not a true minimum. Examine output file {DIR}/case.fit carefully.\n";
// The console line of the logistic fit that starts every generalized and
// Fox fit, at any level.
const std::string kLogisticStart = "Fitting logistic model to improve starting guesses....\n";
// A bootstrap at level 1 and above starts with the driver's note.
const std::string kBotEnd1 = "Starting initial fit...\n" + end1("case.bot");
const char* const kNotFound =
    "not found in this directory.\n"
    "NOTE:  Give a valid filename on command line, or use drag and drop.\n"
    "       Use \"dorek7 -help\" for more information.\n";
const char* const kHelp =
    "Command line:\n"
    "   dorek7g filename.d7inp   (opens a new graphical console)\n"
    "        or\n"
    "   dorek7 filename.d7inp  (runs in existing console)\n"
    "\n"
    "DOREK has no GUI -- you provide an input file and receive an output file.\n"
    "For further help, consult DOREK Quick Start Guide and DOREK User's Guide.\n"
    "Also, refer to the sample input files distributed with DOREK.\n";
const std::string kLongName = std::string(600, 'x') + ".d7inp";
// The note after an unquoted title of several words ("My stock 1980-2005").
const std::string kTitleNote =
    "NOTE:  Line 2 holds more than the title read (\"My\"); quote a title that holds blanks, "
    "commas or a slash.\n";
// The warning of a line 22 after the template's series.
const std::string kLinesNotRead22 =
    "WARNING: Line 22 and any line after it are not read: line 5 gives 5 years for each data "
    "series.\n";
// A title line longer than 120 characters whose value would end after it.
const std::string kSizes121 = "5" + std::string(119, ' ') + "1";

// The note after a second argument that is an input file.
const std::string kSecondInputNote =
    "NOTE:  dorek7 fits one input file a run; a second argument names the summary file. Run "
    "dorek7 once for each input file.\n";
// The header line of a summary file, as dorek7 writes it, and a line of a
// run under it.
const std::string kSumHeader =
    "day month year time inpfile runtype modeltype objfntype err.2   pwr.2 b1r.2         emsy.2"
    "     Fmsy.2      msy.2        q.2     brel.2     frel.2      ye.2  aic.2     err.g      "
    "pwr.g     b1r.g     emsy.g     Fmsy.g      msy.g        q.g     brel.g     frel.g       ye.g"
    "      aic.g     fprob  nstep.g";
const std::string kSumLine =
    "01 Jan 2024 1200           case.d7inp FIT LOGISTIC SSE    0  2.000E+00  8.000E-01 ...";
// The start of another run's .bio file.
const std::string kOtherBio =
    "Other stock" + std::string(99, ' ') + "\n   3  L\n1990\n1995  1.000E+01\n";
// The refusal of a summary file that is no summary file.
std::string no_summary_file(const std::string& name) {
  return "FATAL: Cannot write output file \"" + name +
         "\": It is no summary file: its first line is not the header \"day month year time "
         "inpfile runtype modeltype objfntype err.2 ...\".\n"
         "NOTE:  The run writes nothing; give a summary file that dorek7 wrote, an empty file or a "
         "new name.\n";
}

struct Case {
  std::string name = {};
  Lines changes = {};                             // template lines replaced
  std::string expected = {};                      // console text after the banner
  int status = 0;                                 // exit status
  std::optional<std::string> raw = std::nullopt;  // the whole input instead of the template
  std::vector<std::string> args = {"case.d7inp"};
  std::string input_name = "case.d7inp";  // written there unless empty
  Lines files = {};                       // further files present before the run
  const char* console_input = nullptr;    // nullptr: no console input at all
  Lines after = {};                       // files and their content after the run
  Lines after_start = {};                 // files and the first line they hold
  std::vector<std::string> dirs = {};     // directories present before the run, still after it
  std::vector<std::string> fifos = {};    // named pipes present before the run
  Lines links = {};                       // symbolic links (name, target) present before the run
  Lines hard_links = {};                  // second names (name, file) present before the run
  int seconds = 600;                         // the run fails when it takes longer
  std::vector<std::string> utf8_files = {};  // files that must hold valid UTF-8 after the run
  // A run that stops (status 1) leaves the folder as it found it, unless
  // its fit ran and the outputs record how it failed.
  bool writes_on_stop = false;
  // When given, the folder holds these entries after the run, and no other.
  std::optional<std::set<std::string>> entries_after = std::nullopt;
};

std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.name; }

// The refusal of a bounds factor between 0 and 3, up to its value.
const std::string kBadFactor =
    " FATAL: Incorrect factor for setting min and max parameters in generalized fit.\n"
    "        Factor must be zero or at least 3.0.  Value in input file =";

// The warning of line 19 of the template's series holding 5 numbers
// where the others hold 4.
const std::string kOddLine19 =
    "WARNING: Line 19, a yearly line of data series 1, holds 5 numbers; most yearly lines of the "
    "series hold 4.\n";

// The note of a line whose value a thousands separator splits.
std::string thousands_note(int line, const char* written, const char* read, const char* bare) {
  return "NOTE:  Line " + std::to_string(line) + " holds \"" + written + "\", read as the two " +
         "values " + read + ": a comma separates values, so a number is written without a " +
         "thousands separator (" + bare + ").\n";
}
// The note after the warning of a biomass series below the catches.
const std::string kBiomassIndexNote =
    "NOTE:  The run goes on with the series as read; a relative index, which the fit scales by its "
    "q, is typed I0, I1 or I2.\n";
// The warning after the end of a fit whose series correlate negatively.
const std::string kNegativeCorrelation =
    "\nWARNING: Negative correlation(s) detected among data series.\n"
    "         See output file {DIR}/case.fit  for more information.\n";
// The note after the message of a yearly line that holds a character
// that looks like a blank, named as it is, in the file's column column.
std::string blank_look_alike(int line, const char* name, int column) {
  return "NOTE:  Line " + std::to_string(line) + " holds " + name + " in column " +
         std::to_string(column) +
         ", which the reader takes as a letter, not as a blank: separate the values with plain "
         "blanks.\n";
}
// The note of a FIT line without its verbosity.
std::string fit_without_verbosity(int line) {
  return "NOTE:  Line " + std::to_string(line) +
         " gives no verbosity after FIT, so the run is at level 0: it writes the .fit report "
         "alone, with no R file, no table and no summary line (FIT 111 writes them all).\n";
}

// The notes of the titles cut: the run title of accented_title(60) as
// line 2 has 121 bytes, 61 characters, counted as the file holds them
// although the reader keeps 119 bytes of them (55 characters in 110
// bytes), and those of utf8_title_changes; the characters are counted as a
// reader sees them.
const std::string kRunTitleCut =
    "NOTE:  The run title on line 2 has 61 characters; it was cut to its first 55.\n";
const std::string kUtf8TitlesCut =
    kRunTitleCut +
    "NOTE:  The title of data series 1 on line 16 has 30 characters; it was cut to its first 20.\n"
    "NOTE:  The title of data series 2 on line 23 has 25 characters; it was cut to its first 20.\n";

const std::vector<Case>& cases() {
  static const std::vector<Case> k = {
      // --- command line ---
      {.name = "HelpSlash", .expected = kHelp, .args = {"/help"}, .input_name = ""},
      {.name = "HelpDash", .expected = kHelp, .args = {"-help"}, .input_name = ""},
      {.name = "HelpDashDash", .expected = kHelp, .args = {"--help"}, .input_name = ""},
      // Help options are case-sensitive: this one is a file name.
      {.name = "HelpInCapitalsIsAName",
       .expected = std::string("FATAL: Input file \"-HELP\" ") + kNotFound,
       .status = 1,
       .args = {"-HELP"},
       .input_name = ""},
      {.name = "NoArgumentNoDefaultFile",
       .expected = std::string("NOTE:  No input file specified -- trying 'dorek.d7inp'.\n"
                               "FATAL: Input file \"dorek.d7inp\" ") +
                   kNotFound,
       .status = 1,
       .args = {},
       .input_name = ""},
      {.name = "NoArgumentReadsDefaultFile",
       .expected = "NOTE:  No input file specified -- trying 'dorek.d7inp'.\n" + kEnd0,
       .args = {},
       .input_name = "dorek.d7inp",
       .after_start = {{"dorek.fit", "Test stock" + std::string(103, ' ') + "Page 1"}}},
      {.name = "MissingFile",
       .expected = std::string("FATAL: Input file \"other.d7inp\" ") + kNotFound,
       .status = 1,
       .args = {"other.d7inp"}},
      // A name given without its extension, where the input is there with
      // it: the note names the input.
      {.name = "NameWithoutItsExtension",
       .expected = std::string("FATAL: Input file \"case\" ") + kNotFound +
                   "NOTE:  The file \"case.d7inp\" is there: give the input file's name with its "
                   "extension (dorek7 case.d7inp).\n",
       .status = 1,
       .args = {"case"}},
      {.name = "NameWithoutItsExtensionInAFolder",
       .expected = std::string("FATAL: Input file \"sub/case\" ") + kNotFound +
                   "NOTE:  The file \"sub/case.d7inp\" is there: give the input file's name with "
                   "its extension (dorek7 sub/case.d7inp).\n",
       .status = 1,
       .args = {"sub\\case"},
       .input_name = "sub/case.d7inp"},
      {.name = "FileOfTheNameWithoutItsExtension",
       .expected = "FATAL: Input file \"{DIR}/case\"\n"
                   "   does not have required file extension \".d7inp\".\n"
                   "NOTE:  The file \"case.d7inp\" is there: give the input file's name with its "
                   "extension (dorek7 case.d7inp).\n",
       .status = 1,
       .args = {"case"},
       .files = {{"case", "notes\n"}}},
      {.name = "ReportNamedForItsInput",
       .expected = "FATAL: Input file \"{DIR}/case.fit\"\n"
                   "   does not have required file extension \".d7inp\".\n"
                   "NOTE:  The file \"case.d7inp\" is there: give the input file's name with its "
                   "extension (dorek7 case.d7inp).\n",
       .status = 1,
       .args = {"case.fit"},
       .files = {{"case.fit", "report\n"}}},
      {.name = "FolderOfTheNameWithoutItsExtension",
       .expected = "FATAL: Input file \"case\"\n"
                   "   is not a regular file (a device, pipe or other special file).\n"
                   "   It is a directory.\n"
                   "NOTE:  The file \"case.d7inp\" is there: give the input file's name with its "
                   "extension (dorek7 case.d7inp).\n",
       .status = 1,
       .args = {"case"},
       .dirs = {"case"}},
      // File names hold at most 512 characters.
      {.name = "NameTooLong",
       .expected = "FATAL: Input file name has 606 characters; at most 512 are allowed.\n"
                   "       Use \"dorek7 -help\" for more information.\n",
       .status = 1,
       .args = {kLongName},
       .input_name = ""},
      {.name = "WrongExtension",
       .expected = "FATAL: Input file \"{DIR}/case.inp\"\n"
                   "   does not have required file extension \".d7inp\".\n",
       .status = 1,
       .args = {"case.inp"},
       .input_name = "case.inp"},
      {.name = "ExtensionOneCharacterLonger",
       .expected = "FATAL: Input file \"{DIR}/case.d7inpx\"\n"
                   "   does not have required file extension \".d7inp\".\n",
       .status = 1,
       .args = {"case.d7inpx"},
       .input_name = "case.d7inpx"},
      {.name = "ExtensionInCapitals",
       .changes = {{"RUN", "FIT 1"}},
       .expected = end1("CASE.fit"),
       .args = {"CASE.D7INP"},
       .input_name = "CASE.D7INP"},
      // Backslashes separate directories; every name is written with "/".
      {.name = "BackslashPath",
       .changes = {{"RUN", "FIT 2"}},
       .expected = "NOTE: Reading input file {DIR}/sub/case.d7inp\nTITLE: Test stock\n\n" +
                   end1("sub/case.fit"),
       .args = {"sub\\case.d7inp"},
       .input_name = "sub/case.d7inp"},
      {.name = "RelativeDirectory",
       .changes = {{"RUN", "FIT 1"}},
       .expected = end1("case.fit"),
       .args = {"sub/../case.d7inp"},
       .files = {{"sub/keep", ""}}},
      {.name = "SummaryNameGetsExtension",
       .expected = "NOTE: Using SUM file: runs.sum\n" + kEnd0,
       .args = {"case.d7inp", "runs"}},
      {.name = "SummaryNameWithExtensionInCapitals",
       .expected = "NOTE: Using SUM file: runs.SUM\n" + kEnd0,
       .args = {"case.d7inp", "runs.SUM"}},
      {.name = "ExistingSummaryFileIsResolved",
       .expected = "NOTE: Using SUM file: {DIR}/runs.sum\n" + kEnd0,
       .args = {"case.d7inp", "runs.sum"},
       .files = {{"runs.sum", "old\n"}}},
      {.name = "ExistingSummaryFileWithoutExtension",
       .expected = "NOTE: Using SUM file: {DIR}/runs.sum\n" + kEnd0,
       .args = {"case.d7inp", "runs"},
       .files = {{"runs", "old\n"}}},
      // --- a second input, and a summary file that is another file ---
      // One input a run: a second argument that is an input file (as
      // "dorek7 *.d7inp" gives) is refused before any work, by its name or
      // by its version line as the reader finds it.
      {.name = "SecondArgumentIsAnInputByName",
       .expected = "FATAL: The second argument \"{DIR}/other.d7inp\" is an input file (its name "
                   "ends in \".d7inp\").\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "other.d7inp"},
       .files = {{"other.d7inp", make_input({})}}},
      {.name = "SecondArgumentIsAnInputNotThere",
       .expected = "FATAL: The second argument \"sub/other.D7INP\" is an input file (its name "
                   "ends in \".d7inp\").\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "sub\\other.D7INP"}},
      {.name = "SecondArgumentIsAnInputByItsVersionLine",
       .expected = "FATAL: The second argument \"{DIR}/runs.sum\" is an input file (its line 3, "
                   "\"dorek-v7  DEBUG\", is the version line of a .d7inp file).\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "runs.sum"},
       .files = {{"runs.sum", "# a copy\n\n\tdorek-v7  DEBUG  \n'Test stock'\n"}}},
      // A link is judged by what it leads to: the run's own input, or
      // another input, named so at the link's end. Through a name used as
      // the summary file as given (".sum") the check of the run's own
      // files names it instead.
      {.name = "SecondArgumentIsALinkToTheRunsInput",
       .expected =
           "FATAL: The second argument \"{DIR}/lnk\" is an input file (it leads to the run's "
           "input file \"{DIR}/case.d7inp\").\n" +
           kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "lnk"},
       .links = {{"lnk", "case.d7inp"}}},
      {.name = "SecondArgumentIsALinkToAnotherInput",
       .expected = "FATAL: The second argument \"{DIR}/runs\" is an input file (it leads to "
                   "\"{DIR}/sub/other.D7INP\", whose name ends in \".d7inp\").\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "runs"},
       .files = {{"sub/other.D7INP", make_input({})}},
       .links = {{"runs", "sub/mid"}, {"sub/mid", "other.D7INP"}}},
      // A second name of the run's own input is told by its version line.
      {.name = "SecondArgumentIsAHardLinkOfTheRunsInput",
       .expected = "FATAL: The second argument \"{DIR}/copy\" is an input file (its line 1, "
                   "\"DOREK-V7\", is the version line of a .d7inp file).\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "copy"},
       .hard_links = {{"copy", "case.d7inp"}}},
      {.name = "SecondArgumentIsALinkToAnInputNotThere",
       .expected = "FATAL: The second argument \"runs\" is an input file (it leads to "
                   "\"other.d7inp\", whose name ends in \".d7inp\").\n" +
                   kSecondInputNote,
       .status = 1,
       .args = {"case.d7inp", "runs"},
       .links = {{"runs", "other.d7inp"}}},
      // An input and a summary file at most: a name with a blank, not
      // quoted, comes as two arguments and would be passed over after its
      // first word.
      {.name = "ArgumentsAfterTheSummaryFile",
       .expected =
           "FATAL: The command line gives 3 arguments: \"case.d7inp\" \"my\" \"results.sum\"; "
           "dorek7 takes an input file and a summary file.\n"
           "NOTE:  Quote a name that holds blanks: dorek7 case.d7inp \"my results.sum\".\n",
       .status = 1,
       .args = {"case.d7inp", "my", "results.sum"}},
      {.name = "ArgumentsAfterTheSummaryFileOfAnInputWithABlank",
       .expected = "FATAL: The command line gives 4 arguments: \"my case.d7inp\" \"runs\" \"of\" "
                   "\"2024\"; dorek7 takes an input file and a summary file.\n"
                   "NOTE:  Quote a name that holds blanks: dorek7 \"my case.d7inp\" \"runs of "
                   "2024\".\n",
       .status = 1,
       .args = {"my case.d7inp", "runs", "of", "2024"},
       .input_name = "my case.d7inp"},
      // A summary file named after an input, given whole, is one.
      {.name = "SummaryNamedAfterAnInputInFull",
       .changes = {{"RUN", "FIT 10"}},
       .expected = "NOTE: Using SUM file: other.d7inp.sum\n" + kEnd0,
       .args = {"case.d7inp", "other.d7inp.sum"},
       .after_start = {{"other.d7inp.sum", kSumHeader}}},
      // A file that is there and is no summary file is refused before any
      // work, naming it: another run's .bio file here, and one reached
      // through a link at the default name. Not at level 0, where no
      // summary line is written.
      {.name = "SummaryFileIsAnotherFile",
       .changes = {{"RUN", "FIT 10"}},
       .expected = "NOTE: Using SUM file: {DIR}/runs.sum\n" + no_summary_file("{DIR}/runs.sum"),
       .status = 1,
       .args = {"case.d7inp", "runs.sum"},
       .files = {{"runs.sum", kOtherBio}},
       .after = {{"runs.sum", kOtherBio}}},
      {.name = "SummaryFileLeadsToAnotherRunsBio",
       .changes = {{"RUN", "FIT 10"}},
       .expected = no_summary_file("{DIR}/dorek.sum"),
       .status = 1,
       .files = {{"other.bio", kOtherBio}},
       .after = {{"other.bio", kOtherBio}},
       .links = {{"dorek.sum", "other.bio"}}},
      {.name = "SummaryFileOfLinesWithoutHeader",
       .changes = {{"RUN", "FIT 10"}},
       .expected = no_summary_file("{DIR}/dorek.sum"),
       .status = 1,
       .files = {{"dorek.sum", kSumLine}}},
      {.name = "SummaryFileOfOtherTextAtLevelZero",
       .expected = "NOTE: Using SUM file: {DIR}/runs.sum\n" + kEnd0,
       .args = {"case.d7inp", "runs.sum"},
       .files = {{"runs.sum", kOtherBio}},
       .after = {{"runs.sum", kOtherBio}}},
      // An empty file gets the header; a header with CRLF line ends, or in
      // an earlier layout (pwr.2 run into b1r.2), takes the line after it.
      {.name = "SummaryFileEmpty",
       .changes = {{"RUN", "FIT 10"}},
       .expected = kEnd0,
       .files = {{"dorek.sum", ""}},
       .after_start = {{"dorek.sum", kSumHeader}}},
      {.name = "SummaryFileWithCrLfLineEnds",
       .changes = {{"RUN", "FIT 10"}},
       .expected = kEnd0,
       .files = {{"dorek.sum", kSumHeader + "\r\n" + kSumLine + "\r\n"}},
       .after_start = {{"dorek.sum", kSumHeader + "\r"}}},
      {.name = "SummaryFileWithAnEarlierHeader",
       .changes = {{"RUN", "FIT 10"}},
       .expected = kEnd0,
       .files = {{"dorek.sum",
                  "day month year time inpfile runtype modeltype objfntype err.2     "
                  "pwr.b1r.2\n" +
                      kSumLine + "\n"}}},

      // --- overwrite question ---
      {.name = "OverwriteRefused",
       .changes = {{"RUN", "FIT 1"}},
       .expected = "WARNING: Overwrite \"case.fit\"? [default=yes] ---> \n\n",
       .status = 1,
       .files = {{"case.fit", "old report\n"}},
       .console_input = "n\n",
       .after = {{"case.fit", "old report\n"}}},
      {.name = "OverwriteEndOfInputIsNo",
       .changes = {{"RUN", "FIT 1"}},
       .expected = "WARNING: Overwrite \"case.fit\"? [default=yes] ---> \n\n"
                   "NOTE: No answer (end of input): the existing file \"case.fit\" was kept.\n",
       .status = 1,
       .files = {{"case.fit", "old report\n"}},
       .console_input = "",
       .after = {{"case.fit", "old report\n"}}},
      {.name = "OverwriteAccepted",
       .changes = {{"RUN", "FIT 1"}},
       .expected = "WARNING: Overwrite \"case.fit\"? [default=yes] ---> \n\n" + kFitEnd1,
       .files = {{"case.fit", "old report\n"}},
       .console_input = "y\n",
       .after_start = {{"case.fit", "Test stock" + std::string(103, ' ') + "Page 1"}}},
      {.name = "OverwriteEmptyAnswerIsYes",
       .changes = {{"RUN", "BOT 1 100"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:  100\n"
                   "WARNING: Overwrite \"case.bot\"? [default=yes] ---> \n\n" +
                   kBotEnd1,
       .files = {{"case.bot", "old report\n"}},
       .console_input = "\n"},
      {.name = "NoQuestionAtNegativeVerbosity",
       .changes = {{"RUN", "FIT -1"}},
       .expected = kFitEnd1,
       .files = {{"case.fit", "old report\n"}}},
      {.name = "NoQuestionAtLevelZero",
       .changes = {{"RUN", "FIT 10"}},
       .expected = kEnd0,
       .files = {{"case.fit", "old report\n"}}},

      // --- version line ---
      {.name = "EmptyFile",
       .expected = "FATAL input read error in DOREK input file, line 1\n",
       .status = 1,
       .raw = ""},
      {.name = "OnlyBlankAndCommentLines",
       .expected = "FATAL input read error in DOREK input file, line 4\n",
       .status = 1,
       .raw = "\n  # comment\n   \n"},
      {.name = "OtherVersion",
       .changes = {{"VERSION", "DOREK-V6"}},
       .expected = "\n\nFATAL: Input file format is not for DOREK 7. Please see User's Guide.\n",
       .status = 1},
      {.name = "VersionJudgedByEightCharacters",
       .changes = {{"VERSION", "dorek-v7x"}, {"RUN", "FIT 1"}},
       .expected = kFitEnd1},
      // A comment line and a blank line before the version line do not count.
      {.name = "CommentsBeforeVersionLine",
       .changes = {{"VERSION", "# one\n   # two\n# three\n\nDOREK-V7"}, {"RUN", "RUN 1"}},
       .expected = " FATAL: 'RUN' is bad value for program runtype (line 3 of "
                   "{DIR}/case.d7inp).\n Value should be 'FIT' or 'BOT'.\n",
       .status = 1},

      // --- line reader ---
      {.name = "CommentBetweenTitleAndRunType",
       .changes = {{"TITLE", "'Test stock'\n# run type next"}, {"RUN", "FIT x"}},
       .expected = "FATAL input error: DOREK input file, line 4\nExpecting pgm mode, verbosity.\n",
       .status = 1},
      {.name = "FileEndsAfterLine6",
       .expected = "FATAL input read error in DOREK input file, line 7\n",
       .status = 1,
       .raw = "DOREK-V7\n'T'\nFIT 0\nLOGISTIC YLD SSE\n5 1\n0 0\n"},
      {.name = "CharactersAfterColumn120AreNotRead",
       .changes = {{"SIZES", kSizes121}},
       .expected = "FATAL input error: N years, N series: *.INP, line 5 (two integers needed).\n",
       .status = 1},
      {.name = "CrLfAndTabs",
       .expected = kEnd0,
       .raw = "DOREK-V7\r\n'Test\tstock'\r\nFIT\t0\r\nLOGISTIC\tYLD\tSSE\r\n5\t1\r\n0 0\r\n"
              "1e-8\t3e-8\t1e-4\r\n5.0 5\r\n1234\r\n\tB1K 0.8 1 0.2 1.2 penalty 0\r\n"
              "MSY 20 1 5 100\r\nFmsy 0.16 1 0.01 1.5\r\nq 0.25 1 1.0 0.01 1.0\r\nDATA\r\n"
              "'Index'\r\nCC\r\n1990 48.89 30\r\n1991 42.80 35\r\n1992 39.76 35\r\n"
              "1993\t36.33\t25\r\n1994 36.59 15\r\n"},
      // A byte-order mark before the first line is no part of it: the file
      // runs as without.
      {.name = "ByteOrderMark",
       .expected = "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: Test stock\n\n" + kFitEnd1,
       .raw = "\xEF\xBB\xBF" + make_input({{"RUN", "FIT 2"}}),
       .after_start = {{"case.fit", "Test stock" + std::string(103, ' ') + "Page 1"}}},
      {.name = "ByteOrderMarkAlone",
       .expected = "FATAL input read error in DOREK input file, line 1\n",
       .status = 1,
       .raw = "\xEF\xBB\xBF"},
      // A form feed is a blank: a line of page breaks alone is blank, and
      // one that starts the title line goes into no title.
      {.name = "FormFeedLineIsBlank",
       .changes = {{"TITLE", "'Test stock'\n\f\n \f\t\f"}, {"RUN", "\fFIT\f1"}},
       .expected = kFitEnd1},
      {.name = "TitleAfterAFormFeed",
       .changes = {{"TITLE", "\f'Test stock'"}, {"RUN", "FIT 2"}},
       .expected = "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: Test stock\n\n" + kFitEnd1,
       .after_start = {{"case.fit", "Test stock" + std::string(103, ' ') + "Page 1"}}},

      // --- run-type line ---
      {.name = "RunTypeAloneInLowerCase",
       .changes = {{"RUN", "fit"}},
       .expected = fit_without_verbosity(3) + kEnd0},
      {.name = "RunTypeUnreadableVerbosity",
       .changes = {{"RUN", "FIT x"}},
       .expected = "FATAL input error: DOREK input file, line 3\nExpecting pgm mode, verbosity.\n",
       .status = 1},
      {.name = "VerbosityTooLargeForAnInteger",
       .changes = {{"RUN", "FIT 99999999999"}},
       .expected = "FATAL input error: DOREK input file, line 3\nExpecting pgm mode, verbosity.\n",
       .status = 1},
      {.name = "VerbosityMostNegativeInteger",
       .changes = {{"RUN", "FIT -2147483648"}},
       .expected = "FATAL input error: DOREK input file, line 3\nExpecting pgm mode, verbosity.\n",
       .status = 1},
      {.name = "BadRunType",
       .changes = {{"RUN", "RUN 1"}},
       .expected = " FATAL: 'RUN' is bad value for program runtype (line 3 of "
                   "{DIR}/case.d7inp).\n Value should be 'FIT' or 'BOT'.\n",
       .status = 1},
      {.name = "RunTypeKeepsThreeCharacters", .changes = {{"RUN", "FITTING 0"}}, .expected = kEnd0},
      {.name = "LevelTwoShowsInputAndTitle",
       .changes = {{"RUN", "FIT 112"}},
       .expected = "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: Test stock\n\n" + kFitEnd1},
      // An unquoted title keeps its first word; a note names what the line
      // holds beyond it, after the level-2 note, at every level.
      {.name = "UnquotedTitleKeepsFirstWord",
       .changes = {{"TITLE", "My stock 1980-2005"}, {"RUN", "FIT 2"}},
       .expected =
           "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: My\n\n" + kTitleNote + kFitEnd1},
      {.name = "UnquotedTitleNoteAtLevelZero",
       .changes = {{"TITLE", "My stock 1980-2005"}},
       .expected = kTitleNote + kEnd0},
      {.name = "UnquotedTitleEndsAtASlash",
       .changes = {{"TITLE", "Stock/1990"}},
       .expected = "NOTE:  Line 2 holds more than the title read (\"Stock\"); quote a title that "
                   "holds blanks, commas or a slash.\n" +
                   kEnd0},
      {.name = "WordsAfterAQuotedTitle",
       .changes = {{"TITLE", "'Test stock' 1990"}},
       .expected = "NOTE:  Line 2 holds more than the title read (\"Test stock\"); quote a title "
                   "that holds blanks, commas or a slash.\n" +
                   kEnd0},
      // A separator after the title is no more text: no note.
      {.name = "CommaAfterAQuotedTitle",
       .changes = {{"TITLE", "'Test stock' ,"}},
       .expected = kEnd0},
      {.name = "OneWordTitleUnquoted", .changes = {{"TITLE", "Albacore"}}, .expected = kEnd0},
      // Bytes from 128 on are text (here a Latin-1 title), never a control
      // character; a form feed on a comment line is allowed too.
      {.name = "Latin1TitleAndFormFeedAreRead",
       .changes = {{"TITLE", "# a\fpage\n'A\xE7ores stock'"}, {"RUN", "FIT 2"}},
       .expected = "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: A\xE7ores stock\n\n" +
                   end1("case.fit")},
      {.name = "QuotedTitleWithCommaAndSlash",
       .changes = {{"TITLE", "\"Stock A, 1980/2005\""}, {"RUN", "FIT 2"}},
       .expected =
           "NOTE: Reading input file {DIR}/case.d7inp\nTITLE: Stock A, 1980/2005\n\n" + kFitEnd1},
      {.name = "BootstrapTooManyTrialsAndBadPercentile",
       .changes = {{"RUN", "BOT 1 5000 10"}},
       .expected = "WARNING: Too many bootstrap trials on line 3 of input file. Set to 3000\n"
                   "ERROR: User percentile (30 <= ipctl <= 95) on line 3 out of range. Set to "
                   "50.\nNOTE: Bootstrap mode entered -- trials: 3000\n" +
                   kBotEnd1},
      {.name = "BootstrapTooFewTrials",
       .changes = {{"RUN", "BOT 1 2"}},
       .expected = "WARNING: Too few  bootstrap trials on line 3 of input file. Set to 3.\n"
                   "NOTE: Bootstrap mode entered -- trials:    3\n" +
                   kBotEnd1},
      {.name = "BootstrapTrialsMissing",
       .changes = {{"RUN", "BOT 1"}},
       .expected = "FATAL input error: DOREK input file, line 3\n"
                   "Expecting pgm mode, verbosity, N bootstraps.\n",
       .status = 1},
      {.name = "BootstrapAloneOnTheLine",
       .changes = {{"RUN", "BOT"}},
       .expected = "FATAL input error: DOREK input file, line 3\n"
                   "Expecting pgm mode, verbosity, N bootstraps.\n",
       .status = 1},
      {.name = "BootstrapLevelZeroNoNotes",
       .changes = {{"RUN", "BOT 0 500 80"}},
       .expected = kEnd0},
      {.name = "BootstrapUserPercentile",
       .changes = {{"RUN", "BOTTOM 1 500 80"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:  500\n"
                   "NOTE: User percentile for boostrap intervals: 80%\n" +
                   kBotEnd1},
      {.name = "BootstrapPercentileLimitsKept",
       .changes = {{"RUN", "BOT 1 3000 95"}},
       .expected = "NOTE: Bootstrap mode entered -- trials: 3000\n"
                   "NOTE: User percentile for boostrap intervals: 95%\n" +
                   kBotEnd1},
      {.name = "BootstrapPercentileBelowRangeAtLevelZero",
       .changes = {{"RUN", "BOT 0 3 29"}},
       .expected =
           "ERROR: User percentile (30 <= ipctl <= 95) on line 3 out of range. Set to 50.\n" +
           kEnd0},
      {.name = "BootstrapPercentileUnreadableIsFifty",
       .changes = {{"RUN", "BOT 1 500 x"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:  500\n" + kBotEnd1},

      // --- model line ---
      {.name = "ModelLineInLowerCase",
       .changes = {{"MODEL", "logistic yld sse"}},
       .expected = kEnd0},
      {.name = "ModelTypeKeepsEightCharacters",
       .changes = {{"MODEL", "LOGISTICAL YLD SSE"}},
       .expected = kEnd0},
      {.name = "GridWithBootstrap",
       .changes = {{"RUN", "BOT 1 100"}, {"MODEL", "GENGRID YLD SSE"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:  100\n\n\n"
                   "FATAL: Bootstrapping not allowed with GENGRID fitting.\n",
       .status = 1},
      {.name = "BadModelType",
       .changes = {{"MODEL", "POWER YLD SSE"}},
       .expected =
           "FATAL: Bad model shape on line 4 of input file.\n"
           "       Value read: POWER . Acceptable values: LOGISTIC, FOX, GENFIT, GENGRID.\n",
       .status = 1},
      {.name = "ObjectiveMissing",
       .changes = {{"MODEL", "GENFIT YLD"}},
       .expected = "FATAL: Input error on line 4 of input file.\n"
                   "       Expected: Model shape, conditioning type, objective function (3 "
                   "character vars).\n",
       .status = 1},
      {.name = "BadConditioning",
       .changes = {{"MODEL", "LOGISTIC CPUE SSE"}},
       .expected = "FATAL: Bad conditioning type, 2nd value on line 4 of input file.\n"
                   "       Use 'YLD' or 'EFT' to condition on yield or effort, respectively.\n",
       .status = 1},
      {.name = "BadObjective",
       .changes = {{"MODEL", "LOGISTIC YLD lsq"}},
       .expected = "FATAL: Bad objective function type, 3rd value on line 4 of input file.\n"
                   "       Acceptable values: 'SSE', 'LAV', 'MLE', and 'MAP'.\n"
                   "       Value read from file is 'LSQ'.\n\n",
       .status = 1},
      // B1/K is fixed so that the five observations outnumber the estimated
      // parameters (here and in the generalized cases below).
      {.name = "GridNote",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"RUN", "FIT 1"},
                   {"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 20 80 5 8"}},
       .expected = "NOTE: Grid-search mode entered for generalized model.\n" + kLogisticStart +
                   "\nFitting generalized model with exponent = 1.544 (Bmsy/K = 0.450)....\n"
                   "NOTE: Initializing with logistic estimates....\n"
                   "\nFitting generalized model with exponent = 1.188 (Bmsy/K = 0.400)....\n"
                   "\nFitting generalized model with exponent = .907 (Bmsy/K = 0.350)....\n"
                   "\nFitting generalized model with exponent = .681 (Bmsy/K = 0.300)....\n"
                   "\nFitting generalized model with exponent = .500 (Bmsy/K = 0.250)....\n"
                   "\nFitting generalized model with exponent = .353 (Bmsy/K = 0.200)....\n"
                   "\nFitting generalized model with exponent = 2.595 (Bmsy/K = 0.550)....\n"
                   "NOTE: Initializing with logistic estimates....\n"
                   "\nFitting generalized model with exponent = 3.390 (Bmsy/K = 0.600)....\n"
                   "\nFitting generalized model with exponent = 4.482 (Bmsy/K = 0.650)....\n"
                   "\nFitting generalized model with exponent = 6.044 (Bmsy/K = 0.700)....\n"
                   "\nFitting generalized model with exponent = 8.396 (Bmsy/K = 0.750)....\n"
                   "\nFitting generalized model with exponent = 12.215 (Bmsy/K = 0.800)....\n"
                   "\nRe-fitting with exponent: 0.353\n" +
                   kEndAtRangeEnd},
      {.name = "GeneralizedFitNote",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"RUN", "FIT 1"},
                   {"MODEL", "GENFIT EFT LAV"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80 8"}},
       .expected = "NOTE: Fitting generalized model by direct search.\n" + kLogisticStart +
                   "\nFitting generalized model....\n" + kFitEnd1},
      // Six years: a bootstrap needs more observations than the five
      // estimated parameters.
      {.name = "GeneralizedBootstrapHasNoFitNote",
       .changes = {{"RUN", "BOT 1 3"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"SIZES", "6 1"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80 8"},
                   {"SERIES",
                    "'Index'\nCC\n1990 60 15\n1991 55 20\n1992 50 25\n1993 45 25\n"
                    "1994 40 20\n1995 38 18"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:    3\nStarting initial fit...\n" +
                   kLogisticStart + "\nFitting generalized model....\n" + end1("case.bot")},
      {.name = "FoxNote",
       .changes = {{"RUN", "FIT 1"},
                   {"MODEL", "FOX EFT MLE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"SERIES", "'Index'\nCC\n" + years(5, "60 15 0.2")}},
       .expected = "NOTE: Fitting Fox exponential-yield model.\n" + kLogisticStart +
                   "\nFitting Fox model....\n" + kFitEnd1},

      // --- sizes ---
      {.name = "TooFewYears",
       .changes = {{"SIZES", "4 1"}},
       .expected =
           "FATAL input error: number of years in input file: 4\n Range allowed: 5 to 150.\n",
       .status = 1},
      {.name = "TooManyYears",
       .changes = {{"SIZES", "151 1"}},
       .expected =
           "FATAL input error: number of years in input file: 151\n Range allowed: 5 to 150.\n",
       .status = 1},
      {.name = "NoSeries",
       .changes = {{"SIZES", "30 0"}},
       .expected = "FATAL: The number 0 is invalid for number of data series.\n"
                   " Number must be between 1 and 12.\n",
       .status = 1},
      {.name = "TooManySeries",
       .changes = {{"SIZES", "30 13"}},
       .expected = "FATAL: The number 13 is invalid for number of data series.\n"
                   " Number must be between 1 and 12.\n",
       .status = 1},
      {.name = "SeriesCountMissing",
       .changes = {{"SIZES", "30"}},
       .expected = "FATAL input error: N years, N series: *.INP, line 5 (two integers needed).\n",
       .status = 1},
      {.name = "YearsNotAnInteger",
       .changes = {{"SIZES", "5.0 1"}},
       .expected = "FATAL input error: N years, N series: *.INP, line 5 (two integers needed).\n",
       .status = 1},
      {.name = "SearchLineShort",
       .changes = {{"SEARCH", "1"}},
       .expected = "FATAL input error: MC search parameters, line 6 (two integers required).\n",
       .status = 1},

      // --- tolerances ---
      {.name = "TolerancesAllReset",
       .changes = {{"RUN", "FIT 1"}, {"EPS", "0 0 0"}},
       .expected = "WARNING: Value of convergence criterion #1 is out of range on line 7\n"
                   "         of input file. Reset to default value of 1.0e-8.\n"
                   "WARNING: Value of convergence criterion #2 is out of range on line 7\n"
                   "         of input file. Reset to default value of 3.0e-8.\n"
                   "WARNING: Value of convergence criterion #3 is out of range on line 7\n"
                   "         of input file. Reset to default value of 1.0e-4.\n" +
                   kFitEnd1},
      {.name = "TolerancesResetSilentlyAtLevelZero",
       .changes = {{"EPS", "0 0 0"}},
       .expected = kEnd0},
      {.name = "SecondToleranceNotAboveFirst",
       .changes = {{"RUN", "FIT 1"}, {"EPS", "1e-6 1e-7 1e-4"}},
       .expected = "WARNING: Value of convergence criterion #2 on line 7 must be greater\n"
                   "         than convergence criterion #1. Reset to 3.000E-06.\n" +
                   kFitEnd1},
      {.name = "ToleranceUpperLimitsKept",
       .changes = {{"RUN", "FIT 1"}, {"EPS", "0.002 0.003 0.01"}},
       .expected = kFitEnd1},
      {.name = "ToleranceLowerLimitReset",
       .changes = {{"RUN", "FIT 1"}, {"EPS", "1e-12 0.001 1e-4"}},
       .expected = "WARNING: Value of convergence criterion #1 is out of range on line 7\n"
                   "         of input file. Reset to default value of 1.0e-8.\n" +
                   kFitEnd1},
      {.name = "TolerancesTooFew",
       .changes = {{"EPS", "1e-8 3e-8"}},
       .expected =
           "FATAL input error: Convergence criteria, line 7 (three real numbers required).\n",
       .status = 1},

      // --- restarts and integration steps ---
      {.name = "RestartsRaisedForLogistic",
       .changes = {{"RUN", "FIT 1"}, {"RESTARTS", "2.0 3"}},
       .expected = "WARNING: Required number of convergences too small on line 8 of input file.\n"
                   "         Reset to default of 5 for model with 4 parameters.\n\n" +
                   kFitEnd1},
      {.name = "RestartsLineShortForLogistic",
       .changes = {{"RESTARTS", "5.0"}},
       .expected = "FATAL input error: Maximum F, N restarts, on line 8 (real number and integer "
                   "required).\n",
       .status = 1},
      {.name = "StepsMissingForGeneralized",
       .changes = {{"MODEL", "GENFIT YLD SSE"}, {"RESTARTS", "5.0 8"}},
       .expected = "FATAL input error: Maximum F, N restarts, N steps, on line 8 (real number "
                   "and two integers required).\n",
       .status = 1},
      {.name = "TooManyStepsAndRestartsRaised",
       .changes = {{"RUN", "FIT 1"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"SIZES", "5 3"},
                   {"RESTARTS", "2.0 3 200"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"POS", "pos 50 1 20 80 8"},
                   // Data that the model cannot fit exactly: an objective of 0 would
                   // never let the restarts agree.
                   {"SERIES",
                    "'A'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n1993 36.33 25\n"
                    "1994 36.59 15\n'B'\nI1\n1990 3.9\n1991 3.3\n1992 3.2\n1993 2.9\n1994 3.0\n"
                    "'C'\nI2\n1990 4.3\n1991 4.2\n1992 3.7\n1993 3.8\n1994 3.6"}},
       .expected =
           "NOTE: Fitting generalized model by direct search.\n"
           " NOTE: Input file, line 8: too many integration steps. Reset to 100.\n"
           "WARNING: Required number of convergences too small on line 8 of input file.\n"
           "         Reset to default of 7 for model with 7 parameters.\n\n" +
           kLogisticStart + "NOTE: Parameter at bound (code 51).  Attempting re-fit.\n" +
           kLogisticStart + "NOTE: Parameter at bound (code 51).  Attempting re-fit.\n" +
           kLogisticStart +
           "\n"
           " ******************************************************************************\n"
           " WARNING: Logistic fit encountered a problem.\n"
           " Fitting error code is 51.\n"
           " B1/K is at at maximum bound.\n"
           " ******************************************************************************\n"
           "\nFitting generalized model....\n" +
           kEndAtBound},
      // The step notes come at every level.
      {.name = "TooFewSteps",
       .changes = {{"MODEL", "FOX YLD SSE"}, {"RESTARTS", "5.0 5 1"}},
       .expected = " NOTE: Input file, line 8: too few integration steps specified. Reset to 2.\n" +
                   kLogisticStart + kEnd0},

      // --- seed ---
      {.name = "SeedZero",
       .changes = {{"SEED", "0"}},
       .expected = "NOTE: Random seed can't be zero. Reset to 9360214\n" + kEnd0},
      {.name = "SeedNotAnInteger",
       .changes = {{"SEED", "12.5"}},
       .expected = "FATAL input error: Random number seed, input file line 9 (integer needed).\n",
       .status = 1},
      {.name = "SeedTooLargeForAnInteger",
       .changes = {{"SEED", "3000000000"}},
       .expected = "FATAL input error: Random number seed, input file line 9 (integer needed).\n",
       .status = 1},

      // --- parameter lines ---
      {.name = "LabelCaseMatters",
       .changes = {{"B1K", "b1k 0.5 0"}},
       .expected = "FATAL: At start of line 10, string 'B1K' was expected. Check input file!\n",
       .status = 1},
      {.name = "FmsyLabelCaseMatters",
       .changes = {{"FMSY", "FMSY 0.16 1 0.01 1.5"}},
       .expected = "FATAL: At start of line 12, string 'Fmsy' was expected. Check input file!\n",
       .status = 1},
      {.name = "FlagMissing",
       .changes = {{"B1K", "B1K 0.5"}},
       .expected = "FATAL input error: B1/K parameters, input file, line 10. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 10 holds \"B1K 0.5\"; the B1K line holds, in order: B1K guess "
                   "flag, and when "
                   "its flag is not 0 also lower upper penalty weight.\n",
       .status = 1},
      // Unreadable numbers are reported before a wrong label.
      {.name = "WrongLabelUnreadableNumbers",
       .changes = {{"MSY", "MAX x 1"}},
       .expected =
           "FATAL input error: MSY parameters, input file, line 11. Check file and "
           "User's Guide.\n"
           "NOTE:  Line 11 holds \"MAX x 1\"; the MSY line holds, in order: MSY guess flag, "
           "and when its flag is not 0 also lower upper.\n",
       .status = 1},
      {.name = "PenaltyWordWrong",
       .changes = {{"B1K", "B1K 0.5 1 0.1 1.0 pen 2.5"}},
       .expected = "FATAL input error: Expecting value 'penalty' on line 10\n"
                   "NOTE:  Line 10 holds \"pen\" where the word penalty belongs; with a flag other "
                   "than 0 the B1K line holds, in order: B1K guess flag lower upper penalty "
                   "weight.\n",
       .status = 1},
      {.name = "PenaltyWeightMissing",
       .changes = {{"B1K", "B1K 0.5 1 0.1 1.0 penalty"}},
       .expected = "FATAL input error: B1/K parameters, input file, line 10. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 10 holds \"B1K 0.5 1 0.1 1.0 penalty\"; with a flag other than 0 "
                   "the B1K line holds, in order: B1K guess flag lower upper penalty weight.\n",
       .status = 1},
      {.name = "PenaltyInCapitals",
       .changes = {{"B1K", "B1K 0.5 1 0.1 1.0 PENALTY 2.5"}},
       .expected = kEndAtBound},  // B1/K ends at its upper bound
      {.name = "BoundsMissing",
       .changes = {{"FMSY", "Fmsy 0.16 1 0.01"}},
       .expected = "FATAL input error: Fmsy parameters, input file, line 12. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 12 holds \"Fmsy 0.16 1 0.01\"; with a flag other than 0 the Fmsy "
                   "line holds, in order: Fmsy guess flag lower upper.\n",
       .status = 1},
      {.name = "QWeightMissing",
       .changes = {{"Q", "q 1e-4 0"}},
       .expected = "FATAL input error: q parameters, input file, line 13. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 13 holds \"q 1e-4 0\"; a q line holds, in order: q guess flag "
                   "weight, and when its flag is not 0 also lower upper (the series weight comes "
                   "before the bounds).\n",
       .status = 1},
      {.name = "QBoundsMissing",
       .changes = {{"Q", "q 1e-4 1 2.0"}},
       .expected = "FATAL input error: q parameters, input file, line 13. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 13 holds \"q 1e-4 1 2.0\"; with a flag other than 0 a q line "
                   "holds, in order: q guess flag weight lower upper (the series weight comes "
                   "before the bounds).\n",
       .status = 1},
      // The bounds without the weight before them: the lower bound is read
      // as the weight, and the upper is missing.
      {.name = "QWithoutItsWeight",
       .changes = {{"Q", "q 1e-4 1 1e-7 1e-2"}},
       .expected = "FATAL input error: q parameters, input file, line 13. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 13 holds \"q 1e-4 1 1e-7 1e-2\"; with a flag other than 0 a q line "
                   "holds, in order: q guess flag weight lower upper (the series weight comes "
                   "before the bounds).\n",
       .status = 1},
      // A "#" after the values is no comment: where "penalty" belongs it is
      // read as the word.
      {.name = "HashWherePenaltyBelongs",
       .changes = {{"B1K", "B1K 0.9 1 0.5 1.2 # 0"}},
       .expected = "FATAL input error: Expecting value 'penalty' on line 10\n"
                   "NOTE:  Line 10 holds \"#\" where the word penalty belongs; with a flag other "
                   "than 0 the B1K line holds, in order: B1K guess flag lower upper penalty "
                   "weight. A # after a value starts no comment: notes go on lines of their "
                   "own.\n",
       .status = 1},
      {.name = "HashAndWordsWherePenaltyBelongs",
       .changes = {{"B1K", "B1K 0.9 1 0.5 1.2 # no penalty"}},
       .expected = "FATAL input error: B1/K parameters, input file, line 10. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 10 holds \"B1K 0.9 1 0.5 1.2 # no penalty\"; with a flag other "
                   "than 0 the B1K line holds, in order: B1K guess flag lower upper penalty "
                   "weight. A # after a value starts no comment: notes go on lines of their "
                   "own.\n",
       .status = 1},
      {.name = "MapBoundsMissing",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.8 0"},
                   {"MSY", "MSY 20 1 prior uniform 5 100"}},
       .expected =
           "FATAL input error: MSY parameters, input file, line 11. Check file and "
           "User's Guide.\n"
           "NOTE:  Line 11 holds \"MSY 20 1 prior uniform 5 100\"; with a flag other than 0 "
           "the MSY line holds, in order: MSY guess flag lower upper prior distribution "
           "parameters.\n",
       .status = 1},
      // Line 5 gives more series than there are "q" lines: the line after
      // them is read as the next "q" line, and the note says so.
      {.name = "QLineMissing",
       .changes = {{"SIZES", "5 2"}},
       .expected = "FATAL input error: q parameters, input file, line 14. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 5 gives 2 series, but only 1 q line was read before line 14 "
                   "(\"DATA\"); each series needs its own q line, in series order.\n",
       .status = 1},
      {.name = "QLinesMissingBeforePos",
       .changes = {{"SIZES", "5 3"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80 8"}},
       .expected = "FATAL: At start of line 14, string 'q' was expected. Check input file!\n"
                   "NOTE:  Line 5 gives 3 series, but only 1 q line was read before line 14 "
                   "(\"pos\"); each series needs its own q line, in series order.\n",
       .status = 1},
      {.name = "NoQLine",
       .changes = {{"Q", ""}},
       .expected = "FATAL input error: q parameters, input file, line 13. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 5 gives 1 series, but no q line was read before line 13 "
                   "(\"DATA\"); each series needs its own q line, in series order.\n",
       .status = 1},
      // A "q" line in the wrong case is a "q" line: no note.
      {.name = "QLabelInCapitals",
       .changes = {{"Q", "Q 0.25 1 1.0 0.01 1.0"}},
       .expected = "FATAL: At start of line 13, string 'q' was expected. Check input file!\n",
       .status = 1},
      {.name = "FixedParametersNeedNoBounds",
       .changes = {{"B1K", "B1K 1.0 0"}, {"Q", "q 1e-4 0 2.0"}},
       .expected = kEnd0 + worse_than_mean({"1 (\"Index\"): R-squared -69.854"}) +
                   kAtBound},  // q held far too low
      // A fit that explains a series worse than its mean says so after the
      // fit, naming each such series; after a MAP fit the note also
      // proposes an MLE fit to compare. A survey that rises and falls
      // where the CPUE stays: the CPUE, one value throughout, leaves its
      // mean nothing to explain and is not named.
      {.name = "MapFitExplainsASeriesWorseThanItsMean",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"SIZES", "5 2"},
                   {"B1K", "B1K 0.8 1 0.2 1.2 prior lognormal 0.8 0.2"},
                   {"MSY", "MSY 20 1 5 100 prior uniform 5 100"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior uniform 0.01 1.5"},
                   {"Q",
                    "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1.0\n"
                    "q 0.01 1 1.0 0.0001 1.0 prior uniform 0.0001 1.0"},
                   {"SERIES", "'Index'\nCC\n" + years(5, "40 30 0.2") +
                                  "\n'Survey'\nI0\n1990 1.0 0.3\n1991 1.5 0.3\n1992 1.2 0.3\n"
                                  "1993 1.8 0.3\n1994 1.1 0.3"}},
       .expected =
           kEnd0 +
           "\nNOTE: The fit explains a data series worse than its mean (R-squared below 0 "
           "in the report):\n"
           "      Data series 2 (\"Survey\"): R-squared -0.018.\n"
           "      The fit may have ended away from the optimum: other starting guesses, "
           "search mode 2 or an MLE fit to compare show whether a better fit is there.\n" +
           kAtBound},

      // --- priors ---
      {.name = "PriorsShownInDebugMode",
       .changes = {{"VERSION", "DOREK-V7 debug"},
                   {"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.5 1 0.1 1.0 Prior Normal 0.5 0.2"},
                   {"MSY", "MSY,20,1,5,100 prior lognormal,20,0.5"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior triangular 0.01 0.2 1.5"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 PRIOR BETA 2 3 0.01 1"},
                   {"SERIES", "'Index'\nCC\n" + years(5, "60 15 0.3")}},
       .expected = "B1/K prior values are: normal 0.5 0.2 0 0\n"
                   "MSY prior values are: lognormal 20 0.5 0 0\n"
                   "Fmsy prior values are: triangular 0.01 0.2 1.5 0\n"
                   "q prior values are: beta 2 3 0.01 1\n"
                   // The starting guesses' debug lines.
                   " Internal MSY guess is:     1.275E+01\n"
                   " Internal Fmsy guess is:   0.115\n"
                   " Internal B1/K guess is:   1.000\n"
                   "qgues  =  2.500E-01  \n"
                   "qgues2 =  4.597E-01  \n" +
                   kEnd0},
      {.name = "FixedParameterReadsNoPrior",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.5 0"},
                   {"MSY", "MSY 20 1 5 100 prior uniform 5 100"},
                   {"FMSY", "Fmsy 0.16 0 prior gamma"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1"},
                   {"SERIES", "'Index'\nCC\n" + years(5, "60 15 0.3")}},
       .expected = kEnd0},
      {.name = "UnknownPrior",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"}, {"B1K", "B1K 0.5 1 0.1 1.0 prior gamma 1 2"}},
       .expected = "FATAL: 'gamma' is invalid prior type on line 10\n",
       .status = 1},
      {.name = "PriorParametersTooFew",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"}, {"B1K", "B1K 0.5 1 0.1 1.0 prior beta 2 2 0"}},
       .expected = "FATAL: Error reading prior parameters on line 10\n",
       .status = 1},
      {.name = "PriorWithoutName",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"}, {"B1K", "B1K 0.5 1 0.1 1.0 prior"}},
       .expected = "FATAL: '' is invalid prior type on line 10\n",
       .status = 1},
      // Without the word "prior" the reading starts at the line's fifth character.
      {.name = "PriorWordMissing",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.5 1 0.1 1.0 prior uniform 0.1 1"},
                   {"MSY", "MSY 20 1 5 100"}},
       .expected = "FATAL: '20' is invalid prior type on line 11\n",
       .status = 1},

      // --- POS and DATA lines ---
      {.name = "DataInMixedCase", .changes = {{"DATA", "Data"}}, .expected = kEnd0},
      {.name = "UnknownTextBeforeData",
       .changes = {{"DATA", "DATASET"}},
       .expected = "FATAL input error: Unknown text at line 14. Expecting 'POS' or 'DATA'.\n",
       .status = 1},
      {.name = "PosLineSkippedForLogistic",
       .changes = {{"POS", "POS anything at all"}},
       .expected = kEnd0},
      {.name = "GeneralizedWithoutPos",
       .changes = {{"MODEL", "GENFIT YLD SSE"}, {"RESTARTS", "5.0 5 48"}},
       .expected = "FATAL: Minimum 'pos' (100*Bmsy/K) out of range (10 to 80) in input file.\n"
                   "NOTE:  No pos line gives the range (pos guess flag lower upper factor, with a "
                   "flag other "
                   "than 0).\n",
       .status = 1},
      {.name = "GeneralizedFixedPosition",
       .changes = {{"MODEL", "GENFIT YLD SSE"}, {"RESTARTS", "5.0 5 48"}, {"POS", "pos 50 0"}},
       .expected = "FATAL: Minimum 'pos' (100*Bmsy/K) out of range (10 to 80) in input file.\n"
                   "NOTE:  No pos line gives the range (pos guess flag lower upper factor, with a "
                   "flag other "
                   "than 0).\n",
       .status = 1},
      {.name = "PosLineUnreadable",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 50 1 20 80\"; with a flag other than 0 a pos line "
                   "of GENFIT holds, in order: pos guess flag lower upper factor.\n",
       .status = 1},
      {.name = "PositionGuessOutsideRange",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 5 1 20 60 8"}},
       .expected = "WARNING: In input file, guess for pos (Bmsy/K)*100 was outside pos bounds.\n"
                   "         Guess was reset to (min+max)/2.\n"
                   "NOTE:  Line 14 gives the guess 5 and the bounds 20 and 60; the guess is now "
                   "40.\n" +
                   kLogisticStart + kEndAtRangeEnd},
      {.name = "GridPosLineShort",
       .changes = {{"MODEL", "GENGRID YLD SSE"}, {"RESTARTS", "5.0 5 48"}, {"POS", "pos 20 80 5"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 20 80 5\"; a pos line of GENGRID holds, in order: "
                   "pos lower upper step factor.\n",
       .status = 1},
      {.name = "GridWithTwentyOnePositions",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 10 90 4 8"}},
       .expected = "FATAL: Too many values in generalized-model grid search for exponent.  "
                   "Maximum is 20\n  Please correct input file.\n",
       .status = 1},
      {.name = "GridStepTooLarge",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 10 90 41 8"}},
       .expected = "FATAL: Step size for grid search is too large.\n",
       .status = 1},
      {.name = "GridStepZero",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 10 90 0 8"}},
       .expected = "FATAL: Step size for phi grid search must be > zero.\n",
       .status = 1},
      {.name = "PositionMinimumTooHigh",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 81 90 1 8"}},
       .expected = "FATAL: Minimum 'pos' (100*Bmsy/K) out of range (10 to 80) in input file.\n"
                   "NOTE:  Line 14 gives the bounds 81 and 90.\n",
       .status = 1},
      {.name = "PositionMaximumTooHigh",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 10 91 5 8"}},
       .expected = "FATAL: Maximum 'pos' (100*Bmsy/K) out of range (20 to 90) in input file.\n"
                   "NOTE:  Line 14 gives the bounds 10 and 91.\n",
       .status = 1},
      {.name = "PositionRangeEmpty",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 50 50 8"}},
       .expected = "FATAL: In input file, minimum 'pos' (100*Bmsy/K) is larger than or equal to "
                   "maximum.\n"
                   "NOTE:  Line 14 gives the bounds 50 and 50; the lower bound must be below the "
                   "upper.\n",
       .status = 1},
      // Bounds written upper first.
      {.name = "PositionBoundsUpperFirst",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 80 20 8"}},
       .expected = "FATAL: In input file, minimum 'pos' (100*Bmsy/K) is larger than or equal to "
                   "maximum.\n"
                   "NOTE:  Line 14 gives the bounds 80 and 20: they are written upper first; the "
                   "lower bound comes first, then the upper.\n",
       .status = 1},
      // The bounds factor is refused as the file is read, not after the
      // logistic start fit; the note names its line.
      {.name = "GeneralizedFactorBetweenZeroAndThree",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80 2.5"}},
       .expected = kBadFactor +
                   "   2.50\n"
                   "NOTE:  The factor is read from line 14 (pos guess flag lower upper factor); 0 "
                   "keeps the MSY and Fmsy bounds as given.\n",
       .status = 1},
      // The last "pos" line that gives the factor is named.
      {.name = "GeneralizedFactorOnLaterPosLine",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80 8\n# the factor again\npos 50 1 20 80 -0.5\npos 50 0"}},
       .expected = kBadFactor +
                   "  -0.50\n"
                   "NOTE:  The factor is read from line 16 (pos guess flag lower upper factor); 0 "
                   "keeps the MSY and Fmsy bounds as given.\n",
       .status = 1},
      {.name = "GridFactorBetweenZeroAndThree",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 20 80 30 1e-15"}},
       .expected = kBadFactor +
                   "   0.00\n"
                   "NOTE:  The factor is read from line 14 (pos lower upper step factor); 0 keeps "
                   "the MSY and Fmsy bounds as given.\n",
       .status = 1},
      // A factor of 0 (at most 2^-51) and one just above 2.99999999 pass.
      {.name = "GridFactorZero",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 20 80 30 4e-16"}},
       .expected = kLogisticStart +
                   "NOTE: Initializing with logistic estimates....\n"
                   "NOTE: Initializing with logistic estimates....\n" +
                   kEndAtRangeEnd},
      {.name = "PositionPriorUnknown",
       .changes = {{"MODEL", "GENGRID YLD MAP"},
                   {"RESTARTS", "5.0 5 48"},
                   {"B1K", "B1K 0.8 0"},
                   {"MSY", "MSY 20 0"},
                   {"FMSY", "Fmsy 0.2 0"},
                   {"Q", "q 0.25 0 1.0"},
                   {"POS", "pos 20 80 5 8 prior weibull 1 1"}},
       .expected = "FATAL: 'weibull' is invalid prior type on line 14\n",
       .status = 1},

      // --- data series ---
      // The file ends inside the series: a note after the message says
      // where, and which line gives the count that was not reached.
      {.name = "TitleLineMissing",
       .changes = {{"SERIES", ""}},
       .expected = "FATAL input read error in DOREK input file, line 15\n"
                   "NOTE:  The file ends before data series 1; line 5 gives 1 series.\n",
       .status = 1},
      {.name = "FileEndsBeforeSecondSeries",
       .changes = {{"SIZES", "5 2"}, {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"}},
       .expected = "FATAL input read error in DOREK input file, line 23\n"
                   "NOTE:  The file ends before data series 2; line 5 gives 2 series.\n",
       .status = 1},
      {.name = "FileEndsAfterSeriesTitle",
       .changes = {{"SERIES", "'Index'"}},
       .expected = "FATAL input read error in DOREK input file, line 16\n"
                   "NOTE:  The file ends inside data series 1, after its title.\n",
       .status = 1},
      // A yearly line missing, as the end of the file finds it.
      {.name = "FileEndsInsideSeries",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(3, "60 15")}},
       .expected = "FATAL input read error in DOREK input file, line 20\n"
                   "NOTE:  The file ends inside data series 1, after 3 of the 5 years that line 5 "
                   "gives.\n",
       .status = 1},
      // A years line larger than the series, after a comment line: the
      // note names the years line as the messages count it.
      {.name = "YearsLineLargerThanSeries",
       .changes = {{"MODEL", "LOGISTIC YLD SSE\n# years and series"}, {"SIZES", "6 1"}},
       .expected = "FATAL input read error in DOREK input file, line 23\n"
                   "NOTE:  The file ends inside data series 1, after 5 of the 6 years that line 6 "
                   "gives.\n",
       .status = 1},
      // Lines after the last series are never read: the first one that is
      // neither blank nor a comment (here a sixth year of a series that line
      // 5 gives five) draws a warning at every level, and the run goes on.
      {.name = "YearAfterTheLastSeries",
       .changes = {{"SERIES", kSeries + "\n1995 36.20 10"}},
       .expected = kLinesNotRead22 +
                   "NOTE:  The fit uses the years 1990 to 1994 only; notes after the data go on "
                   "comment lines (#).\n" +
                   kEnd0},
      {.name = "YearsAfterTheLastSeriesAndComments",
       .changes = {{"RUN", "FIT 1"},
                   {"SERIES", kSeries + "\n# 1995 on\n\n1995 36.20 10\n1996 38.10 10"}},
       .expected = "WARNING: Line 24 and any line after it are not read: line 5 gives 5 years for "
                   "each data series.\n"
                   "NOTE:  The fit uses the years 1990 to 1994 only; notes after the data go on "
                   "comment lines (#).\n" +
                   kFitEnd1},
      {.name = "CommentsAndBlankLinesAfterTheLastSeries",
       .changes = {{"SERIES", kSeries + "\n\n# notes\n \t\r\n   # 1995 36.20 10"}},
       .expected = kEnd0},
      // A line there that the reader would refuse is not refused (none was
      // read before either): the warning names it and what it holds.
      {.name = "EndOfFileMarkAfterTheLastSeries",
       .changes = {{"SERIES", kSeries + "\n\x1a"}},
       .expected = kLinesNotRead22 +
                   "NOTE:  The line holds a control character (code 26) in column 1; the fit "
                   "uses the years 1990 to 1994 only.\n" +
                   kEnd0},
      {.name = "OverlongLineAfterTheLastSeries",
       .changes = {{"SERIES", kSeries + "\n" + std::string(4100, '9')}},
       .expected = kLinesNotRead22 +
                   "NOTE:  The line is longer than 4096 characters; the fit uses the years 1990 "
                   "to 1994 only.\n" +
                   kEnd0},
      // A first series shorter than the years line: its last yearly line
      // is the next series' title.
      {.name = "ShortSeriesBeforeAnother",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES",
                    "'A'\nCC\n" + years(4, "60 15") + "\n'B series'\nI1\n" + years(5, "2")}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 22\n"
                   "NOTE:  The line starts with \"B series\", not a year: it is yearly line 5 of "
                   "the 5 that line 5 gives for data series 1.\n",
       .status = 1},
      {.name = "ShortIndexSeriesBeforeAnother",
       .changes = {{"SIZES", "5 3"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nI1\n" + years(3, "2") +
                                  "\nC\nI1\n" + years(5, "2")}},
       .expected = "FATAL: Data error on line 29 of input file {DIR}/case.d7inp.\n"
                   "       Data series 2 needs year and value on every yearly line.\n"
                   "NOTE:  The line starts with \"C\", not a year: it is yearly line 4 of the 5 "
                   "that line 5 gives for data series 2.\n",
       .status = 1},
      // A word where a number is expected: a missing value is written -1.
      {.name = "MissingValueWrittenNA",
       .changes = {{"SERIES", "'Index'\nCC\n1990 60 15\n1991 NA 35\n" + years(3, "60 15", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n"
                   "NOTE:  Value 2 of the line, \"NA\", is not a number; a missing value is "
                   "written -1.\n",
       .status = 1},
      {.name = "MissingValueWrittenNAUnderLikelihood",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 60 15 0.2\n1991 NA 35 0.2\n" + years(3, "60 15 .2", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n"
                   "NOTE:  Value 2 of the line, \"NA\", is not a number; a missing value is "
                   "written -1, and MLE and MAP still need its CV.\n",
       .status = 1},
      {.name = "CvWrittenNA",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 60 15 0.2\n1991 55 20 NA\n" + years(3, "60 15 .2", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n"
                   "NOTE:  Value 4 of the line, \"NA\", is not a number; a missing value is "
                   "written -1, and MLE and MAP still need its CV.\n",
       .status = 1},
      {.name = "UnquotedSeriesTitle",
       .changes = {{"SERIES", "Index of abundance\nCC\n" + years(5, "60 15")}},
       .expected = "NOTE:  Line 15 holds more than the title read for data series 1 (\"Index\"); "
                   "quote a title that holds blanks, commas or a slash.\n" +
                   kEnd0},
      {.name = "BadSeriesType",
       .changes = {{"SERIES", "'Index'\nxy\n" + years(5, "60 15")}},
       .expected = "FATAL: Input error on line 16 of input file {DIR}/case.d7inp.\n"
                   "       'XY' is bad value for series type, data series 1.\n"
                   "       Allowable values are: CE, CC, B0, B1, B2, I0, I1, or I2.\n",
       .status = 1},
      {.name = "CatchLineUnreadable",
       .changes = {{"SERIES", "'Index'\nCE\n1990 10 15\n1991 x 15\n" + years(3, "10 15", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n"
                   "NOTE:  Value 2 of the line, \"x\", is not a number; a missing value is "
                   "written -1.\n",
       .status = 1},
      // A short yearly line keeps no value of the year before.
      {.name = "CatchLineShort",
       .changes = {{"SERIES", "'Index'\nCE\n1990 10 15\n1991 12\n" + years(3, "10 15", 1992)}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       Data series 1 needs year, effort and catch on every yearly line.\n",
       .status = 1},
      {.name = "CatchLineNullValue",
       .changes = {{"SERIES", "'Index'\nCC\n1990 60 15\n1991,,20\n" + years(3, "60 15", 1992)}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       Data series 1 needs year, CPUE and catch on every yearly line.\n",
       .status = 1},
      {.name = "CvMissingForLikelihood",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 60 15 0.2\n1991 55 20\n" + years(3, "60 15 .2", 1992)}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       Data series 1 needs year, CPUE, catch and CV on every yearly line.\n",
       .status = 1},
      {.name = "IndexLineUnreadable",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nI1\n1990 2\n1991 two\n" +
                                  years(3, "2")}},
       .expected = "FATAL: Data error on line 26 of input file {DIR}/case.d7inp.\n"
                   "       Data series 2 needs year and value on every yearly line.\n"
                   "NOTE:  Value 2 of the line, \"two\", is not a number; a missing value is "
                   "written -1.\n",
       .status = 1},
      {.name = "EffortZeroCatchPositive",
       .changes = {{"SERIES", "'Index'\nCE\n1990 0 15\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       When effort is zero, catch must be zero.\n"
                   "NOTE:  The line gives effort 0 and catch 15: the CPUE, catch / effort, would "
                   "be infinite. A missing effort is written -1; a year without fishing has "
                   "effort 0 and catch 0.\n",
       .status = 1},
      // Under EFT an effort is never missing.
      {.name = "EffortZeroCatchPositiveUnderEffortConditioning",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"SERIES", "'Index'\nCE\n" + years(4, "10 15") + "\n1994 0 12.5"}},
       .expected = "FATAL: Data error on line 21 of input file {DIR}/case.d7inp.\n"
                   "       When effort is zero, catch must be zero.\n"
                   "NOTE:  The line gives effort 0 and catch 12.5: under EFT the model's catch "
                   "follows the effort, and an effort of 0 takes no catch. A year without fishing "
                   "has effort 0 and catch 0.\n",
       .status = 1},
      {.name = "EffortPositiveCatchZero",
       .changes = {{"SERIES", "'Index'\nCE\n1990 10 0\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       When effort is nonzero, catch must not be zero. CPUE=0 not allowed.\n",
       .status = 1},
      // Fmsy is fixed: four observations for three estimated parameters.
      {.name = "EffortAndCatchZeroAccepted",
       .changes = {{"FMSY", "Fmsy 0.16 0"},
                   {"SERIES", "'Index'\nCE\n1990 0 0\n" + years(4, "10 15", 1991)}},
       .expected = kEnd0},
      {.name = "EffortMissingUnderEffortConditioning",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"SERIES", "'Index'\nCE\n1990 -1 15\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       Negative (missing) effort is not allowed when conditioning on effort.\n",
       .status = 1},
      {.name = "EffortMissingUnderYieldConditioning",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES", "'Index'\nCE\n1990 -1 15\n" + years(4, "10 15", 1991)}},
       .expected = kEnd0},
      {.name = "CatchMissingUnderYieldConditioning",
       .changes = {{"SERIES", "'Index'\nCE\n1990 10 -1\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       Negative (missing) catch is not allowed when conditioning on catch.\n",
       .status = 1},
      {.name = "CatchMissingUnderEffortConditioning",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "LOGISTIC EFT SSE"},
                   {"SERIES", "'Index'\nCE\n1990 10 -1\n" + years(4, "10 15", 1991)}},
       .expected = kEnd0},
      {.name = "CpueZero",
       .changes = {{"SERIES", "'Index'\nCC\n1990 0 15\n" + years(4, "60 15", 1991)}},
       .expected = " FATAL: In data series 1, index is zero for year 1990.\n"
                   "        Zero CPUE not permitted. Please consult DOREK User's Manual.\n",
       .status = 1},
      {.name = "CpueCatchNegative",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(4, "60 15") + "\n1994 60 -5"}},
       .expected = "FATAL: Data error on line 21 of input file {DIR}/case.d7inp.\n"
                   "       Negative (missing) catch is not allowed in CC data series.\n",
       .status = 1},
      {.name = "CpueMissingUnderEffortConditioning",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"SERIES", "'Index'\nCC\n1990 -1 15\n" + years(4, "60 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       Negative (missing) or zero CPUE is not allowed when conditioning on "
                   "effort.\n",
       .status = 1},
      {.name = "CpueMissingUnderYieldConditioning",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES", "'Index'\nCC\n1990 -1 15\n" + years(4, "60 15", 1991)}},
       .expected = kEnd0},
      {.name = "IndexZero",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nB2\n1990 2\n1991 1e-16\n" +
                                  years(3, "2")}},
       .expected = " FATAL: In data series 2, index is zero for year 1991.\n"
                   "        Zero CPUE not permitted. Please consult DOREK User's Manual.\n",
       .status = 1},
      // A decimal comma reads as two values: the line holds one number
      // more than the others, which the warning names; the run goes on
      // with the value after the comma as the catch's CV, which is checked
      // as every CV.
      {.name = "DecimalCommaInCatchWarns",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 0.2\n"
                    "1992 39.76 35,5 0.2\n1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = kOddLine19 +
                   "NOTE:  The line holds \"35,5\", read as the two values 35 and 5: a comma "
                   "separates values, so a decimal comma must be written as a point (35.5).\n"
                   "WARNING: Data series 1 (\"Index\") gives a CV above 3 on 1 of its yearly "
                   "lines, line 19 (5); a CV is a fraction (0.20 for 20 %), not a per cent.\n"
                   "NOTE:  The run goes on with the CVs as read, which weight the series as if its "
                   "observations were almost unknown.\n" +
                   kEnd0},
      // A line that lost its catch under SSE, in a file whose lines carry a
      // CV column: the CV is taken as the catch.
      {.name = "LineWithoutItsCatchWarns",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 0.2\n"
                    "1992 39.76 0.2\n1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 3 numbers; most "
                   "yearly lines of the series hold 4.\n"
                   "NOTE:  A value may be missing from the line.\n" +
                   kEndAtBound},
      // A comma between values with a blank after it is a separator as
      // written: the warning has no decimal comma to show.
      {.name = "ExtraValueWarns",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35, 5\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 4 numbers; most "
                   "yearly lines of the series hold 3.\n"
                   "NOTE:  In a value, a comma separates values, so a decimal comma must be "
                   "written as a point (1.5, not 1,5).\n" +
                   kEnd0},
      // The same count on every line, a CV column under SSE, and words
      // after the values give no warning.
      {.name = "CvColumnUnderSseOnEveryLine",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(5, "40 30 0.2")}},
       .expected = kEnd0},
      // Under SSE and LAV the CV column is read by no one: a line whose
      // value is missing may leave it out; under MLE and MAP, which read
      // it, every line needs it.
      {.name = "CvOnlyOnLinesWithAValueUnderSse",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 -1 35\n1992 39.76 35 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = kEnd0},
      {.name = "CvOnlyOnLinesWithAValueUnderMle",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 -1 35\n1992 39.76 35 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       Data series 1 needs year, CPUE, catch and CV on every yearly line.\n",
       .status = 1},
      // A negative value other than -1 is taken as missing, as every
      // negative value is where a missing value is allowed, with a note
      // that names the line and the value (a sign slip, -0.2331 for
      // 0.2331, is otherwise unseen); -1 as written (-1.0, -1e0) has none.
      {.name = "NegativeCpueIsNoted",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"FMSY", "Fmsy 0.16 0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 -0.2331 35\n1992 39.76 35\n"
                    "1993 -1.0 25\n1994 36.59 15"}},
       .expected = "NOTE:  Line 18 gives the CPUE -0.2331, which is taken as missing: a negative "
                   "value marks a missing one (written -1).\n" +
                   kEnd0},
      {.name = "NegativeIndexAndBiomassAreNoted",
       .changes = {{"SIZES", "5 3"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0\nq 0.5 0 1.0"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n1990 3.9\n1991 3.3\n1992 -0.5\n1993 2.9\n"
                                        "1994 3.0\n'Biomass'\nB0\n1990 -1e0\n1991 -999\n1992 250\n"
                                        "1993 240\n1994 -1"}},
       .expected = "NOTE:  Line 28 gives the index -0.5, which is taken as missing: a negative "
                   "value marks a missing one (written -1).\n"
                   "NOTE:  Line 34 gives the biomass -999, which is taken as missing: a negative "
                   "value marks a missing one (written -1).\n" +
                   kEndAtBound},
      {.name = "NegativeEffortIsNoted",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"FMSY", "Fmsy 0.16 0"},
                   {"FMSY", "Fmsy 0.16 0"},
                   {"SERIES",
                    "'Fleet'\nCE\n1990 0.6136 30\n1991 -0.8178 35\n1992 0.8803 35\n"
                    "1993 -1 25\n1994 0.4099 15"}},
       .expected = "NOTE:  Line 18 gives the effort -0.8178, which is taken as missing: a negative "
                   "value marks a missing one (written -1).\n" +
                   kEnd0},
      {.name = "NegativeCatchUnderEftIsNoted",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"B1K", "B1K 0.8 0"},
                   {"SERIES",
                    "'Fleet'\nCE\n1990 0.6136 30\n1991 0.8178 -35\n1992 0.8803 35\n"
                    "1993 0.6882 25\n1994 0.4099 15"}},
       .expected =
           "NOTE:  Line 18 gives the catch -35, which is taken as missing: a negative value "
           "marks a missing one (written -1).\n" +
           kEnd0},
      // CVs written in per cent under MLE or MAP: a warning that names the
      // series and its first CV above 3 (of the observations that enter
      // the fit), and the run goes on. A CV of 3 is taken as written.
      {.name = "CvsInPerCentWarn",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 3\n1992 39.76 35 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2\n'Survey'\nI1\n1990 -1 45\n"
                    "1991 3.3 20\n1992 3.2 25\n1993 2.9 20\n1994 3.0 0.3"}},
       .expected =
           "WARNING: Data series 2 (\"Survey\") gives a CV above 3 on 3 of its yearly lines, "
           "the first on line 26 (20); a CV is a fraction (0.20 for 20 %), not a per cent.\n"
           "NOTE:  The run goes on with the CVs as read, which weight the series as if its "
           "observations were almost unknown.\n" +
           kEnd0 + worse_than_mean({"2 (\"Survey\"): R-squared -0.369"})},
      {.name = "CvInPerCentOnOneLineWarns",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.8 0"},
                   {"MSY", "MSY 20 1 5 100 prior uniform 5 100"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior uniform 0.01 1.5"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 15\n1992 39.76 35 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected =
           "WARNING: Data series 1 (\"Index\") gives a CV above 3 on 1 of its yearly lines, "
           "line 18 (15); a CV is a fraction (0.20 for 20 %), not a per cent.\n"
           "NOTE:  The run goes on with the CVs as read, which weight the series as if its "
           "observations were almost unknown.\n" +
           kEnd0},
      {.name = "WordsAfterTheValues",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30 estimated\n1991 42.80 35\n"
                    "1992 39.76 35 (survey)\n1993 36.33 25\n1994 36.59 15"}},
       .expected = kEnd0},
      // A CPUE or an index that a decimal comma reads as 0 is still
      // refused; the note names the line and the comma.
      {.name = "CpueZeroByDecimalComma",
       .changes = {{"SERIES", "'Index'\nCC\n1990 0,4889 30\n" + years(4, "60 15", 1991)}},
       .expected = " FATAL: In data series 1, index is zero for year 1990.\n"
                   "        Zero CPUE not permitted. Please consult DOREK User's Manual.\n"
                   "NOTE:  Line 17 gives the CPUE as \"0,4889\", which reads as the two values 0 "
                   "and 4889: a comma separates values, so a decimal comma must be written as a "
                   "point (0.4889).\n",
       .status = 1},
      {.name = "IndexZeroByDecimalComma",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nI1\n1990 2\n1991 0,7334\n" +
                                  years(3, "2", 1992)}},
       .expected = " FATAL: In data series 2, index is zero for year 1991.\n"
                   "        Zero CPUE not permitted. Please consult DOREK User's Manual.\n"
                   "NOTE:  Line 26 gives the index as \"0,7334\", which reads as the two values 0 "
                   "and 7334: a comma separates values, so a decimal comma must be written as a "
                   "point (0.7334).\n",
       .status = 1},
      {.name = "CatchZeroByDecimalComma",
       .changes = {{"SERIES", "'Index'\nCE\n1990 10 0,5\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       When effort is nonzero, catch must not be zero. CPUE=0 not allowed.\n"
                   "NOTE:  Line 17 gives the catch as \"0,5\", which reads as the two values 0 and "
                   "5: a comma separates values, so a decimal comma must be written as a point "
                   "(0.5).\n",
       .status = 1},
      {.name = "EffortZeroByDecimalComma",
       .changes = {{"SERIES", "'Index'\nCE\n1990 0,5 15\n" + years(4, "10 15", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       When effort is zero, catch must be zero.\n"
                   "NOTE:  Line 17 gives the effort as \"0,5\", which reads as the two values 0 "
                   "and 5: a comma separates values, so a decimal comma must be written as a "
                   "point (0.5).\n",
       .status = 1},
      // --- plain mistakes named as read: the run goes on as before ---
      // A CPUE beside a catch of 0 (a lost catch written 0) gives the year
      // the effort 0, so its CPUE is not fitted: a note names the lines.
      {.name = "CpueBesideCatchZeroIsNoted",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 0\n1993 36.33 25\n"
                    "1994 36.59 15"}},
       .expected = "NOTE:  Data series 1 (\"Index\") gives a CPUE beside a catch of 0 on line 19: "
                   "the CPUE of a year without catch is not fitted; write the catch, or -1 for the "
                   "CPUE.\n" +
                   kEnd0},
      // Runs of three lines or more are named by their ends; the note comes
      // before a stop that the data lead to.
      {.name = "CpuesBesideCatchesZeroAreListed",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 0\n1991 42.80 0\n1992 39.76 0\n# 1993 on\n"
                    "1993 36.33 20\n1994 36.59 0"}},
       .expected =
           "NOTE:  Data series 1 (\"Index\") gives a CPUE beside a catch of 0 on lines 17 to "
           "19 and 22: the CPUE of a year without catch is not fitted; write the catch, or "
           "-1 for the CPUE.\n"
           "FATAL: The fit has 1 observation(s) for 4 estimated parameters.\n"
           "       A fit needs more observations than estimated parameters.\n",
       .status = 1},
      // Under EFT a CPUE cannot be missing: such a year is one without
      // fishing.
      {.name = "CpueBesideCatchZeroUnderEftIsNoted",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"B1K", "B1K 0.8 0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 0\n1993 36.33 25\n"
                    "1994 36.59 15"}},
       .expected = "NOTE:  Data series 1 (\"Index\") gives a CPUE beside a catch of 0 on line 19: "
                   "the CPUE of a year without catch is not fitted; under EFT such a year is one "
                   "without fishing (effort = catch / CPUE = 0); write the catch.\n" +
                   kEnd0},
      // The CPUE written -1 beside the catch 0, as the note asks: no note.
      {.name = "CpueMissingBesideCatchZero",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 -1 0\n1993 36.33 25\n"
                    "1994 36.59 15"}},
       .expected = kEnd0},
      // Under EFT, effort 0 is a year without fishing, also beside a catch
      // written as lost; a lost effort is written -1.
      {.name = "EffortZeroCatchMissingUnderEftIsNoted",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"B1K", "B1K 0.8 0"},
                   {"FMSY", "Fmsy 0.16 0"},
                   {"SERIES",
                    "'Fleet'\nCE\n1990 0.6136 30\n1991 0 -1\n1992 0.8803 35\n1993 0.6882 25\n"
                    "1994 0.4099 15"}},
       .expected = "NOTE:  Line 18 gives effort 0 and catch -1, which is taken as a year without "
                   "fishing: effort 0 means no fishing; a lost effort is written -1, which needs "
                   "conditioning on the catch (YLD).\n" +
                   kEnd0},
      // Effort 0 and catch 0: a year without fishing as written, no note.
      {.name = "EffortAndCatchZeroUnderEft",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"},
                   {"B1K", "B1K 0.8 0"},
                   {"FMSY", "Fmsy 0.16 0"},
                   {"SERIES",
                    "'Fleet'\nCE\n1990 0.6136 30\n1991 0 0\n1992 0.8803 35\n1993 0.6882 25\n"
                    "1994 0.4099 15"}},
       .expected = kEnd0},
      // An index with the same value in every year that has one (1, 1.0
      // and 1e0 are one value; a missing year is passed over).
      {.name = "ConstantIndexWarns",
       .changes = {{"SIZES", "5 2"},
                   {"B1K", "B1K 0.8 0"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 10"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n1990 1\n1991 1.0\n1992 -1\n1993 1\n"
                                        "1994 1e0"}},
       .expected = "WARNING: Data series 2 (\"Survey\") gives the same index, 1, in all 4 of its "
                   "years with a value (lines 25 to 29); a constant index carries no trend and "
                   "fits only its q.\n"
                   "NOTE:  The run goes on with the series as read; give the index of each year, "
                   "or leave the series out with its q line and lower the number of series on "
                   "line 5.\n" +
                   kEndAtBound},
      // Two equal values are as likely two real readings: no warning.
      {.name = "TwoEqualIndexValues",
       .changes = {{"SIZES", "5 2"},
                   {"B1K", "B1K 0.8 0"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 10"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n1990 3.9\n1991 -1\n1992 -1\n1993 3.9\n"
                                        "1994 -1"}},
       .expected = kEndAtBound},
      // A percentile written as a fraction or with a point: 50, and a
      // warning at every level (a word after the trials is passed over).
      {.name = "BootstrapPercentileAsFraction",
       .changes = {{"RUN", "BOT 1 3 0.9"}},
       .expected = "WARNING: Line 3 gives the user percentile as \"0.9\", which does not read as a "
                   "whole number; it is set to 50. The percentile is a whole per cent from 30 to "
                   "95.\n"
                   "NOTE: Bootstrap mode entered -- trials:    3\n" +
                   kBotEnd1},
      {.name = "BootstrapPercentileWithAPointAtLevelZero",
       .changes = {{"RUN", "BOT 0 3 80.5"}},
       .expected = "WARNING: Line 3 gives the user percentile as \"80.5\", which does not read as "
                   "a whole number; it is set to 50. The percentile is a whole per cent from 30 to "
                   "95.\n" +
                   kEnd0},
      {.name = "BootstrapPercentileWithPerCentSign",
       .changes = {{"RUN", "BOT 0 3 90%"}},
       .expected = "WARNING: Line 3 gives the user percentile as \"90%\", which does not read as "
                   "a whole number; it is set to 50. The percentile is a whole per cent from 30 to "
                   "95.\n" +
                   kEnd0},
      // A thousands separator (digits, a comma, three digits, a point) is
      // told from a decimal comma; the CV of the line, the value after the
      // split catch, is checked as every CV.
      {.name = "ThousandsSeparatorUnderMle",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 0.2\n1992 39.76 1,700.0 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = kOddLine19 +
                   "NOTE:  The line holds \"1,700.0\", read as the two values 1 and 700.0: a comma "
                   "separates values, so a number is written without a thousands separator "
                   "(1700.0).\n"
                   "WARNING: Data series 1 (\"Index\") gives a CV above 3 on 1 of its yearly "
                   "lines, line 19 (700); a CV is a fraction (0.20 for 20 %), not a per cent.\n"
                   "NOTE:  The run goes on with the CVs as read, which weight the series as if its "
                   "observations were almost unknown.\n" +
                   kEndAtBound},
      // Two separators need no point.
      {.name = "TwoThousandsSeparators",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 1,234,567\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected =
           "WARNING: Line 19, a yearly line of data series 1, holds 5 numbers; most "
           "yearly lines of the series hold 3.\n"
           "NOTE:  The line holds \"1,234,567\", read as the three values 1, 234 and 567: a "
           "comma separates values, so a number is written without a thousands separator "
           "(1234567).\n" +
           kEndAtBound},
      // One comma before three digits and no point may be either.
      {.name = "CommaBeforeThreeDigits",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35,500\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 4 numbers; most "
                   "yearly lines of the series hold 3.\n"
                   "NOTE:  The line holds \"35,500\", read as the two values 35 and 500: a comma "
                   "separates values, so a decimal comma must be written as a point (35.500), and "
                   "a number is written without a thousands separator (35500).\n" +
                   kEnd0},
      // A thousands separator in a line whose values blanks separate is
      // noted on every line where it stands, also where every line holds
      // one number more and none is odd; a line written with commas between
      // its values is read as it stands, and four digits before the comma
      // make no thousands separator.
      {.name = "ThousandsSeparatorOnEveryLine",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 1,030.0\n1991 42.80 1,035.0\n1992 39.76 1,035.5\n"
                    "1993 36.33 1,025.0\n1994 36.59 1,015.0"}},
       .expected = thousands_note(17, "1,030.0", "1 and 030.0", "1030.0") +
                   thousands_note(18, "1,035.0", "1 and 035.0", "1035.0") +
                   thousands_note(19, "1,035.5", "1 and 035.5", "1035.5") +
                   thousands_note(20, "1,025.0", "1 and 025.0", "1025.0") +
                   thousands_note(21, "1,015.0", "1 and 015.0", "1015.0") + kEndAtBound},
      {.name = "CommasBetweenValues",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990,48.89,30\n1991,42.80,35\n1992,39.76,35\n1993,36.33,25\n"
                    "1994,36.59,15"}},
       .expected = kEnd0},
      {.name = "FourDigitsBeforeTheCommaOnEveryLine",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(5, "40 1030,500.0")}},
       .expected = kEndAtBound},
      {.name = "FourDigitsBeforeTheCommaIsADecimalComma",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 1035,500.0\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 4 numbers; most "
                   "yearly lines of the series hold 3.\n"
                   "NOTE:  The line holds \"1035,500.0\", read as the two values 1035 and 500.0: "
                   "a comma separates values, so a decimal comma must be written as a point "
                   "(1035.500.0).\n" +
                   kEndAtBound},
      // A line with a number too many and no comma: a blank inside a
      // number, or a value written twice.
      {.name = "BlankAsThousandsSeparator",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 1 035.0\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 4 numbers; most "
                   "yearly lines of the series hold 3.\n"
                   "NOTE:  The line holds \"1 035.0\", which may be one number with a blank inside "
                   "it: a blank separates values, so a number is written without a thousands "
                   "separator (1035.0).\n" +
                   kEndAtBound},
      {.name = "ValueWrittenTwice",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35 35\n"
                    "1993 36.33 25\n1994 36.59 15"}},
       .expected = "WARNING: Line 19, a yearly line of data series 1, holds 4 numbers; most "
                   "yearly lines of the series hold 3.\n"
                   "NOTE:  A value may be written twice on the line, or a number split by a "
                   "blank: a blank separates values.\n" +
                   kEnd0},
      // A Unicode space or minus sign is named with its column in the file
      // (leading blanks counted).
      {.name = "NoBreakSpacesBetweenValues",
       .changes = {{"SERIES", "'Index'\nCC\n1990\u00A048.89\u00A030\n" + years(4, "60 15", 1991)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 17\n" +
                   blank_look_alike(17, "a no-break space (U+00A0)", 5),
       .status = 1},
      {.name = "Latin1NoBreakSpace",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 60\xA0"
                    "15\n" +
                        years(4, "60 15", 1991)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 17\n" +
                   blank_look_alike(17, "the byte A0 (a no-break space in Latin-1)", 8),
       .status = 1},
      {.name = "NarrowNoBreakSpaceOnAnIndentedLine",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 60 15\n   1991 42.80\u202F35\n" + years(3, "60 15", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n" +
                   blank_look_alike(18, "a narrow no-break space (U+202F)", 14),
       .status = 1},
      {.name = "ThinSpaceInAnIndex",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 10"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n1990\u20093.9\n" + years(4, "3", 1991)}},
       .expected = "FATAL: Data error on line 25 of input file {DIR}/case.d7inp.\n"
                   "       Data series 2 needs year and value on every yearly line.\n" +
                   blank_look_alike(25, "a thin space (U+2009)", 5),
       .status = 1},
      {.name = "UnicodeMinusSign",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 60 15\n1991 \u22121 35\n" + years(3, "60 15", 1992)}},
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line 18\n"
                   "NOTE:  Line 18 holds a minus sign (U+2212) in column 6, which the reader "
                   "takes as a letter, not as the sign -: write the sign with the plain - (a "
                   "missing value is -1).\n",
       .status = 1},
      // A biomass series below the year's catch in most of its years with
      // one: most often a relative index typed as a biomass. Below in a
      // year or two is no slip.
      {.name = "BiomassBelowTheCatches",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 1 0 1.0"},
                   {"SERIES", kSeries + "\n'Survey'\nB0\n" + years(5, "0.03")}},
       .expected = "WARNING: Data series 2 (\"Survey\"), a biomass series (B0), lies below the "
                   "year's catch in 5 of its 5 years with a catch (lines 25 to 29), which no "
                   "stock can: a biomass series gives the biomass itself, on the scale of the "
                   "catches.\n" +
                   kBiomassIndexNote + kEnd0 +
                   worse_than_mean({"1 (\"Index\"): R-squared -32.411"}) + kAtBound},
      {.name = "BiomassBelowTheCatchesInMostYears",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 1 0 1.0"},
                   {"SERIES",
                    kSeries + "\n'Survey'\nB2\n1990 0.05\n1991 -1\n1992 0.04\n1993 90\n1994 0.02"}},
       .expected = "WARNING: Data series 2 (\"Survey\"), a biomass series (B2), lies below the "
                   "year's catch in 3 of its 4 years with a catch (lines 25, 27 and 29), which no "
                   "stock can: a biomass series gives the biomass itself, on the scale of the "
                   "catches.\n" +
                   kBiomassIndexNote + kEnd0 + kNegativeCorrelation +
                   worse_than_mean({"1 (\"Index\"): R-squared -39.360",
                                    "2 (\"Survey\"): R-squared -0.321"})},
      {.name = "BiomassBelowTheCatchesInAFewYears",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 1 0 1.0"},
                   {"SERIES",
                    kSeries + "\n'Survey'\nB0\n1990 20\n1991 40\n1992 300\n1993 250\n1994 200"}},
       .expected = kEnd0 + kNegativeCorrelation +
                   worse_than_mean({"1 (\"Index\"): R-squared -11.664"}) + kAtBound},
      // MSY or Fmsy fixed with its bounds on the line: most often a flag 0
      // where 1 was meant. A word after the flag is no bound.
      {.name = "MsyFixedWithBounds",
       .changes = {{"MSY", "MSY 20 0 5 100"}},
       .expected = "NOTE:  Line 11 gives MSY the flag 0, which fixes it at its guess (20); the "
                   "bounds after the flag are not read. Flag 1 estimates it.\n" +
                   kEnd0},
      {.name = "FmsyFixedWithBounds",
       .changes = {{"FMSY", "Fmsy 0.16 0 0.01 1.5"}},
       .expected = "NOTE:  Line 12 gives Fmsy the flag 0, which fixes it at its guess (0.16); "
                   "the bounds after the flag are not read. Flag 1 estimates it.\n" +
                   kEnd0},
      {.name = "MsyFixedWithARemark", .changes = {{"MSY", "MSY 20 0 fixed"}}, .expected = kEnd0},
      // A lognormal prior's standard deviation of ln x written in per cent.
      {.name = "LognormalPriorSdInPerCent",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.8 0"},
                   {"MSY", "MSY 20 1 5 100 prior lognormal 20 50"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior uniform 0.01 1.5"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 prior lognormal 0.25 3"},
                   {"SERIES", "'Index'\nCC\n" + years(5, "60 15 0.3")}},
       .expected = "WARNING: Line 11 gives the lognormal prior of MSY a standard deviation of ln "
                   "x of 50, above 3: it is a standard deviation of the log (0.5 for about 50 %), "
                   "not a per cent.\n"
                   "NOTE:  The run goes on with the prior as read, which spreads over so many "
                   "orders of magnitude that it hardly weighs on the estimates.\n" +
                   kEnd0},
      // A FIT line without its verbosity, wherever the line stands.
      {.name = "FitWithoutVerbosity",
       .changes = {{"RUN", "FIT"}},
       .expected = fit_without_verbosity(3) + kEnd0,
       .entries_after = std::set<std::string>{"case.d7inp", "case.fit"}},
      {.name = "FitWithoutVerbosityAfterAComment",
       .changes = {{"TITLE", "'Test stock'\n# the run type"}, {"RUN", "fit"}},
       .expected = fit_without_verbosity(4) + kEnd0},
      // A word or a lone sign after the trials is no percentile.
      {.name = "BootstrapTrialsWithARemark",
       .changes = {{"RUN", "BOT 0 3 - trials"}},
       .expected = kEnd0},
      {.name = "BootstrapPercentileInExponentForm",
       .changes = {{"RUN", "BOT 0 3 8e1"}},
       .expected = "WARNING: Line 3 gives the user percentile as \"8e1\", which does not read as "
                   "a whole number; it is set to 50. The percentile is a whole per cent from 30 to "
                   "95.\n" +
                   kEnd0},
      // Positions written as Bmsy/K fractions, or a bound not whole: the
      // note says what a position is.
      {.name = "PosLineInFractions",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 0.5 1 0.2 0.8 8.0"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 0.5 1 0.2 0.8 8.0\"; a pos line of GENFIT holds, "
                   "in order: pos guess flag, and when its flag is not 0 also lower upper factor; "
                   "the positions are whole per cents of K (10 to 90).\n",
       .status = 1},
      {.name = "PosBoundNotWhole",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1 20 80.5 8"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 50 1 20 80.5 8\"; with a flag other than 0 a pos "
                   "line of GENFIT holds, in order: pos guess flag lower upper factor; the "
                   "positions are whole per cents of K (10 to 90).\n",
       .status = 1},
      {.name = "GridPosLineInFractions",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 0.2 0.8 0.05 8"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 0.2 0.8 0.05 8\"; a pos line of GENGRID holds, in "
                   "order: pos lower upper step factor; the positions are whole per cents of K "
                   "(10 to 90).\n",
       .status = 1},
      // A flag that is not whole is no position: the note as before.
      {.name = "PosFlagNotWhole",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 50 1.5 20 80 8"}},
       .expected = "FATAL input error: pos parameters, input file, line 14. Check file and "
                   "User's Guide.\n"
                   "NOTE:  Line 14 holds \"pos 50 1.5 20 80 8\"; a pos line of GENFIT holds, in "
                   "order: pos guess flag, and when its flag is not 0 also lower upper factor.\n",
       .status = 1},
      // The sizes line (here line 6) gives one series, and two q lines and
      // two series follow: the note names the count.
      {.name = "MoreQLinesThanSeries",
       .changes = {{"MODEL", "LOGISTIC YLD SSE\n# years and series"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n1990 3.9\n1991 3.3\n1992 3.2\n1993 2.9\n"
                                        "1994 3.0"}},
       .expected = "FATAL input error: Unknown text at line 15. Expecting 'POS' or 'DATA'.\n"
                   "NOTE:  Line 6 gives 1 series, and so 1 q line; line 15 is one more q line. "
                   "Give the number of data series on line 6.\n",
       .status = 1},
      // --- titles cut ---
      {.name = "RunTitleCut",
       .changes = {{"TITLE", "'" + std::string(115, 'T') + "'"}},
       .expected = "NOTE:  The run title on line 2 has 115 characters; it was cut to its first "
                   "110.\n" +
                   kEnd0,
       .after_start = {{"case.fit", std::string(110, 'T') + "   Page 1"}}},
      {.name = "RunTitleOf110Kept",
       .changes = {{"TITLE", "'" + std::string(110, 'T') + "'"}},
       .expected = kEnd0},
      {.name = "SeriesTitleCut",
       .changes = {{"SERIES", "'" + std::string(45, 'I') +
                                  "'\nCC\n1990 48.89 30\n1991 42.80 "
                                  "35\n1992 39.76 35\n1993 36.33 25\n1994 36.59 15"}},
       .expected = "NOTE:  The title of data series 1 on line 15 has 45 characters; it was cut to "
                   "its first 40.\n" +
                   kEnd0},
      // A title in Windows curly quotes, in UTF-8 or Windows-1252: the
      // quotes are letters to the reader, and the note names them.
      {.name = "RunTitleInCurlyQuotes",
       .changes = {{"TITLE", "\u201CTest stock\u201D"}},
       .expected = "NOTE:  Line 2 holds more than the title read (\"\u201CTest\"); quote a title "
                   "that holds blanks, commas or a slash.\n"
                   "NOTE:  Line 2 starts the run title with the curly quote \u201C (U+201C), which "
                   "is no quote to the reader: write the title in straight quotes (\"...\" or "
                   "'...').\n" +
                   kEnd0},
      {.name = "RunTitleInWindows1252CurlyQuotes",
       .changes = {{"TITLE", "\x93Test stock\x94"}},
       .expected = "NOTE:  Line 2 holds more than the title read (\"\x93Test\"); quote a title "
                   "that holds blanks, commas or a slash.\n"
                   "NOTE:  Line 2 starts the run title with the byte 93, the curly quote \u201C of "
                   "Windows-1252, which is no quote to the reader: write the title in straight "
                   "quotes (\"...\" or '...').\n" +
                   kEnd0},
      {.name = "SeriesTitleInCurlyApostrophes",
       .changes = {{"SERIES",
                    "\u2018Index\u2019\nCC\n1990 48.89 30\n1991 42.80 "
                    "35\n1992 39.76 35\n1993 36.33 25\n1994 36.59 15"}},
       .expected = "NOTE:  Line 15 starts the title of data series 1 with the curly quote \u2018 "
                   "(U+2018), which is no quote to the reader: write the title in straight quotes "
                   "(\"...\" or '...').\n" +
                   kEnd0},
      // A title that runs past column 120, where the reader stops, is
      // counted as the file holds it.
      {.name = "RunTitlePastColumn120Cut",
       .changes = {{"TITLE", "'" + std::string(130, 'T') + "'"}},
       .expected = "NOTE:  The run title on line 2 has 130 characters; it was cut to its first "
                   "110.\n" +
                   kEnd0,
       .after_start = {{"case.fit", std::string(110, 'T') + "   Page 1"}}},
      {.name = "SeriesTitlePastColumn120Cut",
       .changes = {{"SERIES", "'" + std::string(130, 'I') +
                                  "'\nCC\n1990 48.89 30\n1991 42.80 "
                                  "35\n1992 39.76 35\n1993 36.33 25\n1994 36.59 15"}},
       .expected = "NOTE:  The title of data series 1 on line 15 has 130 characters; it was cut "
                   "to its first 40.\n" +
                   kEnd0},
      // --- starting guesses and their bounds ---
      {.name = "MsyGuessAboveItsBounds",
       .changes = {{"MSY", "MSY 200 1 5 100"}},
       .expected = "FATAL: MSY bounds do not include starting guess.\n"
                   "NOTE:  Line 11 gives the guess 200 and the bounds 5 and 100; an estimated "
                   "parameter's guess must lie strictly between its bounds.\n",
       .status = 1},
      {.name = "MsyBoundsUpperFirst",
       .changes = {{"MSY", "MSY 20 1 100 5"}},
       .expected = "FATAL: MSY bounds do not include starting guess.\n"
                   "NOTE:  Line 11 gives the guess 20 and the bounds 100 and 5; the bounds are "
                   "written upper first: the lower bound comes first, then the upper.\n",
       .status = 1},
      {.name = "B1kGuessOnItsBound",
       .changes = {{"B1K", "B1K 0.2 1 0.2 1.2 penalty 0"}},
       .expected = "FATAL: B1/K bounds do not include starting guess.\n"
                   "NOTE:  Line 10 gives the guess 0.2 and the bounds 0.2 and 1.2; an estimated "
                   "parameter's guess must lie strictly between its bounds.\n",
       .status = 1},
      {.name = "FmsyBoundsUpperFirst",
       .changes = {{"FMSY", "Fmsy 0.16 1 1.5 0.01"}},
       .expected =
           "FATAL: Fmsy bounds do not include starting guess.\n"
           "NOTE:  Line 12 gives the guess 0.16 and the bounds 1.5 and 0.01; the bounds are "
           "written upper first: the lower bound comes first, then the upper.\n",
       .status = 1},
      // A comment line moves the q line to line 14.
      {.name = "QGuessOutsideItsBoundsAfterAComment",
       .changes = {{"FMSY", "Fmsy 0.16 1 0.01 1.5\n# catchability"}, {"Q", "q 2 1 1.0 0.01 1.0"}},
       .expected = " FATAL: bounds on q(1) do not include starting guess.\n"
                   "NOTE:  Line 14 gives the guess 2 and the bounds 0.01 and 1; an estimated "
                   "parameter's guess must lie strictly between its bounds.\n",
       .status = 1},
      // The cautions name the line read (once fixed texts, lines 14 and
      // 15, of an older layout).
      {.name = "MsyGuessCautionNamesItsLine",
       .changes = {{"RUN", "FIT 1"}, {"MSY", "MSY 2 1 1 100"}},
       .expected = " CAUTION: Guess for MSY seems too low.  Average nonzero catch is 2.80E+01.\n"
                   "          Guess on line 11 of file '{DIR}/case.d7inp' is 2.00E+00.\n" +
                   kFitEnd1},
      {.name = "B1kGuessCautionNamesItsLineAfterAComment",
       .changes = {{"RUN", "FIT 1"},
                   {"SEED", "1234\n# start"},
                   {"B1K", "B1K 1.1 1 0.2 1.2 penalty 0"}},
       .expected = " CAUTION: Guess for B1/K seems too high.  Normal range is 0 to 1.\n"
                   "    Value on line 11 of file '{DIR}/case.d7inp' is:   1.10\n\n" +
                   kFitEnd1},
      // A series with no value in any year: the stop names the series, the
      // note its title, its line and why.
      {.name = "SeriesWithEveryValueMissing",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", kSeries + "\n'Survey'\nI1\n" + years(5, "-1")}},
       .expected =
           "FATAL: Series 2 has no index data.\n"
           "NOTE:  Data series 2, \"Survey\" on line 23, gives no index in any year: every "
           "yearly line gives it as missing. Give the series a value in some year, or leave "
           "it out with its q line and lower the number of series.\n",
       .status = 1},
      {.name = "CatchSeriesWithoutEffort",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.5 1 1.0 0.01 1.0\nq 0.25 1 1.0 0.01 1.0"},
                   {"SERIES", "'Fleet'\nCE\n" + years(5, "-1 5") + "\n" + kSeries}},
       .expected = "FATAL: Series 1 has no index data.\n"
                   "NOTE:  Data series 1, \"Fleet\" on line 16, gives no CPUE in any year: no "
                   "yearly line gives both an effort and a catch above 0. Give the series a value "
                   "in some year, or leave it out with its q line and lower the number of "
                   "series.\n",
       .status = 1},
      {.name = "IndexMissing",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nb1\n" + years(4, "2") +
                                  "\n1994 -999"}},
       // A biomass of 2 beside catches of 15 is warned of too.
       .expected = "NOTE:  Line 29 gives the biomass -999, which is taken as missing: a negative "
                   "value marks a missing one (written -1).\n"
                   "WARNING: Data series 2 (\"B\"), a biomass series (B1), lies below the year's "
                   "catch in 4 of its 4 years with a catch (lines 25 to 28), which no stock can: a "
                   "biomass series gives the biomass itself, on the scale of the catches.\n" +
                   kBiomassIndexNote + kEndAtBound},  // flat data
      {.name = "YearsNotContiguous",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 60 15\n1991 55 20\n1993 50 25\n1994 45 25\n"
                    "1995 40 20"}},
       .expected = "\nFATAL: Non-contiguous year IDs in input file.  Values are:   1991   1993\n"
                   "NOTE:  Line 19, yearly line 3 of data series 1, gives the year 1993 after "
                   "1991; series 1 sets the years: one line for each year, in order.\n",
       .status = 1},
      // Two yearly lines out of order, after a comment line.
      {.name = "YearsOutOfOrder",
       .changes = {{"SERIES",
                    "'Index'\nCC\n1990 60 15\n# 1992 before 1991\n1992 50 25\n1991 55 20\n"
                    "1993 45 25\n1994 40 20"}},
       .expected = "\nFATAL: Non-contiguous year IDs in input file.  Values are:   1990   1992\n"
                   "NOTE:  Line 19, yearly line 2 of data series 1, gives the year 1992 after "
                   "1990; series 1 sets the years: one line for each year, in order.\n",
       .status = 1},
      {.name = "SecondSeriesOtherYears",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES",
                    "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nI1\n1989 2\n" + years(4, "2")}},
       .expected = "\nFATAL: Year of fishery #2 does not match fishery #1.\n"
                   "Expected:  1990    Year found:  1989\n"
                   "NOTE:  Line 25, yearly line 1 of data series 2, gives the year 1989 where "
                   "series 1 gives 1990; every series has one line for each year of series 1, in "
                   "the same order.\n",
       .status = 1},
      // A later series that skips a year.
      {.name = "SecondSeriesSkipsAYear",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES",
                    "'A'\nCC\n" + years(5, "60 15") + "\n'B'\nI1\n1990 2\n" + years(4, "2", 1992)}},
       .expected = "\nFATAL: Year of fishery #2 does not match fishery #1.\n"
                   "Expected:  1991    Year found:  1992\n"
                   "NOTE:  Line 26, yearly line 2 of data series 2, gives the year 1992 where "
                   "series 1 gives 1991; every series has one line for each year of series 1, in "
                   "the same order.\n",
       .status = 1},
      // The constant index of series A is warned of before the stop.
      {.name = "NoCatchSeries",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
                   {"SERIES", "'A'\nI0\n" + years(5, "3") + "\n'B'\nB1\n" + years(5, "2")}},
       .expected = "WARNING: Data series 1 (\"A\") gives the same index, 3, in all 5 of its "
                   "years with a value (lines 18 to 22); a constant index carries no trend and "
                   "fits only its q.\n"
                   "NOTE:  The run goes on with the series as read; give the index of each year, "
                   "or leave the series out with its q line and lower the number of series on "
                   "line 5.\n"
                   "\nFATAL: No data series have qtype of 'CE' or 'CC.'  At least one such "
                   "series is required.\n",
       .status = 1},
      {.name = "LastYearHasNoFollowingYear",
       .changes = {{"SERIES",
                    "'Index'\nCC\n2147483643 60 15\n2147483644 55 20\n"
                    "2147483645 50 25\n2147483646 45 25\n2147483647 40 20"}},
       .expected = "FATAL: Data error on line 21 of input file {DIR}/case.d7inp.\n"
                   "       Year 2147483647 is out of range.\n",
       .status = 1},
  };
  return k;
}

// n yearly lines from 1990 on, the value a in even years and b in odd.
std::string alternating_years(int n, const char* a, const char* b) {
  std::string s;
  for (int j = 0; j < n; ++j) s += std::to_string(1990 + j) + " " + (j % 2 == 0 ? a : b) + "\n";
  s.pop_back();
  return s;
}

// Settings of a run that has more series or years than the template; its
// index series are nearly flat (but not constant, which draws a warning).
std::string many_series_input(int nq, int nyr, const std::string& last_series,
                              const std::string& q_line = "q 0.5 1 1.0 0.01 1.0",
                              const Lines& more = {}) {
  Lines changes = {{"SIZES", std::to_string(nyr) + " " + std::to_string(nq)}};
  changes.insert(changes.end(), more.begin(), more.end());
  std::string q, series = "'A'\nCC\n" + years(nyr, "60 15");
  for (int i = 1; i <= nq; ++i) q += std::string(i > 1 ? "\n" : "") + q_line;
  for (int i = 2; i < nq; ++i) series += "\n'I'\nI1\n" + alternating_years(nyr, "2", "2.1");
  if (nq > 1) series += "\n" + last_series;
  changes.push_back({"Q", q});
  changes.push_back({"SERIES", series});
  return make_input(changes);
}

// The nearly flat index series first to last of many_series_input(12,
// 150, ...) with only MSY estimated: the fit explains each worse than its
// mean.
std::vector<std::string> flat_series_worse_than_mean(int first, int last) {
  std::vector<std::string> series;
  for (int i = first; i <= last; ++i)
    series.push_back(std::to_string(i) + " (\"I\"): R-squared -792873.862");
  return series;
}

const std::vector<Case>& generated_cases() {
  static const std::vector<Case> k = {
      // The series number of message 1575 has one column: 10 prints "*".
      {.name = "TenthSeriesOtherYears",
       .expected = "\nFATAL: Year of fishery #* does not match fishery #1.\n"
                   "Expected:  1990    Year found:  1991\n"
                   "NOTE:  Line 89, yearly line 1 of data series 10, gives the year 1991 where "
                   "series 1 gives 1990; every series has one line for each year of series 1, in "
                   "the same order.\n",
       .status = 1,
       .raw = many_series_input(10, 5, "'J'\nI1\n1991 2\n" + years(4, "2"))},
      // The line number of message 350 has two columns: 100 prints "**".
      {.name = "UnreadableCatchLineBeyondLine99",
       .expected = " Data error: fishery # 1: {DIR}/case.d7inp, line **\n"
                   "NOTE:  Value 2 of the line, \"sixty\", is not a number; a missing value is "
                   "written -1.\n",
       .status = 1,
       .raw = make_input({{"SIZES", "90 1"},
                          {"SERIES", "'A'\nCC\n" + years(83, "60 15") + "\n2073 sixty 15\n" +
                                         years(6, "60 15")}})},
      // Only MSY is estimated, so that the fit of these flat data stays small.
      {.name = "TwelveSeriesOneHundredFiftyYears",
       .expected = "WARNING: Data series 12 (\"L\"), a biomass series (B0), lies below the year's "
                   "catch in 150 of its 150 years with a catch (lines 1700 to 1849), which no "
                   "stock can: a biomass series gives the biomass itself, on the scale of the "
                   "catches.\n" +
                   kBiomassIndexNote + kEnd0 + worse_than_mean(flat_series_worse_than_mean(2, 11)),
       .raw = many_series_input(12, 150, "'L'\nB0\n" + years(150, "5"), "q 0.5 0 1.0",
                                {{"B1K", "B1K 0.8 0"}, {"FMSY", "Fmsy 0.16 0"}})},
  };
  return k;
}

// A title of "x" and n "é" (two bytes each), quoted.
std::string accented_title(int n) {
  std::string t = "'x";
  for (int i = 0; i < n; ++i) t += "\xC3\xA9";
  return t + "'";
}

// A run title of 121 bytes and two series titles that their 40 bytes and
// the 32 of the correlation table cut inside a character: 30 "ü", and "y"
// and 12 "x€".
Lines utf8_title_changes(const char* run) {
  std::string u, e = "y";
  for (int i = 0; i < 30; ++i) u += "\xC3\xBC";
  for (int i = 0; i < 12; ++i) e += "x\xE2\x82\xAC";
  return {{"TITLE", accented_title(60)},
          {"RUN", run},
          {"SIZES", "5 2"},
          {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0.5 1 1.0 0.01 1.0"},
          {"SERIES", "'" + u + "'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n" +
                         "1993 36.33 25\n1994 36.59 15\n'" + e +
                         "'\nI1\n1990 3.9\n1991 3.3\n1992 3.2\n1993 2.9\n1994 3.0"}};
}

// The template's series with a CV column: 0.2 in every year but 1991.
std::string cv_series(const char* cv1991) {
  return std::string("'Index'\nCC\n1990 48.89 30 0.2\n1991 42.80 35 ") + cv1991 +
         "\n1992 39.76 35 0.2\n1993 36.33 25 0.2\n1994 36.59 15 0.2";
}

const std::string kBiomassTooLarge =
    "FATAL input error: The bounds of B1/K, MSY and Fmsy on lines 10, 11 and 12 allow a biomass "
    "above 1e+100\n"
    "       (K at the largest MSY and the smallest Fmsy, times the larger of 1 and the largest "
    "B1/K).\n"
    "       Give catches and biomass in larger units, or narrow the bounds.\n";

// The console lines of a fit that ended without convergence (code 1).
const std::string kNoConvergence =
    "ERROR: Unable to converge on parameter estimates.                            \n"
    "WARNING: In this condition, results are not valid.                           \n"
    "Another run with new starting estimates and/or seed is recommended.          \n";

const std::string kNoCatch =
    "FATAL: No year has a total catch above 0 (a catch of 4.4E-16 or less counts as 0).\n"
    "       A surplus-production model cannot be fitted without catches.\n";
// The note before it, of the template's series with a CPUE and no catch
// in every year.
const std::string kCpueWithoutCatch =
    "NOTE:  Data series 1 (\"Index\") gives a CPUE beside a catch of 0 on lines 17 to 21: the CPUE "
    "of a year without catch is not fitted; write the catch, or -1 for the CPUE.\n";

// A second series of weight 0 whose index of 1e+300 no model value with
// its fixed q of 1e-15 comes near: its residual is infinite, and 0 times
// that is no number, for every parameter vector the fit can try.
Lines not_finite_changes(Lines more) {
  more.push_back({"SIZES", "5 2"});
  more.push_back({"Q", "q 0.25 1 1.0 0.01 1.0\nq 1e-15 0 0"});
  more.push_back({"SERIES",
                  "'Index'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n"
                  "1993 36.33 25\n1994 36.59 15\n'B'\nI1\n1990 3.9\n1991 1e300\n"
                  "1992 3.2\n1993 2.9\n1994 3.0"});
  return more;
}

const std::string kNotFiniteEnd =
    "\nWARNING: The fit ended with an objective or estimate that is not a finite number.\n"
    "         Its results are not valid--see output file {DIR}/case.fit.\n";
const std::string kLogisticNotFinite =
    "\n"
    " ******************************************************************************\n"
    " WARNING: Logistic fit encountered a problem.\n"
    " Fitting error code is 2.\n"
    "The objective function or an estimate is not a finite number.\n"
    " ******************************************************************************\n";

// A MAP run of the template with every output switched on (report, R
// file, .prn table, summary line) and a prior on each estimated parameter;
// more replaces the lines a case is about.
Lines map_run(const Lines& more) {
  Lines changes = {{"RUN", "FIT -111"},
                   {"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.8 1 0.2 1.2 prior uniform 0.2 1.2"},
                   {"MSY", "MSY 20 1 5 100 prior lognormal 20 0.5"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior normal 0.16 0.5"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1.0"},
                   {"SERIES", cv_series("0.2")}};
  changes.insert(changes.end(), more.begin(), more.end());  // the last change of a line holds
  return changes;
}

// The refusal of a prior on line n whose parameters define no density.
std::string bad_prior(int n, const std::string& prior, const std::string& reason) {
  return "FATAL: Input error on line " + std::to_string(n) +
         " of input file {DIR}/case.d7inp.\n       The " + prior + " defines no density:\n       " +
         reason + "\n";
}

// The refusal of a prior whose support misses its parameter's bounds.
std::string outside_bounds(const std::string& name, const std::string& note) {
  return "FATAL: The prior of " + name +
         " lies outside its bounds: no value is both within the bounds and inside the prior. "
         "Check input file!\n" +
         note + "\n";
}

const std::string kNoWeights =
    "FATAL: The series weights give no weighted observations; at least one series needs a "
    "positive weight.\n";

// The time limit of each hostile case: each ends well within a second,
// also under the sanitizers; the limit only stops a run that hangs.
constexpr int kQuick = 10;

// Hostile settings, degenerate data and odd files: each ends within a few
// seconds with its message and status (the harness stops a run that hangs).
const std::vector<Case>& hostile_cases() {
  static const std::string title109 = accented_title(54).substr(1, 109);
  static const std::vector<Case> k = {
      // --- files that are no input files ---
      {.name = "InputIsNamedPipe",
       .expected = "FATAL: Input file \"{DIR}/case.d7inp\"\n"
                   "   is not a regular file (a device, pipe or other special file).\n"
                   "   It is a named pipe (FIFO).\n",
       .status = 1,
       .input_name = "",
       .fifos = {"case.d7inp"},
       .seconds = kQuick},
      {.name = "InputIsDevZero",
       .expected = "FATAL: Input file \"{DIR}/case.d7inp\"\n"
                   "   is not a regular file (a device, pipe or other special file).\n"
                   "   It is a symbolic link to a character device.\n",
       .status = 1,
       .input_name = "",
       .links = {{"case.d7inp", "/dev/zero"}},
       .seconds = kQuick},
      {.name = "InputWithoutLineEnds",
       .expected = "FATAL input read error in DOREK input file, line 2\n"
                   "       The line is longer than 4096 characters: this is no DOREK input file.\n"
                   "NOTE:  The input file is \"{DIR}/case.d7inp\".\n",
       .status = 1,
       .raw = "DOREK-V7\n" + std::string(100000, 'x'),
       .seconds = kQuick},
      {.name = "SummaryNameTooLong",
       .expected = "FATAL: Summary file name has 600 characters; at most 512 are allowed.\n",
       .status = 1,
       .args = {"case.d7inp", std::string(600, 's')},
       .seconds = kQuick},
      // --- output names that a directory or pipe holds: refused up front ---
      {.name = "ReportNameIsDirectory",
       .expected = "FATAL: Output file \"{DIR}/case.fit\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .dirs = {"case.fit"},
       .seconds = kQuick},
      // An empty directory where the .bio goes stays, and nothing is fitted.
      {.name = "BioNameIsEmptyDirectory",
       .changes = {{"RUN", "BOT 1 3"}},
       .expected = "NOTE: Bootstrap mode entered -- trials:    3\n"
                   "FATAL: Output file \"{DIR}/case.bio\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .dirs = {"case.bio"},
       .seconds = kQuick},
      {.name = "BioNameIsDirectoryWithFiles",
       .changes = {{"RUN", "BOT 0 3"}},
       .expected = "FATAL: Output file \"{DIR}/case.bio\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .files = {{"case.bio/keep", "kept"}},
       .after = {{"case.bio/keep", "kept"}},
       .seconds = kQuick},
      {.name = "TrialTableNameIsPipe",
       .changes = {{"RUN", "BOT 0 3"}},
       .expected = "FATAL: Output file \"{DIR}/case.det\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a named pipe (FIFO).\n",
       .status = 1,
       .fifos = {"case.det"},
       .seconds = kQuick},
      // Of two outputs refused at once, the one checked first is named:
      // the trial table before the .bio file, the .prn table before the R
      // file.
      {.name = "TrialTableAndBioNamesAreDirectories",
       .changes = {{"RUN", "BOT 0 3"}},
       .expected = "FATAL: Output file \"{DIR}/case.det\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .dirs = {"case.bio", "case.det"},
       .seconds = kQuick},
      {.name = "PrnAndRFileNamesAreDirectories",
       .changes = {{"RUN", "FIT 110"}},
       .expected = "FATAL: Output file \"{DIR}/case.prn\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .dirs = {"case.rdat", "case.prn"},
       .seconds = kQuick},
      // The summary file counts only when the verbosity switches it on.
      {.name = "SummaryNameIsDirectory",
       .changes = {{"RUN", "FIT 10"}},
       .expected = "FATAL: Output file \"{DIR}/dorek.sum\"\n"
                   "   is a directory or other special file. Move it away or rename the input "
                   "file.\n"
                   "   It is a directory.\n",
       .status = 1,
       .dirs = {"dorek.sum"},
       .seconds = kQuick},
      {.name = "SummaryDirectoryUnusedAtLevelZero",
       .expected = kEnd0,
       .dirs = {"dorek.sum"},
       .seconds = kQuick},
      // --- settings at zero, negative, huge and not a number ---
      {.name = "MaxFNegative",
       .changes = {{"RESTARTS", "-1 5"}},
       .expected = "FATAL input error: Maximum F on line 8 must be above 0 when conditioning on "
                   "yield; value read: -1.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MaxFZero",
       .changes = {{"RESTARTS", "0 5"}},
       .expected = "FATAL input error: Maximum F on line 8 must be above 0 when conditioning on "
                   "yield; value read: 0.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MaxFTiny",
       .changes = {{"RESTARTS", "1e-300 5"}},
       .expected = "FATAL input error: Maximum F on line 8 (1e-300) is not above the smallest Fmsy "
                   "on line 12 (0.01):\n"
                   "       no year could be fished at Fmsy.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MaxFNegativeInBootstrap",
       .changes = {{"RUN", "BOT 0 3"}, {"RESTARTS", "-1 5"}},
       .expected = "FATAL input error: Maximum F on line 8 must be above 0 when conditioning on "
                   "yield; value read: -1.\n",
       .status = 1,
       .seconds = kQuick},
      // A fixed Fmsy is the smallest one.
      {.name = "MaxFBelowFixedFmsy",
       .changes = {{"RESTARTS", "0.1 5"}, {"FMSY", "Fmsy 0.16 0"}},
       .expected = "FATAL input error: Maximum F on line 8 (0.1) is not above the smallest Fmsy on "
                   "line 12 (0.16):\n"
                   "       no year could be fished at Fmsy.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MaxFNotANumber",
       .changes = {{"RESTARTS", "nan 5"}},
       .expected = "FATAL input error: Maximum F, N restarts, on line 8 (real number and integer "
                   "required).\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MaxFHugeAccepted",
       .changes = {{"RESTARTS", "1e300 5"}},
       .expected = kEnd0,
       .seconds = kQuick},
      // Under effort conditioning no catch is matched by F: MAXF plays no part.
      {.name = "MaxFNegativeUnderEffortConditioning",
       .changes = {{"MODEL", "LOGISTIC EFT SSE"}, {"RESTARTS", "-1 5"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "RestartsAtTheirLimit",
       .changes = {{"RESTARTS", "5.0 100"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "RestartsAboveTheirLimit",
       .changes = {{"RESTARTS", "5.0 101"}},
       .expected = "FATAL input error: N restarts on line 8 is 101; at most 100 restarts that must "
                   "agree are allowed.\n",
       .status = 1,
       .seconds = kQuick},
      // 1000 (NRNEED0 - 1) would not fit an integer.
      {.name = "RestartsHuge",
       .changes = {{"RESTARTS", "5.0 2147483647"}},
       .expected = "FATAL input error: N restarts on line 8 is 2147483647; at most 100 restarts "
                   "that must agree are allowed.\n",
       .status = 1,
       .seconds = kQuick},
      // The restart limit of a bootstrap's fits overflowed an int at 3000000.
      {.name = "RestartsTooManyInBootstrap",
       .changes = {{"RUN", "BOT 0 3"}, {"RESTARTS", "5.0 3000000"}},
       .expected = "FATAL input error: N restarts on line 8 is 3000000; at most 100 restarts "
                   "that must agree are allowed.\n",
       .status = 1,
       .seconds = kQuick},
      // 100000 restarts that must agree kept a generalized fit running for hours.
      {.name = "RestartsTooManyForGeneralized",
       .changes = {{"MODEL", "GENFIT YLD SSE"},
                   {"RESTARTS", "5.0 100000 48"},
                   {"POS", "pos 50 1 20 80 8"}},
       .expected = "FATAL input error: N restarts on line 8 is 100000; at most 100 restarts "
                   "that must agree are allowed.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "RestartsNegativeRaised",
       .changes = {{"RESTARTS", "5.0 -5"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "SearchTrialsHugeWithoutSearch",
       .changes = {{"SEARCH", "0 2147483647"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "SearchTrialsNegative",
       .changes = {{"SEARCH", "2 -5"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "SearchModeHuge",
       .changes = {{"SEARCH", "2147483647 10"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "TolerancesHugeResetSilently",
       .changes = {{"EPS", "1e300 1e300 1e300"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "ToleranceNotANumber",
       .changes = {{"EPS", "nan 3e-8 1e-4"}},
       .expected =
           "FATAL input error: Convergence criteria, line 7 (three real numbers required).\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "SeedLargestNegative",
       .changes = {{"SEED", "-2147483647"}},
       .expected = kEnd0,
       .seconds = kQuick},
      // --- guesses and bounds whose range makes the model overflow ---
      {.name = "MsyUpperBoundHuge",
       .changes = {{"MSY", "MSY 20 1 5 1e308"}},
       .expected = kBiomassTooLarge,
       .status = 1,
       .seconds = kQuick},
      // Neither bound alone: K = 2 MSY/Fmsy = 2e+105.
      {.name = "MsyUpperAndFmsyLowerBoundTogether",
       .changes = {{"MSY", "MSY 20 1 5 1e90"}, {"FMSY", "Fmsy 0.16 1 1e-15 1.5"}},
       .expected = kBiomassTooLarge,
       .status = 1,
       .seconds = kQuick},
      {.name = "FixedB1KHuge",
       .changes = {{"B1K", "B1K 1e308 0"}},
       .expected = kBiomassTooLarge,
       .status = 1,
       .seconds = kQuick},
      // A lower bound at or below 2^-51 is replaced by the default 0.01.
      {.name = "FmsyLowerBoundDefaulted",
       .changes = {{"FMSY", "Fmsy 0.16 1 1e-300 1.5"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "MsyBoundsTooFarApart",
       .changes = {{"MSY", "MSY 20 1 -1.7e308 1.7e308"}},
       .expected = "FATAL input error: MSY bounds on line 11 (-1.7e+308 and 1.7e+308) are too far "
                   "apart:\n"
                   "       their difference is no finite number.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "MsyBoundInfinite",
       .changes = {{"MSY", "MSY 20 1 5 1e999"}},
       .expected = "FATAL input error: MSY parameters, input file, line 11. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 11 holds \"MSY 20 1 5 1e999\"; with a flag other than 0 the MSY "
                   "line holds, in order: MSY guess flag lower upper.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "B1KGuessNotANumber",
       .changes = {{"B1K", "B1K nan 1 0.2 1.2 penalty 0"}},
       .expected = "FATAL input error: B1/K parameters, input file, line 10. Check file and User's "
                   "Guide.\n"
                   "NOTE:  Line 10 holds \"B1K nan 1 0.2 1.2 penalty 0\"; the B1K line holds, in "
                   "order: B1K guess flag, and when "
                   "its flag is not 0 also lower upper penalty weight.\n",
       .status = 1,
       .seconds = kQuick},
      // A parameter that is not estimated must have a value above 0: at 0
      // or below every vector draws a penalty (a guess of 0 with flag 0 is
      // held to the bounds of 0).
      {.name = "FixedB1KZero",
       .changes = {{"B1K", "B1K 0 0"}},
       .expected = "FATAL input error: B1/K on line 10 is not estimated, and its value 0 is not "
                   "above 0:\n"
                   "       give a value above 0 or estimate it.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "FixedFmsyNegative",
       .changes = {{"FMSY", "Fmsy -0.2 0"}},
       .expected = "FATAL input error: Fmsy on line 12 is not estimated, and its value -0.2 is "
                   "not above 0:\n"
                   "       give a value above 0 or estimate it.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "FixedQZero",
       .changes = {{"Q", "q 0 0 1.0"}},
       .expected = "FATAL input error: q on line 13 is not estimated, and its value 0 is not "
                   "above 0:\n"
                   "       give a value above 0 or estimate it.\n",
       .status = 1,
       .seconds = kQuick},
      // The q of a biomass series is 1 whatever its line says.
      {.name = "FixedQZeroOfBiomassSeries",
       .changes = {{"SIZES", "5 2"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0\nq 0 0 1.0"},
                   {"SERIES",
                    "'A'\nCC\n1990 48.89 30\n1991 42.80 35\n1992 39.76 35\n"
                    "1993 36.33 25\n1994 36.59 15\n'B'\nB1\n" +
                        years(5, "150")}},
       .expected = kEndAtBound,  // flat biomass data
       .seconds = kQuick},
      // With flag -1 the bounds stay as read: a guess of 0 becomes one
      // from the data within them.
      {.name = "FixedB1KZeroWithBoundsAccepted",
       .changes = {{"B1K", "B1K 0 -1 0.2 1.2 penalty 0"}},
       .expected = kEnd0,
       .seconds = kQuick},
      {.name = "CatchAboveTheLargestBiomass",
       .changes = {{"SERIES", "'Index'\nCC\n1990 48.89 1e300\n" + years(4, "45 30", 1991)}},
       .expected = "FATAL: Data error on line 17 of input file {DIR}/case.d7inp.\n"
                   "       A catch of 1e+300 is above 1e+100, the largest biomass the model "
                   "allows.\n",
       .status = 1,
       .seconds = kQuick},
      // Values below that limit are data, however odd. A CPUE of 2^63 - 1
      // under effort conditioning: the least absolute values fit the other
      // years and end normally.
      {.name = "IndexHugeUnderEffortLav",
       .changes = {{"MODEL", "LOGISTIC EFT LAV"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 9223372036854775807 35\n"
                    "1992 39.76 35\n1993 36.33 25\n1994 36.59 15"}},
       .expected = kEnd0 + worse_than_mean({"1 (\"Index\"): R-squared -0.250"}),
       .seconds = kQuick},
      // A catch of 2^63 - 1 gives an effort that drives every stock the fit
      // tries to collapse: no convergence (code 1), said as such.
      {.name = "CatchHugeUnderEffortLav",
       .changes = {{"MODEL", "LOGISTIC EFT LAV"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30\n1991 42.80 9223372036854775807\n"
                    "1992 39.76 35\n1993 36.33 25\n1994 36.59 15"}},
       .expected = kNoConvergence + kEndAtBound +
                   "         Every parameter vector tried drew a penalty (objective  1.000E+28):\n"
                   "         the fit did not converge. Check the fixed parameters, guesses and "
                   "bounds.\n",
       .status = 0,
       .seconds = kQuick},
      // --- series weights ---
      {.name = "SeriesWeightNegative",
       .changes = {{"Q", "q 0.25 1 -1 0.01 1.0"}},
       .expected = "FATAL input error: Series weight -1 on line 13: it must not be negative.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "SeriesWeightHuge",
       .changes = {{"Q", "q 0.25 1 1e301 0.01 1.0"}},
       .expected = "FATAL input error: Series weight 1e+301 on line 13: it must not be above "
                   "1e+300.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "SeriesWeightZeroUnderLikelihood",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"}, {"Q", "q 0.25 1 0 0.01 1.0"}},
       .expected = "FATAL input error: Series weight 0 on line 13: the MLE and MAP objectives "
                   "divide the CV by it, so it must be above 0.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "SeriesWeightZeroInBootstrap",
       .changes = {{"RUN", "BOT 0 3"}, {"Q", "q 0.25 1 0 0.01 1.0"}},
       .expected = "FATAL input error: Series weight 0 on line 13: a bootstrap scales the "
                   "residuals of the series by it, so it must be above 0.\n",
       .status = 1,
       .seconds = kQuick},
      // Every weight 0 (allowed one by one under SSE and LAV): refused as
      // read, before the report's overwrite question.
      {.name = "SeriesWeightsAllZero",
       .changes = {{"RUN", "FIT 1"}, {"Q", "q 0.25 1 0 0.01 1.0"}},
       .expected = kNoWeights + "NOTE:  The q line, line 13, gives the series the weight 0 (its "
                                "fourth value).\n",
       .status = 1,
       .files = {{"case.fit", "an earlier report\n"}},
       .after = {{"case.fit", "an earlier report\n"}},
       .seconds = kQuick},
      {.name = "SeriesWeightsAllZeroOfTwoSeries",
       .changes = {{"MODEL", "LOGISTIC YLD LAV"},
                   {"SIZES", "5 2"},
                   {"Q", "q 0.25 1 0 0.01 1.0\n# survey\nq 0.5 1 0 0.01 1.0"},
                   {"SERIES", kSeries + "\n'B'\nI1\n" + years(5, "2")}},
       .expected = kNoWeights + "NOTE:  The q lines, lines 13 to 15, give every series the weight "
                                "0 (their fourth value).\n",
       .status = 1,
       .seconds = kQuick},
      // --- CVs of the likelihood objectives ---
      {.name = "CvZero",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"}, {"SERIES", cv_series("0")}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       The CV must be above 0 with the MLE and MAP objectives; value read: "
                   "0.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "CvNegative",
       .changes = {{"MODEL", "LOGISTIC YLD MAP"},
                   {"B1K", "B1K 0.8 0"},
                   {"MSY", "MSY 20 1 5 100 prior uniform 5 100"},
                   {"FMSY", "Fmsy 0.16 1 0.01 1.5 prior uniform 0.01 1.5"},
                   {"Q", "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1.0"},
                   {"SERIES", cv_series("-0.2")}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       The CV must be above 0 with the MLE and MAP objectives; value read: "
                   "-0.2.\n",
       .status = 1,
       .seconds = kQuick},
      // 1 + (1e-9)^2 rounds to 1.
      {.name = "CvTooSmallForItsWeight",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"}, {"SERIES", cv_series("1e-9")}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       CV 1e-09 with series weight 1 gives a log variance ln(1 + "
                   "(CV/weight)^2) of 0;\n"
                   "       it must be above 0 and finite.\n",
       .status = 1,
       .seconds = kQuick},
      {.name = "CvTooLarge",
       .changes = {{"MODEL", "LOGISTIC YLD MLE"}, {"SERIES", cv_series("1e200")}},
       .expected = "FATAL: Data error on line 18 of input file {DIR}/case.d7inp.\n"
                   "       CV 1e+200 with series weight 1 gives a log variance ln(1 + "
                   "(CV/weight)^2) of inf;\n"
                   "       it must be above 0 and finite.\n",
       .status = 1,
       .seconds = kQuick},
      // The CV of a missing observation is not used.
      {.name = "CvZeroOfMissingObservation",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"MODEL", "LOGISTIC YLD MLE"},
                   {"SERIES",
                    "'Index'\nCC\n1990 48.89 30 0.2\n1991 -1 35 0\n1992 39.76 35 0.2\n"
                    "1993 36.33 25 0.2\n1994 36.59 15 0.2"}},
       .expected = kEnd0,
       .seconds = kQuick},
      // --- priors whose parameters define no density: refused as read ---
      // The template's MAP run ends normally.
      {.name = "MapRunWithEveryOutput",
       .changes = map_run({}),
       .expected = kFitEnd1,
       .seconds = kQuick},
      // A CV of 0 gave an objective that is no number: the run wrote its
      // report, R file, table and summary line of an invalid fit.
      {.name = "PriorNormalCvZero",
       .changes = map_run({{"B1K", "B1K 0.8 1 0.2 1.2 prior normal 0.3 0"}}),
       .expected = bad_prior(10, "normal prior of B1K",
                             "its CV, the second value, is 0; it must be above 0."),
       .status = 1,
       .seconds = kQuick},
      // A negative CV was squared away: the fit ran as if it were 0.5.
      {.name = "PriorNormalCvNegative",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior normal 20 -0.5"}}),
       .expected = bad_prior(11, "normal prior of MSY",
                             "its CV, the second value, is -0.5; it must be above 0."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorNormalMeanZero",
       .changes = map_run({{"FMSY", "Fmsy 0.16 1 0.01 1.5 prior normal 0 0.5"}}),
       .expected = bad_prior(12, "normal prior of Fmsy",
                             "its mean, the first value, is 0, and so is its standard deviation, "
                             "CV times mean."),
       .status = 1,
       .seconds = kQuick},
      // CV times mean is 1e+200, whose square is infinite: a flat prior.
      {.name = "PriorNormalVarianceInfinite",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior normal 1 1e200"}}),
       .expected = bad_prior(11, "normal prior of MSY",
                             "its standard deviation, CV times mean, is 1e+200: its square is no "
                             "finite number above 0."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorLognormalSdNegative",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior lognormal 800 -1"}}),
       .expected = bad_prior(11, "lognormal prior of MSY",
                             "its standard deviation of ln x, the second value, is -1; it must be "
                             "above 0."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorLognormalModeZero",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior lognormal 0 0.5"}}),
       .expected = bad_prior(11, "lognormal prior of MSY",
                             "its mode, the first value, is 0; it must be above 0."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorUniformEndsNotInOrder",
       .changes = map_run({{"B1K", "B1K 0.8 1 0.2 1.2 prior uniform 1.2 0.2"}}),
       .expected = bad_prior(10, "uniform prior of B1K",
                             "its lower end, the first value (1.2), is not below its upper end, "
                             "the second value (0.2)."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorUniformEndsEqual",
       .changes = map_run({{"B1K", "B1K 0.8 1 0.2 1.2 prior uniform 0.8 0.8"}}),
       .expected = bad_prior(10, "uniform prior of B1K",
                             "its lower end, the first value (0.8), is not below its upper end, "
                             "the second value (0.8)."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorTriangularModeOutside",
       .changes = map_run({{"FMSY", "Fmsy 0.16 1 0.01 1.5 prior triangular 0.01 2 1.5"}}),
       .expected = bad_prior(12, "triangular prior of Fmsy",
                             "its mode, the second value (2), lies outside its ends 0.01 and 1.5."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorTriangularEndsNotInOrder",
       .changes = map_run({{"FMSY", "Fmsy 0.16 1 0.01 1.5 prior triangular 1.5 0.2 0.01"}}),
       .expected = bad_prior(12, "triangular prior of Fmsy",
                             "its lower end, the first value (1.5), is not below its upper end, "
                             "the third value (0.01)."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorBetaShapeZero",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior beta 0 2 5 100"}}),
       .expected = bad_prior(11, "beta prior of MSY",
                             "its shape a, the first value, is 0; both shapes must be above 0."),
       .status = 1,
       .seconds = kQuick},
      // A q prior is checked once its series is known not to be a biomass
      // series (whose q is fixed at 1).
      {.name = "PriorBetaShapeNegative",
       .changes = map_run({{"Q", "q 0.25 1 1.0 0.01 1.0 prior beta 2 -1 0.01 1"}}),
       .expected = bad_prior(13, "beta prior of q(1)",
                             "its shape b, the second value, is -1; both shapes must be above 0."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorBetaEndsNotInOrder",
       .changes = map_run({{"SIZES", "5 2"},
                           {"Q",
                            "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1.0\n"
                            "q 0.5 1 1.0 0.01 1.0 prior beta 2 2 1 0.01"},
                           {"SERIES", cv_series("0.2") + "\n'B'\nI1\n" + years(5, "2 0.3")}}),
       .expected = bad_prior(14, "beta prior of q(2)",
                             "its lower end, the third value (1), is not below its upper end, the "
                             "fourth value (0.01)."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorBetaEndsTooFarApart",
       .changes = map_run({{"B1K", "B1K 0.8 1 0.2 1.2 prior beta 2 2 -1e308 1e308"}}),
       .expected = bad_prior(10, "beta prior of B1K",
                             "its ends -1e+308 and 1e+308 are too far apart: their difference is "
                             "no finite number."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorOfGridPositionEndsNotInOrder",
       .changes = map_run({{"MODEL", "GENGRID YLD MAP"},
                           {"RESTARTS", "5.0 5 48"},
                           {"POS", "pos 20 80 30 8 prior uniform 0.8 0.2"}}),
       .expected = "NOTE: Grid-search mode entered for generalized model.\n" +
                   bad_prior(14, "uniform prior of pos",
                             "its lower end, the first value (0.8), is not below its upper end, "
                             "the second value (0.2)."),
       .status = 1,
       .seconds = kQuick},
      // A prior that is read but never used is not checked: that of a
      // parameter held fixed by a negative flag, and that of a biomass
      // series' q.
      {.name = "PriorsNotUsedAreNotChecked",
       .changes = map_run({{"B1K", "B1K 0.8 -1 0.2 1.2 prior normal 0.8 0"},
                           {"SIZES", "5 2"},
                           {"Q",
                            "q 0.25 1 1.0 0.01 1.0 prior uniform 0.01 1.0\n"
                            "q 1 1 1.0 0.5 2 prior uniform 2 1"},
                           {"SERIES", cv_series("0.2") + "\n'B'\nB1\n" + years(5, "120 0.3")}}),
       .expected = kFitEnd1,
       .seconds = kQuick},
      // --- bounded priors that miss the bounds: refused as read, on either side ---
      // Ends below 0: no ratio of them to the bounds narrowed a bound, and
      // the fit ran at the floor of the prior with B1/K on its bound.
      {.name = "PriorWhollyBelowTheBounds",
       .changes = map_run({{"B1K", "B1K 0.8 1 0.2 1.2 prior uniform -1 -0.5"}}),
       .expected = outside_bounds("B1/K",
                                  "NOTE:  Line 10 gives B1/K the bounds 0.2 and 1.2; its uniform "
                                  "prior's support, -1 to -0.5, lies wholly below them."),
       .status = 1,
       .seconds = kQuick},
      // A q prior written on the log scale, checked with its series.
      {.name = "PriorOfQOnTheLogScale",
       .changes = map_run({{"Q", "q 0.25 1 1.0 0.01 1.0 prior triangular -4.6 -1.4 0"}}),
       .expected = outside_bounds("q(1)",
                                  "NOTE:  Line 13 gives q(1) the bounds 0.01 and 1; its triangular "
                                  "prior's support, -4.6 to 0, lies wholly below them."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorWhollyAboveTheBounds",
       .changes = map_run({{"MSY", "MSY 20 1 5 100 prior beta 2 2 200 300"}}),
       .expected = outside_bounds("MSY",
                                  "NOTE:  Line 11 gives MSY the bounds 5 and 100; its beta prior's "
                                  "support, 200 to 300, lies wholly above them."),
       .status = 1,
       .seconds = kQuick},
      // A support that ends at a bound leaves no value inside both.
      {.name = "PriorEndingAtTheLowerBound",
       .changes = map_run({{"FMSY", "Fmsy 0.16 1 0.01 1.5 prior uniform 0.001 0.01"}}),
       .expected = outside_bounds("Fmsy",
                                  "NOTE:  Line 12 gives Fmsy the bounds 0.01 and 1.5; its uniform "
                                  "prior's support, 0.001 to 0.01, lies wholly below them."),
       .status = 1,
       .seconds = kQuick},
      {.name = "PriorOfPositionWhollyAboveItsRange",
       .changes = map_run({{"MODEL", "GENFIT YLD MAP"},
                           {"RESTARTS", "5.0 5 48"},
                           {"POS", "pos 50 1 20 80 8 prior uniform 0.85 0.95"}}),
       .expected = "NOTE: Fitting generalized model by direct search.\n" +
                   outside_bounds("Bmsy/K",
                                  "NOTE:  Line 14 gives Bmsy/K the bounds 0.2 and 0.8; its uniform "
                                  "prior's support, 0.85 to 0.95, lies wholly above them."),
       .status = 1,
       .seconds = kQuick},
      // MSY bounds of 0 take their defaults from the guess (MSY/80 and 100
      // MSY): the prior is checked against those before the fit.
      {.name = "PriorBelowDefaultBounds",
       .changes = map_run({{"MSY", "MSY 20 1 0 0 prior uniform -5 -1"}}),
       .expected = outside_bounds("MSY",
                                  "NOTE:  MSY has the bounds 0.25 and 2000; its uniform prior's "
                                  "support, -5 to -1, lies wholly below them."),
       .status = 1,
       .seconds = kQuick},
      // --- degenerate data: refused before the fit ---
      {.name = "AllCatchesZero",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(5, "48 0")}},
       .expected = kCpueWithoutCatch + kNoCatch,
       .status = 1,
       .seconds = kQuick},
      // Catches below 2^-51 count as none, as everywhere in the model.
      {.name = "AllCatchesDenormal",
       .changes = {{"SERIES", "'Index'\nCC\n" + years(5, "48 1e-310")}},
       .expected = kCpueWithoutCatch + kNoCatch,
       .status = 1,
       .seconds = kQuick},
      // Refused before the report and the trial files are written.
      {.name = "AllCatchesZeroInBootstrap",
       .changes = {{"RUN", "BOT 0 3"}, {"SERIES", "'Index'\nCC\n" + years(5, "48 0")}},
       .expected = kCpueWithoutCatch + kNoCatch,
       .status = 1,
       .seconds = kQuick},
      // More estimated parameters than observations cannot give a fit.
      {.name = "OneObservationThreeParameters",
       .changes = {{"B1K", "B1K 0.8 0"},
                   {"SERIES", "'Index'\nCC\n1990 48.89 30\n" + years(4, "-1 30", 1991)}},
       .expected = "FATAL: The fit has 1 observation(s) for 3 estimated parameters.\n"
                   "       A fit needs more observations than estimated parameters.\n",
       .status = 1,
       .seconds = kQuick},
      // Nor as many: the fit would match every observation and leave no
      // residual variance.
      {.name = "AsManyObservationsAsParameters",
       .changes = {{"SERIES", "'Index'\nCC\n1990 -1 30\n" + years(4, "45 30", 1991)}},
       .expected = "FATAL: The fit has 4 observation(s) for 4 estimated parameters.\n"
                   "       A fit needs more observations than estimated parameters.\n",
       .status = 1,
       .seconds = kQuick},
      // A grid's exponent counts as an estimated parameter.
      {.name = "GridCountsItsExponent",
       .changes = {{"MODEL", "GENGRID YLD SSE"},
                   {"RESTARTS", "5.0 5 48"},
                   {"POS", "pos 20 80 5 8"},
                   {"B1K", "B1K 0.8 0"},
                   {"SERIES", "'Index'\nCC\n1990 -1 30\n" + years(4, "45 30", 1991)}},
       .expected = "FATAL: The fit has 4 observation(s) for 4 estimated parameters.\n"
                   "       A fit needs more observations than estimated parameters.\n",
       .status = 1,
       .seconds = kQuick},
      // --- fits that end on values that are no finite numbers: code 2 ---
      // The report, the R file and the summary line carry the code; the run
      // ends with a warning and exit status 1.
      {.name = "LogisticFitNotFinite",
       .changes = not_finite_changes({}),
       .expected = kEnd0 + kNotFiniteEnd,
       .status = 1,
       .seconds = kQuick,
       .writes_on_stop = true},
      {.name = "GeneralizedFitNotFinite",
       .changes = not_finite_changes(
           {{"MODEL", "GENFIT YLD SSE"}, {"RESTARTS", "5.0 5 48"}, {"POS", "pos 50 1 20 80 8"}}),
       .expected = kLogisticStart + kLogisticNotFinite + kEnd0 + kNotFiniteEnd,
       .status = 1,
       .seconds = kQuick,
       .writes_on_stop = true},
      // No Monte Carlo re-fit is tried for a grid fit that is not finite.
      {.name = "GridFitNotFinite",
       .changes = not_finite_changes(
           {{"MODEL", "GENGRID YLD SSE"}, {"RESTARTS", "5.0 5 48"}, {"POS", "pos 20 80 30 8"}}),
       .expected = kLogisticStart + kLogisticNotFinite +
                   "NOTE: Initializing with logistic estimates....\n"
                   "NOTE: Initializing with logistic estimates....\n" +
                   kEnd0 + kNotFiniteEnd,
       .status = 1,
       .seconds = kQuick,
       .writes_on_stop = true},
      // A title cut at 110 bytes keeps whole UTF-8 characters: "x" and 54
      // "é" (109 bytes) of 61.
      {.name = "TitleCutOnCharacterBoundary",
       .changes = {{"TITLE", accented_title(60)}},
       .expected = kRunTitleCut + kEnd0,
       .after_start = {{"case.fit", title109 + "    Page 1"}},
       .seconds = kQuick},
      // "x" and 69 "é" run past column 120: counted as the file holds them.
      {.name = "AccentedRunTitlePastColumn120Cut",
       .changes = {{"TITLE", accented_title(69)}},
       .expected = "NOTE:  The run title on line 2 has 70 characters; it was cut to its first "
                   "55.\n" +
                   kEnd0,
       .after_start = {{"case.fit", title109 + "    Page 1"}},
       .seconds = kQuick},
      // Series titles cut at 40 bytes, at 32 in the correlation table, and
      // where a column after an a40 field starts inside the 40th byte.
      {.name = "SeriesTitlesCutOnCharacterBoundary",
       .changes = utf8_title_changes("FIT 100"),
       .expected = kUtf8TitlesCut + kEndAtBound,  // the second series pulls q(2) to its bound
       .seconds = kQuick,
       .utf8_files = {"case.fit", "case.rdat"}},
      {.name = "BootstrapSeriesTitlesCutOnCharacterBoundary",
       .changes = utf8_title_changes("BOT 100 3"),
       .expected = kUtf8TitlesCut + kEnd0,
       .seconds = kQuick,
       .utf8_files = {"case.bot", "case.bio", "case.det", "case.rdatb"}},
      {.name = "BootstrapTitleCutOnCharacterBoundary",
       .changes = {{"TITLE", accented_title(60)}, {"RUN", "BOT 0 3"}},
       .expected = kRunTitleCut + kEnd0,
       .after_start = {{"case.bio", title109 + " "}},
       .seconds = kQuick},
  };
  return k;
}

using testing::replace_all;

using testing::read_file;
using testing::write_file;

// The settings dump: the item names in their fixed order, the values as
// written by hand from the example file.
std::string dump(const std::vector<std::string>& values) {
  static const char* const kNames[] = {
      "ILINE",    "TITLE",   "RUNTYPE",  "VERBOSE_USER", "VERBOSE",    "DO_RFILE",   "DO_SUMFILE",
      "DO_SFILE", "NBOOT",   "IPCTL",    "MODELTYPE",    "CONDTYPE",   "OBJFNTYPE",  "POSMIN",
      "POSMAX",   "POSSTEP", "POSGUES",  "MINMAXFACTOR", "MODELSHAPE", "MODCONTYPE", "NPARM",
      "NQ",       "NYR",     "ISEARCH",  "NSEARCH",      "EPS1",       "EPS2",       "EPS3",
      "MAXF",     "NRNEED0", "NSTEP",    "USRSEED",      "B1KGUES",    "B1WT",       "MSYGUES",
      "MSYMIN",   "MSYMAX",  "FMSYGUES", "FMSYMIN",      "FMSYMAX",    "QGUES",      "QMIN",
      "QMAX",     "EMPH",    "EFLAG",    "NPARME"};
  EXPECT_EQ(values.size(), std::size(kNames));
  std::string s = "&INPUT_DATA\n";
  for (size_t k = 0; k < values.size() && k < std::size(kNames); ++k)
    s += std::string(kNames[k]) + " = " + values[k] + "\n";
  return s + "/\nDevelopment stop in readinp_seven.\n";
}

// First entry given, the other 11 of the 12 series 0.
std::string series(const char* first) { return std::string(first) + " 0 0 0 0 0 0 0 0 0 0 0"; }

struct Example {
  const char* file;
  const char* report;               // report of a normal run
  std::string notes;                // console lines before the dump (and the end)
  std::string priors;               // prior lines of the debug modes
  std::vector<std::string> values;  // the dump's values
  bool fit_at_bound = false;        // the fit ends at a bound: the warning ends the run
  std::string fit = "";             // console lines of the fit, after the notes
};

const std::vector<Example>& examples() {
  static const std::vector<Example> k = {
      {"albacore-logistic.d7inp",
       "albacore-logistic.fit",
       "NOTE: Reading input file {DIR}/albacore-logistic.d7inp\n"
       "TITLE: South Atlantic albacore, logistic model, 1967-1989\n\n",
       "",
       {"{LINES}",
        "\"South Atlantic albacore, logistic model, 1967-1989\"",
        "\"FIT\"",
        "112",
        "2",
        "T",
        "T",
        "T",
        "0",
        "50",
        "\"LOGISTIC\"",
        "\"YLD\"",
        "\"SSE\"",
        "0",
        "0",
        "0",
        "0",
        "0",
        "\"L\"",
        "\"LOGYLD\"",
        "4",
        "1",
        "23",
        "1",
        "20000",
        "1e-08",
        "3e-08",
        "1e-04",
        "5",
        "8",
        "48",
        "6140893",
        "1",
        "0",
        "20",
        "5",
        "100",
        "0.16",
        "0.01",
        "1.5",
        series("0.25"),
        series("0.01"),
        series("1"),
        series("1"),
        "0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0",
        "3"}},  // B1 = K held: the fit ends normally
      {"albacore-fox-bot.d7inp",
       "albacore-fox-bot.bot",
       "NOTE: Bootstrap mode entered -- trials:  500\n"
       "NOTE: Fitting Fox exponential-yield model.\n",
       "",
       {"{LINES}",
        "\"South Atlantic albacore, Fox model, bootstrap\"",
        "\"BOT\"",
        "111",
        "1",
        "T",
        "T",
        "T",
        "500",
        "50",
        "\"FOX\"",
        "\"YLD\"",
        "\"SSE\"",
        "37",
        "37",
        "0",
        "0",
        "8",
        "\"F\"",
        "\"FOXYLD\"",
        "4",
        "1",
        "23",
        "1",
        "20000",
        "1e-08",
        "3e-08",
        "1e-04",
        "5",
        "5",
        "48",
        "2718281",
        "1",
        "0",
        "20",
        "5",
        "100",
        "0.12",
        "0.01",
        "1.5",
        series("0.25"),
        series("0.01"),
        series("1"),
        series("1"),
        "0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0",
        "3"}},
      {"albacore-genfit-map.d7inp",
       "albacore-genfit-map.fit",
       "NOTE: Fitting generalized model by direct search.\n",
       "B1/K prior values are: lognormal 0.9 0.1 0 0\n"
       "MSY prior values are: lognormal 20 0.5 0 0\n"
       "Fmsy prior values are: normal 0.16 0.5 0 0\n"
       "q prior values are: uniform 0.01 1 0 0\n",
       {"{LINES}",
        "\"South Atlantic albacore, generalized model with priors\"",
        "\"FIT\"",
        "1",
        "1",
        "F",
        "F",
        "F",
        "0",
        "50",
        "\"GENFIT\"",
        "\"YLD\"",
        "\"MAP\"",
        "25",
        "75",
        "0",
        "50",
        "8",
        "\"G\"",
        "\"GENYLD\"",
        "5",
        "1",
        "23",
        "1",
        "20000",
        "1e-08",
        "3e-08",
        "1e-04",
        "5",
        "8",
        "48",
        "777",
        "0.8",
        "0",
        "20",
        "5",
        "100",
        "0.16",
        "0.01",
        "1.5",
        series("0.25"),
        series("0.01"),
        series("1"),
        series("1"),
        "1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0",
        "5"},
       false,  // the prior of B1/K keeps both fits off its bounds
       kLogisticStart + "\nFitting generalized model....\n"},
      {"hake-genfit.d7inp",
       "hake-genfit.fit",
       "NOTE: Fitting generalized model by direct search.\n",
       "",
       {"{LINES}",
        "\"Namibian hake, generalized model, 1964-1988\"",
        "\"FIT\"",
        "1",
        "1",
        "F",
        "F",
        "F",
        "0",
        "50",
        "\"GENFIT\"",
        "\"YLD\"",
        "\"MLE\"",
        "25",
        "75",
        "0",
        "45",
        "8",
        "\"G\"",
        "\"GENYLD\"",
        "5",
        "1",
        "25",
        "2",
        "10000",
        "1e-08",
        "3e-08",
        "1e-04",
        "3",
        "8",
        "48",
        "20260214",
        "1",
        "0",
        "300",
        "100",
        "1000",
        "0.2",
        "0.02",
        "1",
        series("5e-04"),
        series("1e-05"),
        series("0.01"),
        series("1"),
        "0 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0",
        "4"},
       false,
       kLogisticStart + "\nFitting generalized model....\n"
                        "NOTE: Fit better than logistic. Skipping Monte Carlo search.\n"},
      {"hake-gengrid.d7inp",
       "hake-gengrid.fit",
       "NOTE: Grid-search mode entered for generalized model.\n",
       "",
       {"{LINES}",
        "\"Namibian hake, grid of generalized models, 1964-1988\"",
        "\"FIT\"",
        "1",
        "1",
        "F",
        "F",
        "F",
        "0",
        "50",
        "\"GENGRID\"",
        "\"YLD\"",
        "\"SSE\"",
        "20",
        "80",
        "5",
        "0",
        "8",
        "\"G\"",
        "\"GENYLD\"",
        "4",
        "1",
        "25",
        "1",
        "10000",
        "1e-08",
        "3e-08",
        "1e-04",
        "3",
        "8",
        "48",
        "4141",
        "1",
        "0",
        "300",
        "100",
        "1000",
        "0.2",
        "0.02",
        "1",
        series("5e-04"),
        series("1e-05"),
        series("0.01"),
        series("1"),
        "0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0",
        "3"},
       false,
       kLogisticStart + "\nFitting generalized model with exponent = 1.544 (Bmsy/K = 0.450)....\n"
                        "NOTE: Initializing with logistic estimates....\n"
                        "\nFitting generalized model with exponent = 1.188 (Bmsy/K = 0.400)....\n"
                        "\nFitting generalized model with exponent = .907 (Bmsy/K = 0.350)....\n"
                        "\nFitting generalized model with exponent = .681 (Bmsy/K = 0.300)....\n"
                        "\nFitting generalized model with exponent = .500 (Bmsy/K = 0.250)....\n"
                        "\nFitting generalized model with exponent = .353 (Bmsy/K = 0.200)....\n"
                        "\nFitting generalized model with exponent = 2.595 (Bmsy/K = 0.550)....\n"
                        "NOTE: Initializing with logistic estimates....\n"
                        "\nFitting generalized model with exponent = 3.390 (Bmsy/K = 0.600)....\n"
                        "\nFitting generalized model with exponent = 4.482 (Bmsy/K = 0.650)....\n"
                        "\nFitting generalized model with exponent = 6.044 (Bmsy/K = 0.700)....\n"
                        "\nFitting generalized model with exponent = 8.396 (Bmsy/K = 0.750)....\n"
                        "\nFitting generalized model with exponent = 12.215 (Bmsy/K = 0.800)....\n"
                        "\nRe-fitting with exponent: 0.500\n"},
  };
  return k;
}

// Each example as shipped, and in the second debug mode.
const std::vector<Case>& example_cases() {
  static const std::vector<Case> k = [] {
    std::vector<Case> cases;
    for (const Example& e : examples()) {
      std::string text = read_file(testing::example_path(e.file));
      std::string stem = std::string(e.file).substr(0, std::string(e.file).size() - 6);
      std::string name;
      for (char c : stem) name += c == '-' ? '_' : c;
      const std::string at_bound =
          kEnd0 +
          "\nWARNING: At least one parameter estimate is at or near a constraint.\n"
          "         Solution may be trivial--examine output file {DIR}/" +
          e.report + " carefully.\n";
      // A bootstrap example runs with 5 trials here (its 500 take minutes);
      // the debug run below reads it as shipped.
      std::string run_text = text;
      std::string notes = e.notes;
      if (const size_t bot = run_text.find("\nBOT 111 500 50\n"); bot != std::string::npos) {
        run_text.replace(bot, 16, "\nBOT 1 5 80\n");
        notes = replace_all(notes, "trials:  500", "trials:    5");
      }
      // The bootstrap runs are checked by the bootstrap tests.
      if (run_text.find("\nBOT ") == std::string::npos)
        cases.push_back({.name = name,
                       .expected = notes + e.fit + (e.fit_at_bound ? at_bound : end1(e.report)),
                       .raw = run_text,
                       .args = {e.file},
                       .input_name = e.file});
      std::string debug = text;
      EXPECT_EQ(debug.rfind("DOREK-V7\n", 0), 0u) << e.file;
      debug.replace(0, 8, "DOREK-V7 DEBUG2");
      size_t lines = std::count(text.begin(), text.end(), '\n');
      cases.push_back({.name = name + "_debug2",
                       .expected = replace_all(e.notes + e.priors + dump(e.values), "{LINES}",
                                               std::to_string(lines)),
                       .raw = debug,
                       .args = {e.file},
                       .input_name = e.file,
                       .after = {{e.report, ""}}});
    }
    // The second debug mode shows the warning of a line after the last
    // series before its dump, whose line count stays that of the last line
    // read.
    const Example& e = examples().front();
    const std::string text = read_file(testing::example_path(e.file));
    const size_t lines = std::count(text.begin(), text.end(), '\n');
    std::string debug = text + "1990   22.00   24.0\n";
    debug.replace(0, 8, "DOREK-V7 DEBUG2");
    cases.push_back(
        {.name = "YearAfterTheLastSeries_debug2",
         .expected = e.notes + e.priors + "WARNING: Line " + std::to_string(lines + 1) +
                     " and any line after it are not read: line 17 gives 23 years for each data "
                     "series.\n"
                     "NOTE:  The fit uses the years 1967 to 1989 only; notes after the data go on "
                     "comment lines (#).\n" +
                     replace_all(dump(e.values), "{LINES}", std::to_string(lines)),
         .raw = debug,
         .args = {e.file},
         .input_name = e.file,
         .after = {{e.report, ""}}});
    return cases;
  }();
  return k;
}

// The elapsed time differs from run to run.
std::string mask_time(std::string text) {
  const std::string head = "Elapsed time: ";
  const std::string tail = " seconds.";
  for (size_t at = text.find(head); at != std::string::npos; at = text.find(head, at + 1)) {
    const size_t line_end = text.find('\n', at);
    const size_t end = text.find(tail, at);
    if (end == std::string::npos || end > line_end) continue;
    text.replace(at, end + tail.size() - at, head + "{TIME}");
  }
  return text;
}

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The fit's progress records ("R:" lines, one after each simplex run),
// Monte Carlo lines and the bootstrap's trial records ("Tr:" lines) and
// notes on replaced trials: the fitting and bootstrap tests check them;
// here they are left out.
std::string drop_fit_progress(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(start, end - start);
    const std::string bare = line.back() == '\n' ? line.substr(0, line.size() - 1) : line;
    const bool progress = (starts_with(bare, "R:") && bare.size() > 2 && std::isdigit(
                               static_cast<unsigned char>(bare[2]))) ||
                          starts_with(bare, " ---Start Monte Carlo search") ||
                          starts_with(bare, " ---End Monte Carlo search") ||
                          starts_with(bare, " -  Trial ") || starts_with(bare, "Tr:") ||
                          (starts_with(bare, "NOTE: ") &&
                           bare.ends_with(" Pending trial will be replaced."));
    if (!progress) out += line;
    start = end;
  }
  return out;
}

// The offset of the first byte that does not belong to a well-formed UTF-8
// sequence (no overlong, surrogate or out-of-range forms), or npos.
size_t first_invalid_utf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    // Bytes that follow the lead byte, and the range of the first of them.
    size_t n = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b >= 0xC2 && b <= 0xDF) {
      n = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 2;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 3;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else if (b >= 0x80) {
      return i;
    }
    if (i + n >= text.size() && n > 0) return i;
    for (size_t k = 1; k <= n; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return i;
    }
    i += n + 1;
  }
  return std::string::npos;
}

// The names in dir, and below its folders.
std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    names.insert(fs::relative(e.path(), dir).string());
  return names;
}

class Dorek7Case : public ::testing::TestWithParam<Case> {};

TEST_P(Dorek7Case, ConsoleTextAndStatus) {
  const Case& c = GetParam();
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  if (!c.input_name.empty()) write_file(dir / c.input_name, c.raw ? *c.raw : make_input(c.changes));
  for (const auto& [name, text] : c.files) write_file(dir / name, text);
  for (const std::string& name : c.dirs) fs::create_directories(dir / name);
  for (const std::string& name : c.fifos) ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0) << name;
  for (const auto& [name, target] : c.links) fs::create_symlink(target, dir / name);
  for (const auto& [name, file] : c.hard_links) fs::create_hard_link(dir / file, dir / name);
  const std::set<std::string> before = entries(dir);
  std::optional<std::string> input;
  if (c.console_input) input = c.console_input;
  // A run that hangs fails here instead of blocking the test run.
  const testing::ProgramRun run = testing::run_binary(testing::program_path("dorek7"), c.args, dir,
                                                      input, std::chrono::seconds(c.seconds));
  ASSERT_FALSE(run.timed_out) << "no end within " << c.seconds << " s";
  ASSERT_LT(run.status, 128) << "ended by a signal";
  EXPECT_EQ(run.status, c.status);
  std::string expected = replace_all(kBanner + c.expected, "{DIR}", dir.string());
  EXPECT_EQ(drop_fit_progress(mask_time(run.out)), expected);
  EXPECT_EQ(run.err, "");
  if (run.status == 1 && !c.writes_on_stop) {
    EXPECT_EQ(entries(dir), before) << "files written";
  }
  if (c.entries_after) {
    EXPECT_EQ(entries(dir), *c.entries_after) << "files after the run";
  }
  for (const auto& [name, text] : c.after)
    EXPECT_EQ(mask_time(read_file(dir / name)), replace_all(text, "{DIR}", dir.string())) << name;
  for (const std::string& name : c.dirs) EXPECT_TRUE(fs::is_directory(dir / name)) << name;
  for (const auto& [name, line] : c.after_start) {
    const std::string text = read_file(dir / name);
    EXPECT_EQ(text.substr(0, text.find('\n')), line) << name;
  }
  for (const std::string& name : c.utf8_files) {
    const std::string text = read_file(dir / name);
    const size_t bad = first_invalid_utf8(text);
    EXPECT_EQ(bad, std::string::npos)
        << name << " at byte " << bad << ": " << text.substr(bad < 60 ? 0 : bad - 60, 70);
  }
}

std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Input, Dorek7Case, ::testing::ValuesIn(cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Generated, Dorek7Case, ::testing::ValuesIn(generated_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Hostile, Dorek7Case, ::testing::ValuesIn(hostile_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Examples, Dorek7Case, ::testing::ValuesIn(example_cases()), case_name);

}  // namespace
}  // namespace dorek
