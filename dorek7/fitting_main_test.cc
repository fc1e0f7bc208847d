/*
 * Checks the main program's pieces one at a time: the elapsed-time arithmetic and its clock wrap,
 * the end messages chosen by result code, the report's opening for "FIT" and "BOT" runs with its
 * overwrite question, and fitting_main's exit status. The whole-run tests edit an example input in
 * memory, write it into a scoped temporary folder and call run_fitting on it. Each case builds its
 * FittingRun with make_unique, since the run state's fixed-size tables are large, and catches
 * console output in a StringConsole so that whole messages can be compared.
 */
#include "dorek7/fitting_main.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "dorek7/report_services.h"
#include "numerics/random.h"
#include "testing/fit_input.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The seconds are computed in single precision: one unit in the last place
// of a float just below 64.
constexpr double kSingleNear60 = 3.9e-6;

// Trace of the first case: d = 3723500, s = 3723, hours = 1, minutes = (3723 - 3600) / 60 = 2, r =
// 3, seconds = (3723.5 - 3723) + 3 = 3.5. In the wrap case the count 500 is below the start
// 2147482647, so max is added: 2147484147 - 2147482647 = 1500, which gives 1.5 s.
TEST(ElapsedTime, HoursMinutesSeconds) {
  struct Case {
    int64_t start, count;
    int hours, minutes;
    float seconds;
  } cases[] = {
      {0, 3723500, 1, 2, 3.5f},  // 3723.5 s
      {1000, 1500, 0, 0, 0.5f},
      {5, 5, 0, 0, 0.0f},
      {0, 59999, 0, 0, 59.999f},
      {0, 60000, 0, 1, 0.0f},
      // In single precision a day's milliseconds lose the last one.
      {0, 86400000 + 61001, 24, 1, 1.0f},
      {0, 61001, 0, 1, 1.001f},
      // The clock wrapped: the maximum count is added to the new count.
      {2147483647 - 1000, 500, 0, 0, 1.5f},
  };
  for (const Case& c : cases) {
    // Only count is set; rate stays at 1000 counts a second and max at 2147483647, as
    // elapsed_time's arithmetic above assumes.
    ClockReading now;
    now.count = c.count;
    ElapsedTime e;
    elapsed_time(c.start, now, e);
    EXPECT_EQ(e.hours, c.hours) << c.count;
    EXPECT_EQ(e.minutes, c.minutes) << c.count;
    // Seconds are compared with a float tolerance because elapsed_time forms them in single
    // precision.
    EXPECT_NEAR(e.seconds, c.seconds, kSingleNear60) << c.count;
  }
}

// The negative-correlation warning always comes first and is joined to whatever the result code
// adds; codes outside 1 to 41, 50 and 51 (here 42, 100, 52) fall through to the normal note, which
// appears only above level 0.
TEST(EndMessages, ByResultCode) {
  const std::string kNormal = "\nNOTE: DOREK v.7 ended normally.\nOutput file: /r/x.fit\n";
  const std::string kNegative =
      "\nWARNING: Negative correlation(s) detected among data series.\n"
      "         See output file /r/x.fit  for more information.\n";
  // Unlike kNegative, whose file name is followed by two blanks (the format's 1x and the blank
  // that opens " for"), this format and kBound's put one blank on each side of the name.
  const std::string kRange =
      "\nWARNING: Minimum SSE found at lowest or highest Bmsy/K in user range.\n"
      "         This is not a true minimum. Examine output file /r/x.fit carefully.\n";
  const std::string kBound =
      "\nWARNING: At least one parameter estimate is at or near a constraint.\n"
      "         Solution may be trivial--examine output file /r/x.fit carefully.\n";
  struct Case {
    int negcorr, code, verbose;
    std::string expected;
  } cases[] = {
      {0, 0, 0, ""},  // a normal end at level 0 says nothing
      {0, 0, 1, kNormal},  {3, 0, 0, kNegative}, {1, 0, 2, kNegative + kNormal},
      {0, 40, 0, kRange},  {0, 41, 1, kRange},   {1, 40, 0, kNegative + kRange},
      {0, 1, 0, kBound},   {0, 10, 1, kBound},   {0, 35, 0, kBound},
      {0, 39, 0, kBound},  {0, 50, 0, kBound},   {0, 51, 1, kBound},
      {0, 42, 1, kNormal}, {0, 100, 1, kNormal}, {0, 52, 0, ""},
  };
  for (const Case& c : cases) {
    auto run = std::make_unique<FittingRun>();
    run->negcorr = c.negcorr;
    run->result_code = c.code;
    run->fit.VERBOSE = c.verbose;
    run->files.OUTFILE = "/r/x.fit";
    // A fresh console for each case, so output is never carried over from the case before.
    StringConsole console;
    write_end_messages(*run, console);
    EXPECT_EQ(console.output(), c.expected) << c.code;
  }
}

