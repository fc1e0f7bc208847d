#include "projection/control_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// Every "{dir}" in text becomes dir, every "{bsdir}" dir with "\\" for "/".
std::string with_dir(std::string text, const fs::path& dir) {
  std::string bsdir = dir.string();
  for (char& c : bsdir)
    if (c == '/') c = '\\';
  for (size_t at; (at = text.find("{dir}")) != std::string::npos;)
    text.replace(at, 5, dir.string());
  for (size_t at; (at = text.find("{bsdir}")) != std::string::npos;) text.replace(at, 7, bsdir);
  return text;
}

struct Outcome {
  int status = 0;
  std::string output;
};

// Reads the control file run.ctl of dir with the console answering answer.
Outcome read_ctl(const fs::path& dir, ProjectionState& s, const std::string& answer = "") {
  StringConsole console(answer);
  Outcome out;
  try {
    read_control_file({(dir / "run.ctl").string()}, s, console);
  } catch (const ProgramStop& stop) {
    out.status = stop.status();
  }
  out.output = console.output();
  return out;
}

// Reads ctl as the control file run.ctl beside an empty trial.bio; the
// reading must end without a stop.
std::unique_ptr<ProjectionState> read_valid_ctl(const std::string& ctl, const fs::path& dir) {
  testing::write_file(dir / "run.ctl", ctl);
  testing::write_file(dir / "trial.bio", "");
  auto s = std::make_unique<ProjectionState>();
  Outcome out = read_ctl(dir, *s);
  EXPECT_EQ(out.status, 0) << out.output;
  return s;
}

// The lines of a current-format file up to the seed, then the given
// projection lines.
std::string v4(const std::string& projection_lines) {
  return "DOREKP-V4\n\"Test run\"\ntrial.bio\n0.1\nBC 1\n0\n1 1 1\n1234\n" + projection_lines;
}

// n comment lines: after n lines the projection lines of v4 start on
// line 9 + n.
std::string comment_lines(int n) {
  std::string lines;
  for (int k = 0; k < n; ++k) lines += "# note\n";
  return lines;
}

// An older-format file: title, .bio name, output name, interval line,
// years to cut, years, then the yearly lines.
std::string old_format(const std::string& rest) { return "'Old run'\ntrial.bio\nx\n" + rest; }

const char kNoFile[] = "(no file)";
const char kReading[] = "NOTE: Reading control file (run.ctl)....\n";
const char kOldNote[] =
    "NOTE: Reading control file (run.ctl)....\n"
    "NOTE: Control file in old format. New format recommended. See User's Guide.\n";

// The note when line 1 is a comment; version: where the version line is.
std::string comment_first(const std::string& line, const std::string& version) {
  return "NOTE:  Line " + line +
         " of control file (run.ctl) is a comment, which the older format takes for its title: "
         "the current format begins with the line DOREKP-V4" +
         version +
         ", with no comment line before it; comments may stand among the projection years.\n";
}
// The note on line 3 of an older-format file that names an output.
const char kOutputNameNote[] =
    "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
    "      Character value on line 3 of CTL file is still required but is ignored.\n\n";

TEST(ControlFile, MessagesAndStops) {
  struct Case {
    const char* what;
    std::string ctl;  // kNoFile: no control file
    bool bio;         // trial.bio beside it
    bool prj;         // an old report run.prj beside it
    const char* answer;
    int status;
    std::string output;
  };
  // A refused type: the message names the file's own line, once per line,
  // and a note the years it gives.
  auto bad_type = [](const std::string& line, const std::string& note) {
    return " Input error on line " + line +
           " of control file - projected yield or effort.\n"
           "Data type must be one of (YABS, YREL, MSY, FREL, FMSY).\nNOTE:  Line " +
           std::string(trim(line)) + " gives projection " + note + ".\n";
  };
  const std::string line_form = "a projection line is \"value type\" or \"x count value type\".\n";
  auto blank_line = [](const std::string& line) {
    return " Input error on line " + line +
           " of control file - projected yield or effort.\nNOTE:  Line " + std::string(trim(line)) +
           " is blank; among the projection years each line gives years (\"value type\" or \"x "
           "count value type\"), is a comment (#) or is the \"%\" line that ends them.\n";
  };
  const std::string question = "\nWARNING: Output file run.prj exists  Overwrite? (Y/n) ";
  const std::string limit = " DOREKP input error: number of projected years exceeds 100\n";
  auto repeat_count = [](const std::string& line, const std::string& count) {
    return " Input error on line " + std::string(line.size() < 2 ? " " : "") + line +
           " of control file - projected yield or effort.\nNOTE:  Line " + line +
           " repeats its value " + count +
           " times; the count after \"x\" is the number of years, 1 or more.\n";
  };
  auto negative_value = [](const std::string& line) {
    return "FATAL: Negative projected yield or F on line " + line +
           " of control file.\nNOTE:  Projected yields and fishing mortalities must be 0 or "
           "more.\n";
  };
  const Case cases[] = {
      {"no control file", kNoFile, true, false, "", 1,
       "\nFATAL: Input file \"run.ctl\" not found.\nNOTE:  Full path: {dir}/run.ctl\n\n"},
      {"empty file", "", true, false, "", 1,
       std::string(kReading) + "Input error, line 1 of control file - title or version string.\n"},
      {"blank lines only", "\n  \n", true, false, "", 1,
       std::string(kReading) + "Input error, line 1 of control file - title or version string.\n"},
      {"no title", "DOREKP-V4\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 2 of control file - projection title (char).\n"},
      {"no .bio name", "DOREKP-V4\n'T'\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 3 of control file - BIO file name (char).\n"},
      {"no .bio file", "DOREKP-V4\n'T'\ntrial.bio\n", false, false, "", 1,
       std::string(kReading) + "FATAL: BIO file (trial.bio) not found.\n"},
      {"CV not a number", "DOREKP-V4\n'T'\ntrial.bio\nabc\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 4 of control file - CV of r (real).\n"},
      // The note names the line and says what the value is.
      {"CV below 0", "DOREKP-V4\n'T'\ntrial.bio\n-0.1\n", true, false, "", 1,
       std::string(kReading) +
           "FATAL: Bad value for CV of K in input file.\nNOTE:  CV must be between 0.0 and 1.0.\n"
           "NOTE:  Line 4 gives -0.1: the CV of MSY, which varies MSY from year to year in the "
           "projection.\n"},
      {"CV above 1", "DOREKP-V4\n'T'\ntrial.bio\n1.0001\n", true, false, "", 1,
       std::string(kReading) +
           "FATAL: Bad value for CV of K in input file.\nNOTE:  CV must be between 0.0 and 1.0.\n"
           "NOTE:  Line 4 gives 1.0001: the CV of MSY, which varies MSY from year to year in the "
           "projection.\n"},
      // After a blank line the CV stands on line 5, which the note names.
      {"CV above 1 after a blank line", "DOREKP-V4\n'T'\ntrial.bio\n\n1.5\n", true, false, "", 1,
       std::string(kReading) +
           "FATAL: Bad value for CV of K in input file.\nNOTE:  CV must be between 0.0 and 1.0.\n"
           "NOTE:  Line 5 gives 1.5: the CV of MSY, which varies MSY from year to year in the "
           "projection.\n"},
      // Mended: the messages of the first lines name the line read, not
      // its place in the layout.
      {"no title after blank lines", "\n\nDOREKP-V4\n\n\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 4 of control file - projection title (char).\n"},
      {"no .bio name after blank lines", "\nDOREKP-V4\n'T'\n\n\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 4 of control file - BIO file name (char).\n"},
      {"smoothing not an integer", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC x\n", true, false, "", 1,
       std::string(kReading) +
           "Input error, line 5 of control file - interval type and smoothing (char2, int).\n"},
      {"years to drop not an integer", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n1.5\n", true, false, "",
       1,
       std::string(kReading) +
           "Input error, line 6 of control file - starting years to drop from plots (int).\n"},
      // Mended: a negative number of years to drop is refused.
      {"negative years to drop", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n-1\n", true, false, "", 1,
       std::string(kReading) +
           "FATAL: Bad number of starting years to drop from plots (-1) on line 6 of control "
           "file.\nNOTE:  The number must be 0 or more.\n"},
      // Switches without a message of their own: a read-error report.
      {"switch not an integer", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n0\n1 x 1\n", true, false, "",
       1,
       std::string(kReading) +
           "FATAL: Read error on line 7 of control file (run.ctl): graph, PRB file and R file "
           "switches (three integers) expected.\n"},
      {"file ends in the switches", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n0\n1 1\n", true, false, "",
       1,
       std::string(kReading) +
           "FATAL: Control file (run.ctl) ends before the graph, PRB file and R file switches "
           "(three integers).\n"},
      {"seed not an integer", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n0\n1 1 1\nseed\n", true, false,
       "", 1,
       std::string(kReading) + "Input error, line 8 of control file - randum number seed (int).\n"},
      // A file that ends before the seed names the line after the last
      // value; blank lines at its end do not count.
      {"no seed", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n0\n1 1 1\n\n\n", true, false, "", 1,
       std::string(kReading) + "Input error, line 8 of control file - randum number seed (int).\n"},
      {"years to drop after a blank line", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 1\n\n-1\n", true,
       false, "", 1,
       std::string(kReading) +
           "FATAL: Bad number of starting years to drop from plots (-1) on line 7 of control "
           "file.\nNOTE:  The number must be 0 or more.\n"},
      // The "%" line is looked for on the line after the last.
      {"no \"%\" line", v4("2000 YABS\n"), true, false, "", 1,
       std::string(kReading) +
           " Input error on line 10 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 9 without the \"%\" line that ends the "
           "projection years.\n"},
      {"blank projection line", v4("2000 YABS\n\n%\n"), true, false, "", 1,
       std::string(kReading) + blank_line("10")},
      // Mended: the file's own line, not the count of one line a year
      // (which gave 12 here).
      {"blank line after a repeat and a comment line", v4("x 3 15 YABS\n# then F\n\n%\n"), true,
       false, "", 1, std::string(kReading) + blank_line("11")},
      // A line of blanks, tabs and page breaks is blank too.
      {"line of tabs and form feeds", v4("2000 YABS\n \t\f\n%\n"), true, false, "", 1,
       std::string(kReading) + blank_line("10")},
      {"value without type", v4("2000\n%\n"), true, false, "", 1,
       std::string(kReading) +
           " Input error on line  9 of control file - projected yield or effort.\n"
           "NOTE:  Line 9 holds no type after its value; " +
           line_form},
      {"101 years by a repeat line", v4("2000 YABS\nx 100 0.5 FMSY\n%\n"), true, false, "", 1,
       std::string(kReading) + limit},
      {"101 years by single lines", v4("x 100 0.5 FMSY\n2000 YABS\n%\n"), true, false, "", 1,
       std::string(kReading) + limit},
      {"repeat line without type", v4("x 3 0.1\n%\n"), true, false, "", 1,
       std::string(kReading) +
           "FATAL: Read error on line 9 of control file (run.ctl): repeat count, value and type "
           "expected.\n"},
      // Mended: a negative yield or F is refused on its line (the physical
      // line of the file), also from a repeat line that adds years.
      {"negative yield", v4("# years\n2000 YABS\n-5 YABS\n%\n"), true, false, "", 1,
       std::string(kReading) + negative_value("11")},
      {"negative F in a repeat line", v4("x 3 -0.1 FMSY\n%\n"), true, false, "", 1,
       std::string(kReading) + negative_value("9")},
      // A repeat count of 0 or less gives no year: refused on its line
      // (once taken in silence), before its value is looked at.
      {"a repeat count of 0", v4("x 0 -0.1 FMSY\n%\n"), true, false, "", 1,
       std::string(kReading) + repeat_count("9", "0")},
      {"a negative repeat count", v4("2000 YABS\n# then\nx -3 0.4 YREL\n%\n"), true, false, "", 1,
       std::string(kReading) + repeat_count("11", "-3")},
      {"zero yield and F", v4("0 YABS\nx 2 0 FREL\n%\n"), true, false, "", 0,
       std::string(kReading)},
      // Values that are not finite numbers do not read.
      {"infinite yield", v4("# one year\nInf YABS\n%\n"), true, false, "", 1,
       std::string(kReading) +
           " Input error on line 10 of control file - projected yield or effort.\n"
           "NOTE:  \"Inf\" on line 10 is not a number; " +
           line_form},
      {"F beyond single precision", v4("x 2 1e39 FMSY\n%\n"), true, false, "", 1,
       std::string(kReading) +
           "FATAL: Read error on line 9 of control file (run.ctl): repeat count, value and type "
           "expected.\n"},
      // Mended: a type outside the five stops the run after the check at the
      // "%" line, which names each refused line once, by the file's count.
      {"lower-case type", v4("# years\n2000 YABS\n0.5 yabs\n1.0 MSY\n%\n"), true, false, "", 1,
       std::string(kReading) +
           bad_type("11", "year 2 the type \"yabs\"; types are written in capitals (YABS)")},
      {"lower-case type in a repeat line", v4(comment_lines(12) + "x 10 800 yabs\n%\n"), true,
       false, "", 1,
       std::string(kReading) +
           bad_type("21", "years 1 to 10 the type \"yabs\"; types are written in capitals (YABS)")},
      {"two lines of refused types", v4("2000 YABS\nx 2 0.5 Fmsy\n1.0 FRL\nx 2 1 MSY\n%\n"), true,
       false, "", 1,
       std::string(kReading) +
           bad_type("10", "years 2 to 3 the type \"Fmsy\"; types are written in capitals (FMSY)") +
           bad_type("11", "year 4 the type \"FRL\"")},
      // A line from 100 on is named with all its digits.
      {"refused type on line 109", v4(comment_lines(100) + "1 yabs\n%\n"), true, false, "", 1,
       std::string(kReading) +
           bad_type("109", "year 1 the type \"yabs\"; types are written in capitals (YABS)")},
      // The check comes at the "%" line: a file without one stops before it.
      {"refused type and no \"%\" line", v4("0.5 yabs\n"), true, false, "", 1,
       std::string(kReading) +
           " Input error on line 10 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 9 without the \"%\" line that ends the "
           "projection years.\n"},
      // The overwrite question: "n" or "N" first stops, end of input too.
      {"answer n", v4("%\n"), true, true, "n\n", 1, std::string(kReading) + question},
      {"answer No", v4("%\n"), true, true, "No\n", 1, std::string(kReading) + question},
      {"end of input", v4("%\n"), true, true, "", 1,
       std::string(kReading) + question +
           "\nNOTE: No answer (end of input): the existing file \"run.prj\" was kept.\n"},
      {"answer y", v4("%\n"), true, true, "y\n", 0, std::string(kReading) + question + "\n"},
      {"empty answer", v4("%\n"), true, true, "\n", 0, std::string(kReading) + question + "\n"},
      {"answer with a leading blank", v4("%\n"), true, true, " n\n", 0,
       std::string(kReading) + question + "\n"},
      // The question comes after line 3: a later error follows the answer.
      {"error after the answer", "DOREKP-V4\n'T'\ntrial.bio\n2\n", true, true, "y\n", 1,
       std::string(kReading) + question +
           "\nFATAL: Bad value for CV of K in input file.\nNOTE:  CV must be between 0.0 and "
           "1.0.\nNOTE:  Line 4 gives 2: the CV of MSY, which varies MSY from year to year in the "
           "projection.\n"},

      // The older format.
      {"old: no .bio name", "'Old run'\n", true, false, "", 1,
       std::string(kOldNote) + "Input error, line 2 of control file - BIO file name.\n"},
      {"old: no output name", "'Old run'\ntrial.bio\n", true, false, "", 1,
       std::string(kOldNote) + "Input error, line 3 of control file - output file name.\n"},
      {"old: no .bio file", "'Old run'\ntrial.bio\nx\n", false, false, "", 1,
       std::string(kOldNote) + " FATAL: BIO file (trial.bio) not found.\n"},
      // A comment above the version line: the file is read in the older
      // format, after a note on line 1 and where the current format begins.
      {"a comment above the version line", "# Albacore\n" + v4("%\n"), true, false, "", 1,
       std::string(kOldNote) + comment_first("1", " (line 2 here)") + kOutputNameNote +
           " FATAL: BIO file (DOREKP-V4) not found.\n"},
      {"a blank line and comments above it", "\n#  Albacore\n#2026\n" + v4("%\n"), true, false, "",
       1,
       std::string(kOldNote) + comment_first("2", " (line 4 here)") +
           "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
           "      Character value on line 4 of CTL file is still required but is ignored.\n\n"
           " FATAL: BIO file (#2026) not found.\n"},
      {"a comment and no version line", "#Old run\ntrial.bio\nx\nBC 1\n0\n0\n", true, false, "", 0,
       std::string(kOldNote) + comment_first("1", "")},
      // A quoted title that begins with "#" is a title.
      {"a title beginning with #", "'#1 run'\ntrial.bio\nx\nBC 1\n0\n0\n", true, false, "", 0,
       std::string(kOldNote)},
      {"old: output name given", "'Old run'\ntrial.bio\nrun.prj\nBC 1\n0\n0\n", true, false, "", 0,
       std::string(kOldNote) +
           "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
           "      Character value on line 3 of CTL file is still required but is ignored.\n\n"},
      {"old: overwrite question", old_format("BC 1\n0\n0\n"), true, true, "N\n", 1,
       std::string(kOldNote) + "\n \aWARNING: Output file run.prj exists  Overwrite? (Y/n) "},
      {"old: file ends before line 4", old_format(""), true, false, "", 1,
       std::string(kOldNote) +
           "FATAL: Control file (run.ctl) ends before the interval type and smoothing (line "
           "4).\n"},
      {"old: interval type alone", old_format("PC\n0\n0\n"), true, false, "", 0,
       std::string(kOldNote) +
           "NOTE: Confidence interval parameters set to defaults (line 4 of CTL file).\n"
           "To specify, use BC or PC for interval type, then 1 or 0 for smoothing.\n"},
      {"old: years to cut not an integer", old_format("BC 1\nx\n"), true, false, "", 1,
       std::string(kOldNote) + "Input error, line 5 of control file - years to cut from plots.\n"},
      {"old: negative years to cut", old_format("BC 1\n-2\n"), true, false, "", 1,
       std::string(kOldNote) +
           "FATAL: Bad number of starting years to drop from plots (-2) on line 5 of control "
           "file.\nNOTE:  The number must be 0 or more.\n"},
      {"old: number of years unreadable", old_format("BC 1\n0\nx\n"), true, false, "", 1,
       std::string(kOldNote) + "Input error, line 6 of control file - number of years.\n"},
      {"old: blank lines before the title", "\n\n" + old_format("BC 1\nx\n"), true, false, "", 1,
       std::string(kOldNote) + "Input error, line 7 of control file - years to cut from plots.\n"},
      {"old: output name after a blank line", "'Old run'\n\ntrial.bio\nrun.prj\nBC 1\n0\n0\n", true,
       false, "", 0,
       std::string(kOldNote) +
           "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
           "      Character value on line 4 of CTL file is still required but is ignored.\n\n"},
      {"old: file ends before line 4 after a blank line", "'Old run'\n\ntrial.bio\nx\n", true,
       false, "", 1,
       std::string(kOldNote) +
           "FATAL: Control file (run.ctl) ends before the interval type and smoothing (line "
           "5).\n"},
      {"old: 101 years", old_format("BC 1\n0\n101\n"), true, false, "", 1,
       std::string(kOldNote) + "DOREKP input error: number of projected years exceeds 100\n"},
      {"old: negative years", old_format("BC 1\n0\n-1\n"), true, false, "", 1,
       std::string(kOldNote) + "DOREKP input error: number of projected years may not be < 0.\n"},
      // A file that ends before the years that line 6 gives: the line after
      // its last, and a note of how many of them it holds (as the current
      // format says where its file ends without the "%" line).
      {"old: yearly line missing", old_format("BC 1\n0\n2\n1500 y\n"), true, false, "", 1,
       std::string(kOldNote) +
           " Input error on line  8 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 7, after 1 of the 2 projection years that "
           "line 6 gives.\n"},
      {"old: 3 of 5 yearly lines", old_format("BC 1\n0\n5\n1500 y\n1500 y\n0.8 F\n"), true, false,
       "", 1,
       std::string(kOldNote) +
           " Input error on line 10 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 9, after 3 of the 5 projection years that "
           "line 6 gives.\n"},
      {"old: no yearly line", old_format("BC 1\n0\n4\n"), true, false, "", 1,
       std::string(kOldNote) +
           " Input error on line  7 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 6, before the first of the 4 projection years "
           "that line 6 gives.\n"},
      // A blank line before the number of years moves it to line 7.
      {"old: the one yearly line missing", old_format("BC 1\n\n0\n1\n"), true, false, "", 1,
       std::string(kOldNote) +
           " Input error on line  8 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 7, before the one projection year that line "
           "7 gives.\n"},
      // Mended: the file's own line, also after a blank line that the read
      // passes over (one line a year would give 8).
      {"old: yearly line unreadable after a blank line",
       old_format("BC 1\n0\n2\n1500 y\n\nabc F\n"), true, false, "", 1,
       std::string(kOldNote) +
           " Input error on line  9 of control file - projected yield or effort.\n"},
      {"old: negative yield", old_format("BC 1\n0\n2\n1500 y\n-0.5 F\n"), true, false, "", 1,
       std::string(kOldNote) + negative_value("8")},
      {"old: type of the current format", old_format("BC 1\n0\n2\n1500 y\n1500 YABS\n"), true,
       false, "", 1, std::string(kOldNote) + "Input error:   data type must be \"Y\" or \"F\".\n"},
  };
  for (const Case& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    if (c.ctl != kNoFile) testing::write_file(dir / "run.ctl", c.ctl);
    if (c.bio) testing::write_file(dir / "trial.bio", "");
    if (c.prj) testing::write_file(dir / "run.prj", "old report\n");
    auto s = std::make_unique<ProjectionState>();
    Outcome out = read_ctl(dir, *s, c.answer);
    EXPECT_EQ(out.status, c.status) << c.what;
    EXPECT_EQ(out.output, with_dir(c.output, dir)) << c.what;
    if (c.prj) {
      EXPECT_EQ(testing::read_file(dir / "run.prj"), "old report\n") << c.what;
    }
  }
}