// Gives an empty string when the file cannot be opened or is empty, since getline then leaves line
// untouched.
std::string first_line(const fs::path& p) {
  std::ifstream in(p);
  std::string line;
  std::getline(in, line);
  return line;
}

TEST(OpenReport, FitRunSettings) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = std::make_unique<FittingRun>();
  run->fit.RUNTYPE = RunType::kFit;
  run->fit.TITLE = "Stock";
  run->fit.ISEARCH = 0;
  run->fit.NSEARCH_INPUT = 20000;  // as the reader leaves it: no search, no trials
  run->fit.VERBOSE = 1;
  run->files.FITFILE = (dir / "a.fit").string();
  run->files.BOTFILE = (dir / "a.bot").string();
  StringConsole console;
  // open_report chooses OUTFILE from RUNTYPE and, for a "FIT" run, clears NBOOT and NSEARCH
  // whatever they held.
  open_report(*run, 7.05f, console);
  close_report(*run, console);
  EXPECT_EQ(run->files.OUTFILE, (dir / "a.fit").string());
  EXPECT_EQ(run->fit.NBOOT, 0);
  EXPECT_EQ(run->fit.NSEARCH, 0);
  EXPECT_EQ(console.output(), "");
  // The report begins with the title and "Page 1" in columns 114-119.
  EXPECT_EQ(first_line(dir / "a.fit"), "Stock" + std::string(108, ' ') + "Page 1");
}

// For a "BOT" run OUTFILE becomes BOTFILE and the bootstrap counts from the input are kept;
// close_report is not called, so the report is still open when the checks run.
TEST(OpenReport, BotRunSettings) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run = std::make_unique<FittingRun>();
  run->fit.RUNTYPE = RunType::kBot;
  run->fit.NBOOT = 500;
  run->fit.ISEARCH = 1;
  run->fit.NSEARCH = 20000;
  run->fit.NSEARCH_INPUT = 20000;
  run->files.FITFILE = (dir / "a.fit").string();
  run->files.BOTFILE = (dir / "a.bot").string();
  StringConsole console;
  open_report(*run, 7.05f, console);
  EXPECT_EQ(run->files.OUTFILE, (dir / "a.bot").string());
  EXPECT_EQ(run->fit.NBOOT, 500);
  EXPECT_EQ(run->fit.NSEARCH, 20000);
  EXPECT_TRUE(run->report.is_open());
}

// The question is asked only when both VERBOSE is above 0 and PROMPTFLAG is set. An empty line, or
// a first character that is blank or "y"/"Y", means yes; any other answer, or end of input, keeps
// the old file and stops with status 1.
TEST(OpenReport, OverwriteQuestion) {
  struct Case {
    const char* name;
    const char* answer;  // console input
    int verbose;
    bool prompt;
    bool asked, overwritten;
  } cases[] = {
      {"yes", "y\n", 1, true, true, true},          {"Yes", "Yes please\n", 1, true, true, true},
      {"empty line", "\n", 1, true, true, true},    {"no", "n\n", 1, true, true, false},
      {"blank first", " y\n", 1, true, true, true},  // the first character is blank: yes
      {"other", "x\n", 1, true, true, false},       {"end of input", "", 1, true, true, false},
      {"level 0", "n\n", 0, true, false, true},     {"no question", "n\n", 3, false, false, true},
  };
  for (const Case& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    testing::write_file(dir / "a.fit", "old\n");
    auto run = std::make_unique<FittingRun>();
    run->fit.RUNTYPE = RunType::kFit;
    run->fit.TITLE = "T";
    run->fit.VERBOSE = c.verbose;
    run->fit.PROMPTFLAG = c.prompt;
    run->files.FITFILE = (dir / "a.fit").string();
    StringConsole console(c.answer);
    // -1 marks that no ProgramStop was thrown, which is what the overwritten cases expect.
    int status = -1;
    try {
      open_report(*run, 7.05f, console);
      close_report(*run, console);
    } catch (const ProgramStop& stop) {
      status = stop.status();
    }
    const std::string kept =
        *c.answer == '\0'
            ? "NOTE: No answer (end of input): the existing file \"a.fit\" was kept.\n"
            : "";
    EXPECT_EQ(console.output(),
              c.asked ? "WARNING: Overwrite \"a.fit\"? [default=yes] ---> \n\n" + kept : "")
        << c.name;
    EXPECT_EQ(status, c.overwritten ? -1 : 1) << c.name;
    // The title "T" and 112 blanks fill 113 columns, so "Page 1" again starts in column 114.
    EXPECT_EQ(first_line(dir / "a.fit"),
              c.overwritten ? "T" + std::string(112, ' ') + "Page 1" : "old")
        << c.name;
  }
}

// "--help" prints the command-line text and ends with 0; an input file that does not exist is a
// fatal stop with status 1.
TEST(FittingMain, ExitStatus) {
  StringConsole help;
  EXPECT_EQ(fitting_main({"--help"}, help), 0);
  EXPECT_NE(help.output().find("Command line:\n"), std::string::npos);
  StringConsole missing;
  EXPECT_EQ(fitting_main({"/nonexistent/dir/x.d7inp"}, missing), 1);
  EXPECT_NE(missing.output().find("FATAL: Input file \"/nonexistent/dir/x.d7inp\" not found"),
            std::string::npos);
}

// A whole run in process up to the end of the phases that exist.
// The logistic bootstrap example with 3 trials and the given seed, run in
// the folder dir.
std::unique_ptr<FittingRun> run_logistic_bootstrap(const fs::path& dir, const char* seed) {
  // std::string::find returns npos when the text is absent, and replace then throws
  // std::out_of_range, so a changed example input fails the test at once instead of running the
  // wrong setup. 14 and 7 are the lengths of the replaced texts.
  std::string input = testing::read_file(testing::example_path("albacore-logistic-bot.d7inp"));
  input.replace(input.find("BOT 111 500 50"), 14, "BOT 0 3 80");
  input.replace(input.find("6140893"), 7, seed);
  testing::write_file(dir / "bot.d7inp", input);
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / "bot.d7inp").string()}, *run, console);
  return run;
}

// Three separate folders let the three runs keep their outputs apart, so the outputs and locks of
// one run never meet those of another.
TEST(RunFitting, BootstrapRunFilesAndSeed) {
  const testing::ScopedTempDir tmp, tmp_again, tmp_other;
  auto run = run_logistic_bootstrap(tmp.path(), "6140893");
  const fs::path& dir = tmp.path();
  const FitState& f = run->fit;
  EXPECT_EQ(run->files.INFILE, (dir / "bot.d7inp").string());
  EXPECT_EQ(run->files.OUTFILE, (dir / "bot.bot").string());
  EXPECT_EQ(run->files.SUMFILE, (dir / "dorek.sum").string());
  EXPECT_EQ(run->files.RDATFILE, (dir / "bot.rdatb").string());
  EXPECT_EQ(run->files.GENFILE, (dir / "bot.gen").string());
  EXPECT_EQ(run->files.FITFILE, (dir / "bot.fit").string());
  EXPECT_EQ(run->files.BOTFILE, (dir / "bot.bot").string());
  EXPECT_EQ(run->files.BIOFILE, (dir / "bot.bio").string());
  EXPECT_EQ(run->files.DETFILE, (dir / "bot.det").string());
  EXPECT_EQ(run->files.PRNFILE, (dir / "bot.prn").string());
  EXPECT_EQ(run->files.FILEBASE, (dir / "bot").string());
  EXPECT_EQ(f.NBOOT, 3);
  // The bootstrap advances trial_counter past each of its trials, so after 3 trials it stands at
  // 4.
  EXPECT_EQ(f.trial_counter, 4);              // one past the last trial
  EXPECT_EQ(run->outcome.est.exponent, 2.0);  // the last trial's logistic fit
  EXPECT_EQ(run->result_code, 0);             // a bootstrap run does not set it
  EXPECT_FALSE(run->report.is_open());
  EXPECT_TRUE(fs::exists(dir / "bot.bot"));
  EXPECT_TRUE(fs::exists(dir / "bot.det"));
  EXPECT_TRUE(fs::exists(dir / "bot.bio"));

  // Seeded with USRSEED and the default words 2 to 4: the same seed draws
  // the same numbers, another seed others.
  auto again = run_logistic_bootstrap(tmp_again.path(), "6140893");
  auto other = run_logistic_bootstrap(tmp_other.path(), "6140894");
  const RandomState& g = run->random;
  // All four generator words after a whole run must match for the same seed and differ for another
  // one, which shows that USRSEED reaches seed_random_generator.
  EXPECT_TRUE(g.z1 == again->random.z1 && g.z2 == again->random.z2 && g.z3 == again->random.z3 &&
              g.z4 == again->random.z4);
  EXPECT_FALSE(g.z1 == other->random.z1 && g.z2 == other->random.z2 && g.z3 == other->random.z3 &&
               g.z4 == other->random.z4);
  // The estimates returned are those of the last trial.
  EXPECT_EQ(run->outcome.est.msy, again->outcome.est.msy);
  EXPECT_NE(run->outcome.est.msy, other->outcome.est.msy);
}

// The Fox bootstrap example, turned into a "FIT" run, must report the Fox shape's exponent and
// write its report to the .fit name with no bootstrap trials.
TEST(RunFitting, FoxFitUsesItsExponent) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  std::string input = testing::read_file(testing::example_path("albacore-fox-bot.d7inp"));
  input.replace(input.find("BOT 111 500 50"), 14, "FIT -1");
  testing::write_file(dir / "fox.d7inp", input);
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  run_fitting({(dir / "fox.d7inp").string()}, *run, console);
  EXPECT_EQ(run->outcome.est.exponent, 1.001);
  EXPECT_EQ(run->fit.NBOOT, 0);
  EXPECT_EQ(run->files.OUTFILE, (dir / "fox.fit").string());
}

}  // namespace
}  // namespace dorek