// What a control file that reads without error leaves in the settings.
TEST(ControlFile, SettingsOfBothFormats) {
  using Years = std::vector<std::pair<double, std::string>>;
  struct Case {
    const char* what;
    const char* ctl;
    const char* title;
    IntervalType citype;
    bool smooth;
    double cv;
    bool usecv;
    bool graph, prb, rdat;
    int seed, ndrop;
    bool use_yrel;
    Years years;
  };
  const double f01 = static_cast<double>(0.1f);  // 0.100000001490116
  const IntervalType BC = IntervalType::kBiasCorrected, PC = IntervalType::kPercentile;
  const Case cases[] = {
      {"repeat line at single precision",
       "DOREKP-V4\n'Albacore'\ntrial.bio\n0\nBC 1\n2\n1 1 1\n99\nx 3 0.1 FMSY\n2000 YABS\n%\n",
       "Albacore", BC, true, 0, false, true, true, true, 99, 2, false,
       Years{{f01, "FMSY"}, {f01, "FMSY"}, {f01, "FMSY"}, {2000, "YABS"}}},
      // Lower-case version with more words; an unquoted title keeps its
      // first word; "pc" is "PC"; smoothing -1 is on; switches 1 0 -1.
      {"free-format values",
       "dorekp-v4 more words\nStock projection\ntrial.bio\n1\npc -1\n0\n1 0 -1\n-5\n%\nignored\n",
       "Stock", PC, true, 1, true, true, false, false, -5, 0, false, Years{}},
      // Values over several lines and after blank lines; "xx" is "BC";
      // comments and "X" repeats; "MSY" is stored blank-padded; "YREL"
      // switches USE_YREL on.
      {"lines, comments and types",
       "DOREKP-V4\n\n'T'\ntrial.bio\n0.25\nxx\n0\n3\n1\n1\n1\n7\n  # comment\nX 2 1.5 YREL\n"
       "0.8 MSY\n1.2, FREL\n%\n",
       "T", BC, false, 0.25, true, true, true, true, 7, 3, true,
       Years{{1.5, "YREL"}, {1.5, "YREL"}, {0.8, "MSY "}, {1.2, "FREL"}}},
      {"exactly 100 years", "DOREKP-V4\n'T'\ntrial.bio\n0\nBC 0\n0\n0 0 0\n1\nx 100 2 YABS\n%\n",
       "T", BC, false, 0, false, false, false, false, 1, 0, false, Years(100, {2.0, "YABS"})},
      // The older format: fixed switches, no CV and no seed.
      {"old format", "'Old run'\ntrial.bio\n \nPC 0\n4\n2\n1500 y\n0.8 F\n", "Old run", PC, false,
       0, false, false, true, false, 0, 4, false, Years{{1500, "YABS"}, {0.8, "FREL"}}},
      {"old format, bc 1", "'Old run'\ntrial.bio\nx\nbc 1\n0\n0\n", "Old run", BC, true, 0, false,
       false, true, false, 0, 0, false, Years{}},
      // A byte-order mark before the first line is no part of it: the file
      // reads as without, in both formats (the older one after its rewind).
      {"byte-order mark",
       "\357\273\277DOREKP-V4\n'Albacore'\ntrial.bio\n0\nBC 1\n2\n1 1 1\n99\nx 3 0.1 FMSY\n2000 "
       "YABS\n%\n",
       "Albacore", BC, true, 0, false, true, true, true, 99, 2, false,
       Years{{f01, "FMSY"}, {f01, "FMSY"}, {f01, "FMSY"}, {2000, "YABS"}}},
      {"old format after a byte-order mark",
       "\xEF\xBB\xBF'Old run'\ntrial.bio\n \nPC 0\n4\n2\n1500 y\n0.8 F\n", "Old run", PC, false, 0,
       false, false, true, false, 0, 4, false, Years{{1500, "YABS"}, {0.8, "FREL"}}},
      // A form feed is a blank: a line of page breaks alone is passed over,
      // and one before a value or a title is no part of it.
      {"form feeds",
       "DOREKP-V4\n\f\n\f'Albacore'\ntrial.bio\n0\f\nBC\f1\n\f2\n1\f1 1\n99\n\fx 3 0.1 "
       "FMSY\n\f2000\fYABS"
       "\n\f%\n",
       "Albacore", BC, true, 0, false, true, true, true, 99, 2, false,
       Years{{f01, "FMSY"}, {f01, "FMSY"}, {f01, "FMSY"}, {2000, "YABS"}}},
      {"old format, form feeds", "\f'Old run'\ntrial.bio\n\f\n\fPC\f0\n4\n2\n1500 y\n\f0.8 F\n",
       "Old run", PC, false, 0, false, false, true, false, 0, 4, false,
       Years{{1500, "YABS"}, {0.8, "FREL"}}},
      // A single number on line 4 is taken for the missing interval line:
      // the defaults, and every later value one line later.
      {"old format without interval line", "Old\ntrial.bio\nx\n3\n1\n2\n250 Y\n100 F\n", "Old", BC,
       true, 0, false, false, true, false, 0, 1, false, Years{{250, "YABS"}, {100, "FREL"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    const std::unique_ptr<ProjectionState> s = read_valid_ctl(c.ctl, dir);
    EXPECT_EQ(s->PRJTITLE, c.title) << c.what;
    EXPECT_EQ(s->CITYPE, c.citype) << c.what;
    EXPECT_EQ(s->DO_SMOOTH, c.smooth) << c.what;
    EXPECT_EQ(s->CVMSY, c.cv) << c.what;
    EXPECT_EQ(s->USECV, c.usecv) << c.what;
    EXPECT_EQ(s->DO_GRAPH, c.graph) << c.what;
    EXPECT_EQ(s->DO_PRB, c.prb) << c.what;
    EXPECT_EQ(s->DO_RDAT, c.rdat) << c.what;
    EXPECT_EQ(s->ISEED, c.seed) << c.what;
    EXPECT_EQ(s->NDROP, c.ndrop) << c.what;
    EXPECT_EQ(s->USE_YREL, c.use_yrel) << c.what;
    ASSERT_EQ(s->NPROJ, static_cast<int>(c.years.size())) << c.what;
    for (int k = 1; k <= s->NPROJ; ++k) {
      EXPECT_EQ(s->DATA(k), c.years[k - 1].first) << c.what << " year " << k;
      EXPECT_EQ(s->PTYPE(k), c.years[k - 1].second) << c.what << " year " << k;
    }
    EXPECT_EQ(s->BIOFILE, (dir / "trial.bio").string()) << c.what;
    EXPECT_EQ(s->BIOSHORT, "trial.bio") << c.what;
  }
}

TEST(ControlFile, NamesFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    const char *ctl, *prj, *prb, *rdat, *ctlshort, *prjshort;
  };
  const Case cases[] = {
      {{}, "dorekp.ctl", "dorekp.prj", "dorekp.prb", "dorekp.rdat", "dorekp.ctl", "dorekp.prj"},
      {{"run"}, "run.ctl", "run.prj", "run.prb", "run.rdat", "run.ctl", "run.prj"},
      // Only the first argument counts; "\" separates directories.
      {{"dir\\run.ctl", "more"},
       "dir/run.ctl",
       "dir/run.prj",
       "dir/run.prb",
       "dir/run.rdat",
       "run.ctl",
       "run.prj"},
      // Paths keep their case; ".ctl" is found in any case.
      {{"Dir/RUN.CTL"},
       "Dir/RUN.CTL",
       "Dir/RUN.prj",
       "Dir/RUN.prb",
       "Dir/RUN.rdat",
       "RUN.CTL",
       "RUN.prj"},
      // The last ".ctl" of the name, wherever it stands in it.
      {{"a.ctl.bak"}, "a.ctl.bak", "a.prj", "a.prb", "a.rdat", "a.ctl.bak", "a.prj"},
      // A ".ctl" in a directory's name is not the control file's.
      {{"/w/x.ctl/run"},
       "/w/x.ctl/run.ctl",
       "/w/x.ctl/run.prj",
       "/w/x.ctl/run.prb",
       "/w/x.ctl/run.rdat",
       "run.ctl",
       "run.prj"},
      {{"run "}, "run.ctl", "run.prj", "run.prb", "run.rdat", "run.ctl", "run.prj"},
  };
  for (const Case& c : cases) {
    ProjectionState s;
    StringConsole console;
    make_control_names(c.args, s, console);
    const std::string what = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(s.CTLFILE, c.ctl) << what;
    EXPECT_EQ(s.PRJFILE, c.prj) << what;
    EXPECT_EQ(s.PRBFILE, c.prb) << what;
    EXPECT_EQ(s.RDATFILE, c.rdat) << what;
    EXPECT_EQ(s.CTLSHORT, c.ctlshort) << what;
    EXPECT_EQ(s.PRJSHORT, c.prjshort) << what;
    EXPECT_EQ(s.PATH, c.args.empty() ? "" : c.args[0]) << what;
    EXPECT_EQ(console.output(),
              c.args.empty() ? "NOTE:  No input file specified -- assuming \"dorekp.ctl\".\n" : "")
        << what;
  }
  // Short names hold 64 characters; a name beyond 512 is refused.
  ProjectionState s;
  StringConsole console;
  make_control_names({"d/" + std::string(70, 'a')}, s, console);
  EXPECT_EQ(s.PRJSHORT, std::string(64, 'a'));
  EXPECT_THROW(make_control_names({std::string(513, 'a')}, s, console), ProgramStop);
  EXPECT_EQ(console.output(), "FATAL: Control file name longer than 512 characters.\n");
}

TEST(ControlFile, BioFileBesideTheControlFileOrWhereNamed) {
  struct Case {
    const char* what;
    const char* bio_line;  // line 3 of the control file
    const char* bio_file;  // the file that must be found, under the folder
  };
  const Case cases[] = {
      {"own name only: beside the control file, case kept", "Trial.BIO", "ctl/Trial.BIO"},
      {"quoted, with a directory", "'{dir}/data/trial.bio'", "data/trial.bio"},
      {"backslashes", "{bsdir}\\data\\trial.bio", "data/trial.bio"},
  };
  for (const Case& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    fs::create_directories(dir / "ctl");
    fs::create_directories(dir / "data");
    testing::write_file(dir / c.bio_file, "");
    testing::write_file(
        dir / "ctl" / "run.ctl",
        with_dir("DOREKP-V4\n'T'\n" + std::string(c.bio_line) + "\n0\nBC 1\n0\n0 0 0\n1\n%\n",
                 dir));
    ProjectionState s;
    StringConsole console;
    int status = 0;
    try {
      read_control_file({(dir / "ctl" / "run.ctl").string()}, s, console);
    } catch (const ProgramStop& stop) {
      status = stop.status();
    }
    EXPECT_EQ(status, 0) << c.what << "\n" << console.output();
    EXPECT_EQ(s.BIOFILE, (dir / c.bio_file).string()) << c.what;
    EXPECT_EQ(s.BIOSHORT, fs::path(c.bio_file).filename().string()) << c.what;
  }
}

// An unquoted name ends at a slash or a blank: a .bio name cut short so on
// its line gets a note after the refusal that names the line read (line 3,
// or line 2 of the older format; blank lines before it move it down) and
// says to quote the path. A name that stands whole gets none.
TEST(ControlFile, ABioNameCutShortByASlashOrBlankIsNamedWithItsLine) {
  struct Case {
    const char* what;
    std::string ctl;
    std::string output;
  };
  auto cut = [](const std::string& line, const std::string& text, const std::string& name,
                const std::string& at, const std::string& quoted) {
    return "NOTE:  Line " + line + " of control file (run.ctl) holds " + text +
           ", read as the name \"" + name + "\" up to its first " + at +
           ": a path holding a slash or a blank is to be written in quotes (" + quoted + ").\n";
  };
  const std::string rest = "0\nBC 1\n0\n0 0 0\n1\n%\n";
  const Case cases[] = {
      {"a relative path", "DOREKP-V4\n'T'\n../boot/run.bio\n" + rest,
       std::string(kReading) + "FATAL: BIO file (..) is a directory, not a regular file.\n" +
           cut("3", "../boot/run.bio", "..", "slash", "\"../boot/run.bio\"")},
      // The slash ends the read before a name: the line gives none.
      {"a path from the root", "DOREKP-V4\n'T'\n  /work/boot/run.bio  \n" + rest,
       std::string(kReading) + "Input error, line 3 of control file - BIO file name (char).\n" +
           "NOTE:  Line 3 of control file (run.ctl) holds /work/boot/run.bio, read as an empty "
           "name up to its first slash: a path holding a slash or a blank is to be written in "
           "quotes (\"/work/boot/run.bio\").\n"},
      {"a name with a blank, after a blank line", "DOREKP-V4\n'T'\n\nmy run.bio\n" + rest,
       std::string(kReading) + "FATAL: BIO file (my) not found.\n" +
           cut("4", "my run.bio", "my", "blank", "\"my run.bio\"")},
      {"a name with a blank and a double quote", "DOREKP-V4\n'T'\nmy \"best\".bio\n" + rest,
       std::string(kReading) + "FATAL: BIO file (my) not found.\n" +
           cut("3", "my \"best\".bio", "my", "blank", "'my \"best\".bio'")},
      {"older format: line 2", "'Old run'\ndata/trial.bio\nx\nBC 1\n0\n0\n",
       std::string(kOldNote) + " FATAL: BIO file (data) not found.\n" +
           cut("2", "data/trial.bio", "data", "slash", "\"data/trial.bio\"")},
      // Whole names: quoted, alone, or followed by a value or a comment.
      {"quoted", "DOREKP-V4\n'T'\n\"../boot/run.bio\"\n" + rest,
       std::string(kReading) + "FATAL: BIO file (run.bio) not found.\n" +
           "NOTE:  Line 3 of control file (run.ctl) names \"../boot/run.bio\": a name with a "
           "directory is looked for from the working directory, not from the control file's.\n"},
      {"alone", "DOREKP-V4\n'T'\nother.bio\n" + rest,
       std::string(kReading) + "FATAL: BIO file (other.bio) not found.\n"},
      {"a comment after it", "DOREKP-V4\n'T'\nother.bio   # the bootstrap\n" + rest,
       std::string(kReading) + "FATAL: BIO file (other.bio) not found.\n"},
      {"a value after a comma", "DOREKP-V4\n'T'\nother.bio, 2\n" + rest,
       std::string(kReading) + "FATAL: BIO file (other.bio) not found.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.ctl", c.ctl);
    auto s = std::make_unique<ProjectionState>();
    Outcome out = read_ctl(dir, *s);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output, with_dir(c.output, dir));
  }
}

// A .bio name with a directory that names no file: the note gives the
// name as read and as looked for ("\\" read as "/"), from the working
// directory, and names a file of its own name beside the control file.
TEST(ControlFile, BioPathNotFound) {
  struct Case {
    const char* what;
    std::string ctl;
    bool beside;  // base_bot.bio beside the control file
    std::string output;
  };
  const std::string rest = "0\nBC 1\n0\n0 0 0\n1\n%\n";
  const std::string backslashes =
      "NOTE:  Line 3 of control file (run.ctl) names \"..\\boot\\base_bot.bio\", looked for as "
      "../boot/base_bot.bio (\"\\\" is read as \"/\"): a name with a directory is looked for "
      "from the working directory, not from the control file's.\n";
  auto beside = [](const std::string& line) {
    return "NOTE:  A file base_bot.bio lies beside the control file ({dir}/base_bot.bio): to "
           "project it, give its name alone on line " +
           line + " (\"base_bot.bio\").\n";
  };
  const Case cases[] = {
      {"backslashes, the file beside", "DOREKP-V4\n'T'\n\"..\\boot\\base_bot.bio\"\n" + rest, true,
       std::string(kReading) + "FATAL: BIO file (base_bot.bio) not found.\n" + backslashes +
           beside("3")},
      {"backslashes, unquoted", "DOREKP-V4\n'T'\n..\\boot\\base_bot.bio\n" + rest, true,
       std::string(kReading) + "FATAL: BIO file (base_bot.bio) not found.\n" + backslashes +
           beside("3")},
      {"backslashes, none beside", "DOREKP-V4\n'T'\n\"..\\boot\\base_bot.bio\"\n" + rest, false,
       std::string(kReading) + "FATAL: BIO file (base_bot.bio) not found.\n" + backslashes},
      {"from the root", "DOREKP-V4\n'T'\n\"{dir}/boot/base_bot.bio\"\n" + rest, true,
       std::string(kReading) + "FATAL: BIO file (base_bot.bio) not found.\n" +
           "NOTE:  Line 3 of control file (run.ctl) names \"{dir}/boot/base_bot.bio\".\n" +
           beside("3")},
      {"older format", "'Old run'\n\"boot\\base_bot.bio\"\n-\nBC 1\n0\n0\n", true,
       std::string(kOldNote) + " FATAL: BIO file (base_bot.bio) not found.\n" +
           "NOTE:  Line 2 of control file (run.ctl) names \"boot\\base_bot.bio\", looked for as "
           "boot/base_bot.bio (\"\\\" is read as \"/\"): a name with a directory is looked for "
           "from the working directory, not from the control file's.\n" +
           beside("2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.ctl", with_dir(c.ctl, dir));
    if (c.beside) testing::write_file(dir / "base_bot.bio", "");
    auto s = std::make_unique<ProjectionState>();
    Outcome out = read_ctl(dir, *s);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output, with_dir(c.output, dir));
  }
}

// dorekp given an input file of dorek7 where its control file belongs: by
// its name (dorekp looks for run.d7inp.ctl), or as the control file's
// content (read in the older format); a note says what each file is. The
// messages of the run stay those they were.
TEST(ControlFile, AnInputOfDorek7IsNamedSo) {
  const std::string d7inp =
      "# A made-up stock\nDOREK-V7\n\"Made-up stock, logistic model\"\nFIT 1\nLOGISTIC YLD SSE\n";
  {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.d7inp", d7inp);
    ProjectionState s;
    StringConsole console;
    EXPECT_THROW(read_control_file({(dir / "run.D7INP").string()}, s, console), ProgramStop);
    EXPECT_EQ(console.output(),
              with_dir("\nFATAL: Input file \"run.D7INP.ctl\" not found.\n"
                       "NOTE:  Full path: {dir}/run.D7INP.ctl\n"
                       "NOTE:  run.D7INP is an input file of dorek7 (.d7inp); dorekp reads a "
                       "control file (.ctl), which names the .bio file that a bootstrap run of "
                       "dorek7 writes.\n\n",
                       dir));
  }
  {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.ctl", d7inp);
    auto s = std::make_unique<ProjectionState>();
    Outcome out = read_ctl(dir, *s);
    EXPECT_EQ(out.status, 1);
    EXPECT_EQ(out.output,
              std::string(kOldNote) +
                  "NOTE:  run.ctl is an input file of dorek7 (.d7inp); dorekp reads a control file "
                  "(.ctl), which names the .bio file that a bootstrap run of dorek7 writes.\n"
                  "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
                  "      Character value on line 3 of CTL file is still required but is ignored."
                  "\n\n FATAL: BIO file (DOREK-V7) not found.\n");
  }
}

// The lines that the messages after the control file name: the line of the
// .bio name and the line of every projection year, in both formats.
TEST(ControlFile, LinesOfTheBioNameAndOfEachYear) {
  const struct {
    const char* what;
    const char* ctl;
    int bio_line;
    std::vector<int> year_lines;
  } cases[] = {
      {"current format",
       "DOREKP-V4\n'T'\n\ntrial.bio\n0\nBC 1\n0\n0 0 0\n1\nx 2 0.5 FMSY\n# c\n"
       "1 FREL\n%\n",
       4,
       {10, 10, 12}},
      {"older format", "'Old run'\ntrial.bio\nx\nBC 1\n0\n2\n\n1500 y\n0.8 F\n", 2, {8, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedTempDir temp;
    const std::unique_ptr<ProjectionState> s = read_valid_ctl(c.ctl, temp.path());
    EXPECT_EQ(s->bio_name_line, c.bio_line);
    ASSERT_EQ(s->NPROJ, static_cast<int>(c.year_lines.size()));
    for (int k = 1; k <= s->NPROJ; ++k) EXPECT_EQ(s->data_line(k), c.year_lines[k - 1]) << k;
  }
}

}  // namespace
}  // namespace dorek
