// Runs of the dorekp program: the console of the binary with its exit
// status (banner, names, the overwrite question, stops, the end message),
// and .bio files written by dorek7 bootstraps of the shipped examples,
// read back and checked against the same runs' trial tables.
#include <gtest/gtest.h>
#include <pwd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/output_lock.h"
#include "base/text.h"
#include "dorekp/projection_main.h"
#include "numerics/fortran_format.h"
#include "projection/bio_file.h"
#include "projection/rdat_file.h"
#include "testing/failing_file_calls.h"
#include "testing/fit_input.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// A small .bio file of ntrial logistic trials over 1990 to 1993 and the
// year after; line 4 with the reference yield when asked.
std::string small_bio(int ntrial, bool reference_yield) {
  std::string text = fixed_length("Test stock", 110) + "\n" + fortran_format("(i4,'  L')", ntrial) +
                     "\n1990\n" + (reference_yield ? "1994   2.530E+01\n" : "1994\n");
  for (int i = 1; i <= ntrial; ++i) {
    text +=
        fortran_format("(1x,250(:1x,es15.8))", std::vector<double>{100, 200, 190, 180, 170, 160});
    text += "\n";
    text += fortran_format("(1x,250(:1x,es15.8))", std::vector<double>{0.2, 0.1, 0.2, 0.3, 0.2});
    text += "\n";
  }
  return text;
}

// switches: line 7, start vistel, write .prb, write .rdat.
std::string control(const std::string& projection_lines, const std::string& switches = "0 1 1") {
  return "DOREKP-V4\n\"Test projection\"\ntrial.bio\n0\nBC 1\n0\n" + switches + "\n1234\n" +
         projection_lines;
}

TEST(DorekpRun, ConsoleAndExitStatus) {
  const std::string banner = "\n\n*** DOREKP version 5.01 ***\n\n";
  const std::string reading = "NOTE: Reading control file (run.ctl)....\n";
  const std::string question = "\nWARNING: Output file run.prj exists  Overwrite? (Y/n) ";
  // The projection, a "..." before each table and each of the four
  // smoothings, one to end the line; the end message.
  auto done = [](int tables, const char* report) {
    return "Working..." + std::string(static_cast<size_t>(3 * (tables + 4 + 1)), '.') +
           "\n\nDONE. Output file is " + report + "\n\n";
  };
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string ctl_name;  // empty: none
    std::string ctl;
    std::string bio;  // trial.bio; empty: none
    bool prj;         // an old run.prj
    std::optional<std::string> input;
    int status;
    std::string out;
  };
  const Case cases[] = {
      {"a run to the end",
       {"run"},
       "run.ctl",
       control("x 5 1.0 FMSY\n%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       0,
       banner + reading + done(5, "run.prj")},
      // An F meant as a per cent (50 for half of Fmsy) is warned of on its
      // line, and the run goes on with it.
      {"F at 50 Fmsy",
       {"run"},
       "run.ctl",
       control("# half of Fmsy?\nx 5 50 FMSY\n%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       0,
       banner + reading +
           "WARNING: Line 10 of control file (run.ctl) gives 50 FMSY: F at 50 times the Fmsy of "
           "trial 1, above the 8 times Fmsy at which the F of a catch year is capped.\n"
           "NOTE:  The type FMSY takes a multiple of Fmsy (0.5 for half of it), not a per cent; "
           "the run goes on with 50 as given.\n" +
           done(5, "run.prj")},
      {"no argument",
       {},
       "dorekp.ctl",
       control("%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       0,
       banner + "NOTE:  No input file specified -- assuming \"dorekp.ctl\".\n" +
           "NOTE: Reading control file (dorekp.ctl)....\n" + done(4, "dorekp.prj")},
      {"no control file",
       {"missing"},
       "",
       "",
       "",
       false,
       std::nullopt,
       1,
       banner +
           "\nFATAL: Input file \"missing.ctl\" not found.\nNOTE:  Full path: missing.ctl\n\n"},
      {"old report, end of input",
       {"run.ctl"},
       "run.ctl",
       control("%\n"),
       small_bio(3, false),
       true,
       std::nullopt,
       1,
       banner + reading + question +
           "\nNOTE: No answer (end of input): the existing file \"run.prj\" was kept.\n"},
      {"old report, answer N",
       {"run.ctl"},
       "run.ctl",
       control("%\n"),
       small_bio(3, false),
       true,
       "N\n",
       1,
       banner + reading + question},
      {"old report, answer y",
       {"run.ctl"},
       "run.ctl",
       control("%\n"),
       small_bio(3, false),
       true,
       "y\n",
       0,
       banner + reading + question + "\n" + done(4, "run.prj")},
      {"two trials",
       {"run.ctl"},
       "run.ctl",
       control("%\n"),
       small_bio(2, true),
       false,
       std::nullopt,
       1,
       banner + reading +
           "FATAL: Line 2 of BIO file (trial.bio): the file holds 2 trials; confidence limits "
           "need at least 3.\n"},
      {"YREL and an older .bio file",
       {"run.ctl"},
       "run.ctl",
       control("1.0 YREL\n%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       1,
       banner + reading +
           "\nFATAL: Line 4 of BIO file. Reference yield value not found.\n"
           "For YREL input, BIO file must be from DOREK 5.38 or later.\n"
           "Revise CTL file or rerun bootstrap with a newer DOREK version.\n"},
      {"YREL and a newer .bio file",
       {"run.ctl"},
       "run.ctl",
       control("1.0 YREL\n%\n"),
       small_bio(3, true),
       false,
       std::nullopt,
       0,
       banner + reading + done(4, "run.prj")},
      // A type outside the five stops the run after the control file's
      // check, with its own line, before anything is projected or written
      // (it once went on to stop in the projection step, naming it).
      {"a type in lower case",
       {"run"},
       "run.ctl",
       control("# five years at Fmsy\nx 5 1.0 fmsy\n%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       1,
       banner + reading +
           " Input error on line 10 of control file - projected yield or effort.\n"
           "Data type must be one of (YABS, YREL, MSY, FREL, FMSY).\n"
           "NOTE:  Line 10 gives projection years 1 to 5 the type \"fmsy\"; types are written "
           "in capitals (FMSY).\n"},
      // A catch 1000 times the data's (kilograms for tonnes): every trial
      // held at the cap from the first projected year, said after the
      // projection, naming the line; the run ends as before.
      {"a catch in kilograms",
       {"run"},
       "run.ctl",
       control("# forty tonnes a year\nx 3 40000 YABS\n%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       0,
       banner + reading + "Working..." + std::string(27, '.') +
           "\nWARNING: Line 10 of control file (run.ctl) gives 40000 YABS: a catch that the stock "
           "could not give in all 3 trials, in 1994 to 1996, where F was held at the cap of 8 "
           "times Fmsy.\n"
           "NOTE:  Where a catch could not be taken the projection keeps the catch asked as the "
           "year's yield, and the stock falls towards nothing; check those catches and their "
           "units against the size of the stock (the MSY of trial 1 is 2.000E+01). The run goes "
           "on with them as given.\n\nDONE. Output file is run.prj\n\n"},
      // FREL after a last data year without fishing leaves every trial
      // unfished: warned of on its line before the projection.
      {"FREL after a year without fishing",
       {"run"},
       "run.ctl",
       control("x 10 1.0 FREL\n%\n"),
       testing::replace_all(small_bio(3, false), "  3.00000000E-01  2.00000000E-01\n",
                            "  3.00000000E-01  0.00000000E+00\n"),
       false,
       std::nullopt,
       0,
       banner + reading +
           "WARNING: Line 9 of control file (run.ctl) gives 1 FREL, a multiple of the F of 1993, "
           "which is 0 in all 3 trials: no trial is fished in the years of this line.\n"
           "NOTE:  The type FREL scales each trial's F of the last data year (1993), so a trial "
           "without fishing then is not fished; to fish those years give F as a multiple of Fmsy "
           "(FMSY) or a catch (YABS, YREL or MSY). The run goes on as given.\n" +
           done(5, "run.prj")},
      // An older-format file of 9 lines that gives 5 projection years and
      // holds 3: where it ends, and how many of the years it holds.
      {"an older file that ends early",
       {"run"},
       "run.ctl",
       "'Old run'\ntrial.bio\nx\nBC 1\n0\n5\n2 y\n2 y\n0.8 F\n",
       small_bio(3, false),
       false,
       std::nullopt,
       1,
       banner + reading +
           "NOTE: Control file in old format. New format recommended. See User's Guide.\n"
           " Input error on line 10 of control file - projected yield or effort.\n"
           "NOTE:  The control file ends after line 9, after 3 of the 5 projection years that "
           "line 6 gives.\n"},
      // A comment above the version line makes the file one of the older
      // format, which takes "DOREKP-V4" for the .bio name: a note says what
      // line 1 is and where the current format begins.
      {"a comment above the version line",
       {"run"},
       "run.ctl",
       "# projection of the test stock\n" + control("%\n"),
       small_bio(3, false),
       false,
       std::nullopt,
       1,
       banner + reading +
           "NOTE: Control file in old format. New format recommended. See User's Guide.\n"
           "NOTE:  Line 1 of control file (run.ctl) is a comment, which the older format takes "
           "for its title: the current format begins with the line DOREKP-V4 (line 2 here), "
           "with no comment line before it; comments may stand among the projection years.\n"
           "\nNOTE: DOREKP now derives PRJ file name from CTL file name.\n"
           "      Character value on line 3 of CTL file is still required but is ignored.\n\n"
           " FATAL: BIO file (DOREKP-V4) not found.\n"},
      // A .bio name with a directory, written with "\": the path looked
      // for, and the file of its name beside the control file.
      {"a .bio path with backslashes",
       {"run"},
       "run.ctl",
       "DOREKP-V4\n\"Test projection\"\n\"..\\boot\\trial.bio\"\n0\nBC 1\n0\n0 1 1\n1234\n%\n",
       small_bio(3, false),
       false,
       std::nullopt,
       1,
       banner + reading + "FATAL: BIO file (trial.bio) not found.\n" +
           "NOTE:  Line 3 of control file (run.ctl) names \"..\\boot\\trial.bio\", looked for as "
           "../boot/trial.bio (\"\\\" is read as \"/\"): a name with a directory is looked for "
           "from the working directory, not from the control file's.\n"
           "NOTE:  A file trial.bio lies beside the control file: to project it, give its name "
           "alone on line 3 (\"trial.bio\").\n"},
      // Files that start with a byte-order mark run as without.
      {"byte-order marks",
       {"run"},
       "run.ctl",
       "\xEF\xBB\xBF" + control("x 5 1.0 FMSY\n%\n"),
       "\xEF\xBB\xBF" + small_bio(3, false),
       false,
       std::nullopt,
       0,
       banner + reading + done(5, "run.prj")},
  };
  for (const Case& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    if (!c.ctl_name.empty()) testing::write_file(dir / c.ctl_name, c.ctl);
    if (!c.bio.empty()) testing::write_file(dir / "trial.bio", c.bio);
    if (c.prj) testing::write_file(dir / "run.prj", "old report\n");
    testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), c.args, dir, c.input);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.out, c.out) << c.what;
    EXPECT_EQ(run.err, "") << c.what;
    // A refused overwrite leaves the old report; a run to the end replaces it.
    if (c.prj) {
      EXPECT_EQ(testing::read_file(dir / "run.prj") == "old report\n", c.status != 0) << c.what;
    }
    // A run that stops writes nothing.
    if (c.status != 0) {
      for (const char* name : {"run.prb", "run.rdat", "dorekp.prj", "dorekp.prb", "dorekp.rdat"})
        EXPECT_FALSE(fs::exists(dir / name)) << c.what << ": " << name;
      EXPECT_EQ(fs::exists(dir / "run.prj"), c.prj) << c.what;
    }
  }
}

// The files of a folder, by name.
std::vector<std::string> folder_entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs that stop in their outputs: whatever was complete stays, nothing is
// cut, and the status is 1.
TEST(DorekpRun, FailedOutputs) {
  // Biomasses of 1e50 against a Bmsy of 1: B/Bmsy beyond single
  // precision, which the B/Bmsy plot cannot scale. The report is written
  // with that page and its notes; no .prb, no .rdat, no end message.
  {
    testing::ScopedTempDir temp;
    std::string bio = fixed_length("Test stock", 110) + "\n   3  L\n1990\n1992\n";
    for (int i = 1; i <= 3; ++i) bio += " 1 1e50 1e50 1e50\n 0.2 0.1 0.1\n";
    testing::write_file(temp.path() / "run.ctl", control("%\n"));
    testing::write_file(temp.path() / "trial.bio", bio);
    testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), {"run"}, temp.path());
    EXPECT_EQ(run.status, 1);
    // Four tables, four smoothings, the end of the line.
    EXPECT_TRUE(run.out.ends_with("Working..." + std::string(27, '.') + "\n IFAULT = 64\n"))
        << run.out;
    const std::string report = testing::read_file(temp.path() / "run.prj");
    EXPECT_NE(report.find("Page 5"), std::string::npos);
    EXPECT_EQ(report.find("Page 6"), std::string::npos);
    EXPECT_EQ(folder_entries(temp.path()),
              (std::vector<std::string>{"run.ctl", "run.prj", "trial.bio"}));
  }
  // A Bmsy of 1e-300 against biomasses of 1e100, each within its bounds:
  // B/Bmsy and the projection's biomass, F and yield reach Infinity and
  // NaN. The run stops naming the trial and the year and writes nothing;
  // an earlier report stays.
  {
    testing::ScopedTempDir temp;
    std::string bio = fixed_length("Test stock", 110) + "\n   3  L\n1990\n1994\n";
    for (int i = 1; i <= 3; ++i) bio += " 1e-300 1e100 190 180 170 1e100\n 0.2 0.1 0.2 0.3 0.2\n";
    testing::write_file(temp.path() / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
    testing::write_file(temp.path() / "trial.bio", bio);
    testing::write_file(temp.path() / "run.prj", "earlier report\n");
    testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), {"run"}, temp.path(), "y\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with(
        "Working" + std::string(3 * 11, '.') +
        "\nFATAL: The projected yield of trial 1 of 3 is not a finite number in 1994.\n"
        "NOTE:  Check the trials of the BIO file (trial.bio); no output is written.\n"))
        << run.out;
    EXPECT_EQ(testing::read_file(temp.path() / "run.prj"), "earlier report\n");
    EXPECT_EQ(folder_entries(temp.path()),
              (std::vector<std::string>{"run.ctl", "run.prj", "trial.bio"}));
  }
  // A folder in place of the R file is refused before any work and left
  // as it is; nothing is written.
  {
    testing::ScopedTempDir temp;
    testing::write_file(temp.path() / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
    testing::write_file(temp.path() / "trial.bio", small_bio(3, false));
    fs::create_directory(temp.path() / "run.rdat");
    testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), {"run"}, temp.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.out.ends_with("FATAL: Output file (run.rdat) is a directory, not a regular "
                                  "file.\nNOTE:  Full path: run.rdat\n"
                                  "NOTE:  Move it away or rename the control file.\n"))
        << run.out;
    EXPECT_TRUE(fs::is_directory(temp.path() / "run.rdat"));
    EXPECT_EQ(folder_entries(temp.path()),
              (std::vector<std::string>{"run.ctl", "run.rdat", "trial.bio"}));
  }
}

// A control file named after a fit's input (run.ctl beside run.d7inp):
// the R file of dorek7's fit (run.rdat) is refused before any work, after
// the report's question when there is one, naming both programs' files
// and how to keep them apart, and every file is left as it was. An R file
// that a projection wrote, and any other file, is replaced as before; and
// a fit's R file stays where the control file asks for no R file.
TEST(DorekpRun, AFitsRFileOfTheSameNameIsRefused) {
  const std::string fits = testing::read_file(
      testing::example_path("expected/albacore-logistic/albacore-logistic.rdat"));
  const std::string projections =
      testing::read_file(testing::example_path("expected/albacore-fox-bot/albacore-fox-proj.rdat"));
  const std::string refusal =
      "FATAL: Output file (run.rdat) is the R file of a dorek7 fit, not a projection's R file: "
      "this run would replace it.\n"
      "NOTE:  Full path: run.rdat\n"
      "NOTE:  dorekp names its files after the control file (run.ctl: run.prj, run.prb, "
      "run.rdat), as dorek7 names its own after its input file (run.d7inp: run.fit, run.rdat). "
      "The run writes nothing; give the control file a name of its own (such as run-proj.ctl), "
      "or move the fit's R file away.\n";
  const struct {
    const char* what;
    const std::string* rdat;  // run.rdat before the run
    const char* switches;
    bool report;  // an earlier run.prj, which the run asks before it replaces
    int status;
    bool replaced;  // run.rdat is the run's own after it
  } cases[] = {
      {"a fit's R file", &fits, "0 1 1", false, 1, false},
      {"a fit's R file after the report's question", &fits, "0 1 1", true, 1, false},
      {"a fit's R file, no R file asked", &fits, "0 1 0", false, 0, false},
      {"a projection's R file", &projections, "0 1 1", false, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n", c.switches));
    testing::write_file(dir / "trial.bio", small_bio(3, false));
    testing::write_file(dir / "run.rdat", *c.rdat);
    if (c.report) testing::write_file(dir / "run.prj", "earlier report\n");
    const testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorekp"), {"run"}, dir, "y\n");
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.err, "");
    const std::string rdat = testing::read_file(dir / "run.rdat");
    if (c.replaced) {
      EXPECT_NE(rdat, *c.rdat);
      EXPECT_EQ(r_file_writer((dir / "run.rdat").string()), RFileWriter::kProjection);
    } else {
      EXPECT_EQ(rdat, *c.rdat);
    }
    if (c.status == 1) {
      EXPECT_TRUE(run.out.ends_with(
          (c.report ? "\nWARNING: Output file run.prj exists  Overwrite? (Y/n) \n" : "") + refusal))
          << run.out;
      std::vector<std::string> left = {"run.ctl", "run.rdat", "trial.bio"};
      if (c.report) left.insert(left.begin() + 1, "run.prj");
      EXPECT_EQ(folder_entries(dir), left);
      if (c.report) {
        EXPECT_EQ(testing::read_file(dir / "run.prj"), "earlier report\n");
      }
    }
  }
}

// The three outputs of an earlier run, each marked as such.
const std::vector<std::pair<std::string, std::string>> kEarlierSet = {
    {"run.prj", "earlier report\n"},
    {"run.prb", "earlier trajectories\n"},
    {"run.rdat", "earlier R file\n"},
};

void write_earlier_set(const fs::path& dir) {
  for (const auto& [name, text] : kEarlierSet) testing::write_file(dir / name, text);
}

// The outputs in place: all the earlier run's, or all new (every one
// changed); never some of each.
enum class SetState { kEarlier, kNew, kMixed };
SetState output_set(const fs::path& dir) {
  int earlier = 0;
  for (const auto& [name, text] : kEarlierSet) earlier += testing::read_file(dir / name) == text;
  return earlier == 3 ? SetState::kEarlier : earlier == 0 ? SetState::kNew : SetState::kMixed;
}

// A run whose report, .prb or .rdat file fails in its writes, its sync,
// its close (a full disk, a failing device) or its rename stops naming
// that file and leaves the earlier run's three files as they were, with no
// temporary file or lock file behind. Also on a file system that can
// neither swap two files nor make a second name (FAT, exFAT), where the
// earlier files are kept as copies.
TEST(DorekpRun, AnOutputThatFailsLeavesTheEarlierSet) {
  using testing::FailingFileCalls;
  for (const char* target : {"run.prj", "run.prb", "run.rdat"}) {
    // A rename that fails after others were made: they are put back.
    for (const auto& [step, fat] : std::initializer_list<std::pair<FailingFileCalls::Step, bool>>{
             {FailingFileCalls::Step::kWrite, false},
             {FailingFileCalls::Step::kSync, false},
             {FailingFileCalls::Step::kClose, false},
             {FailingFileCalls::Step::kRename, false},
             {FailingFileCalls::Step::kRename, true}}) {
      const std::string what =
          std::string(target) + " step " + std::to_string(int(step)) + (fat ? " FAT" : "");
      testing::ScopedTempDir temp;
      const fs::path& dir = temp.path();
      testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
      testing::write_file(dir / "trial.bio", small_bio(3, false));
      write_earlier_set(dir);
      FailingFileCalls calls(target, step, 10);
      if (fat) calls.set_lacks({.swap = true, .link = true});
      auto run = std::make_unique<ProjectionRun>(calls);
      StringConsole console("y\n");  // the overwrite question answered yes
      int status = 0;
      try {
        run_projection({(dir / "run").string()}, *run, console);
      } catch (const ProgramStop& stop) {
        status = stop.status();
      }
      run.reset();
      EXPECT_EQ(status, 1) << what;
      EXPECT_GE(calls.failures(), 1) << what;
      EXPECT_TRUE(console.output().ends_with("FATAL: Cannot write output file \"" +
                                             (dir / target).string() +
                                             "\": No space left on device.\n"))
          << what << console.output();
      EXPECT_EQ(output_set(dir), SetState::kEarlier) << what;
      EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"run.ctl", "run.prb", "run.prj",
                                                               "run.rdat", "trial.bio"}))
          << what;
    }
  }
}

// A run to the end.
std::string long_bio() {
  std::string text = fixed_length("Long stock", 110) + "\n3000  L\n1900\n2099\n";
  std::vector<double> biomass(201, 150.0), fmort(200, 0.1);
  biomass[0] = 100;
  fmort[0] = 0.2;
  const std::string b = fortran_format("(1x,250(:1x,es15.8))", biomass) + "\n";
  const std::string f = fortran_format("(1x,250(:1x,es15.8))", fmort) + "\n";
  for (int i = 1; i <= 3000; ++i) text += b + f;
  return text;
}

// Runs killed (SIGKILL) part way, at several points of a long projection:
// after its start, with the report begun and once more a little later.
// Each leaves the earlier run's three files, or (a run that had ended)
// all three new, never some of each; then a run to the end replaces them
// and clears what the killed runs left.
TEST(DorekpRun, AKilledRunLeavesTheEarlierSet) {
  testing::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  testing::write_file(dir / "run.ctl", control("x 100 50 YABS\n%\n"));
  testing::write_file(dir / "trial.bio", long_bio());
  const auto begun = [&] {
    for (const std::string& name : folder_entries(dir))
      if (name.find(".incomplete-") != std::string::npos) return true;
    return false;
  };
  const struct {
    const char* when;
    std::function<bool(const testing::StartedProgram&)> ready;
  } kills[] = {
      {"working", [](const testing::StartedProgram& p) { return p.output().find("Working") !=
                                                                std::string::npos; }},
      {"with the outputs begun", [&](const testing::StartedProgram&) { return begun(); }},
  };
  for (const auto& k : kills) {
    write_earlier_set(dir);
    testing::StartedProgram run(testing::program_path("dorekp"), {"run"}, dir, "y\n");
    EXPECT_TRUE(testing::wait_until([&] { return k.ready(run) || run.ended(); })) << k.when;
    run.signal(SIGKILL);
    const testing::ProgramRun done = run.wait(std::chrono::seconds(60));
    // Killed, unless it had ended before the signal; a kill after the
    // renames leaves the new set.
    EXPECT_TRUE(done.status == 128 + SIGKILL || done.status == 0) << k.when << done.status;
    EXPECT_NE(output_set(dir), SetState::kMixed) << k.when;
  }
  write_earlier_set(dir);
  const testing::ProgramRun done = testing::run_binary(testing::program_path("dorekp"), {"run"},
                                                       dir, "y\n", std::chrono::seconds(120));
  EXPECT_EQ(done.status, 0) << done.out;
  EXPECT_EQ(output_set(dir), SetState::kNew);
  EXPECT_EQ(folder_entries(dir), (std::vector<std::string>{"run.ctl", "run.prb", "run.prj",
                                                           "run.rdat", "trial.bio"}));
}

// The inputs of a projection of three years, in dir: the control file
// run.ctl, which names its .bio file bio on line 3; the .bio file at bio or,
// when file is given, at file with bio a link to it; the control file at
// control, when given, with run.ctl a link to it. Where the files
// themselves lie, and what they hold.
struct ProjectionInputs {
  fs::path control_file, bio_file;
  std::string control_text, bio_text;
};
ProjectionInputs write_projection_inputs(const fs::path& dir, const char* bio, const char* file,
                                         const char* control_file) {
  const ProjectionInputs inputs{
      dir / (control_file != nullptr ? control_file : "run.ctl"),
      dir / (file != nullptr ? file : bio),
      testing::replace_all(control("x 3 1.0 FMSY\n%\n"), "trial.bio", bio), small_bio(3, false)};
  testing::write_file(inputs.control_file, inputs.control_text);
  if (control_file != nullptr) fs::create_symlink(control_file, dir / "run.ctl");
  testing::write_file(inputs.bio_file, inputs.bio_text);
  if (file != nullptr) fs::create_symlink(file, dir / bio);
  return inputs;
}

// A run never removes its own inputs, whatever they are named and through
// any link: a .bio file or a control file named as a kept copy of an
// earlier output ("NAME.earlier-XXXXXX") or as the temporary of one
// ("NAME.incomplete-XXXXXX", "NAME.incomplete") stays through the start-up
// clean-up and the clean-up after the commit, which removes only what runs
// made.
TEST(DorekpRun, ItsOwnInputsStayWhateverTheyAreNamed) {
  const struct {
    const char* what;
    const char* bio;      // the name on line 3 of the control file
    const char* file;     // the input file itself, which a link names
    const char* control;  // the link run.ctl, when the control file lies there
  } cases[] = {
      {"a .bio file named as a kept copy of the report", "run.prj.earlier-Bio001", nullptr,
       nullptr},
      {"a .bio file named as a temporary of the report", "run.prj.incomplete-Bio002", nullptr,
       nullptr},
      {"a .bio file named as the fixed temporary of the .prb", "run.prb.incomplete", nullptr,
       nullptr},
      {"a .bio file reached through a link", "trial.bio", "run.rdat.earlier-Bio003", nullptr},
      {"a control file reached through a link", "trial.bio", nullptr, "run.prj.earlier-Ctl001"},
  };
  for (const auto& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    const ProjectionInputs inputs = write_projection_inputs(dir, c.bio, c.file, c.control);
    write_earlier_set(dir);
    const testing::ProgramRun run = testing::run_binary(testing::program_path("dorekp"), {"run"},
                                                        dir, "y\n", std::chrono::seconds(60));
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.out;
    EXPECT_EQ(output_set(dir), SetState::kNew) << c.what;
    EXPECT_EQ(testing::read_file(inputs.bio_file), inputs.bio_text) << c.what;
    EXPECT_EQ(testing::read_file(inputs.control_file), inputs.control_text) << c.what;
  }
}

// Nor is a run's own input one of the files that it makes and replaces or
// removes: a .bio file or a control file that is, or leads to, one of the
// outputs or the lock file of one (which the run removes as it ends) stops
// the run before any work, with the input as it was and nothing written.
TEST(DorekpRun, AnInputThatIsOneOfItsOutputsOrLockFilesStopsTheRun) {
  const struct {
    const char* what;
    const char* bio;      // the name on line 3 of the control file
    const char* control;  // the control file, which the link run.ctl names
    std::string message;
  } cases[] = {
      {"a .bio file named as the report's lock file", "run.prj.lock", nullptr,
       "FATAL: Cannot write output file \"run.prj.lock\": It is the same file as the run's .bio "
       "file \"run.prj.lock\".\n"
       "NOTE:  The run writes nothing and removes nothing: it would replace or remove that file "
       "as it works. Give the .bio file a name that is none of the run's outputs, lock files or "
       "temporaries.\n"},
      {"a .bio file named as the .prb file", "run.prb", nullptr,
       "FATAL: Cannot write output file \"run.prb\": It is the same file as the run's .bio file "
       "\"run.prb\".\n"
       "NOTE:  The run writes nothing and removes nothing: it would replace or remove that file "
       "as it works. Give the .bio file a name that is none of the run's outputs, lock files or "
       "temporaries.\n"},
      {"a control file reached through a link named as the .rdat file's lock file", "trial.bio",
       "run.rdat.lock",
       "FATAL: Cannot write output file \"run.rdat.lock\": It is the same file as the run's "
       "control file \"run.ctl\".\n"
       "NOTE:  The run writes nothing and removes nothing: it would replace or remove that file "
       "as it works. Give the control file a name that is none of the run's outputs, lock files "
       "or temporaries.\n"},
  };
  for (const auto& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    const ProjectionInputs inputs = write_projection_inputs(dir, c.bio, nullptr, c.control);
    const std::vector<std::string> before = folder_entries(dir);
    const testing::ProgramRun run = testing::run_binary(testing::program_path("dorekp"), {"run"},
                                                        dir, "y\n", std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out;
    EXPECT_TRUE(run.out.ends_with(c.message)) << c.what << "\n" << run.out;
    EXPECT_EQ(testing::read_file(inputs.bio_file), inputs.bio_text) << c.what;
    EXPECT_EQ(testing::read_file(inputs.control_file), inputs.control_text) << c.what;
    EXPECT_EQ(folder_entries(dir), before) << c.what;
  }
}

// A projection of the .bio file of a bootstrap that is still running, or
// that was killed: no .bio file is there yet, and the message says why
// (once a bare "not found"). The bootstrap is a real dorek7 run, stopped
// (SIGSTOP) while it holds its locks, so that what dorekp finds cannot
// change under it; dorekp only looks at the locks and takes none. The
// empty lock files that a bootstrap killed under an earlier build left
// are held by no one too.
TEST(DorekpRun, ABioFileThatABootstrapStillWritesIsNamedSo) {
  testing::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  testing::write_file(
      dir / "boot.d7inp",
      testing::replace_all(testing::read_file(testing::example_path("albacore-logistic-bot.d7inp")),
                           "BOT 111 500 50", "BOT -1 3000 50"));
  testing::write_file(dir / "run.ctl",
                      testing::replace_all(control("x 3 1.0 FMSY\n%\n"), "trial.bio", "boot.bio"));
  const std::string missing =
      "NOTE: Reading control file (run.ctl)....\nFATAL: BIO file (boot.bio) not found.\n";
  const auto project = [&] {
    return testing::run_binary(testing::program_path("dorekp"), {"run"}, dir, std::nullopt,
                               std::chrono::seconds(30));
  };
  testing::StartedProgram boot(testing::program_path("dorek7"), {"boot.d7inp"}, dir);
  // Writing its trials: the run holds its lock, its temporary is there.
  ASSERT_TRUE(
      testing::wait_until([&] { return fs::exists(dir / "boot.bio.incomplete") || boot.ended(); }));
  ASSERT_TRUE(boot.stop()) << "the bootstrap ended first";
  const testing::ProgramRun running = project();
  EXPECT_EQ(running.status, 1);
  EXPECT_TRUE(running.out.ends_with(
      missing +
      "NOTE:  A bootstrap run is still writing it (it holds the lock file \"boot.bio.lock\"): "
      "wait for that run to end, then run dorekp again.\n"))
      << running.out;
  // Killed: its lock file and temporary stay, held by no one.
  boot.signal(SIGKILL);
  boot.wait(std::chrono::seconds(30));
  const testing::ProgramRun killed = project();
  EXPECT_EQ(killed.status, 1);
  EXPECT_TRUE(killed.out.ends_with(
      missing +
      "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
      "under the temporary name \"boot.bio.incomplete\": run the bootstrap again.\n"))
      << killed.out;
  EXPECT_FALSE(fs::exists(dir / "run.prj"));
  // Killed under an earlier build, whose lock files stayed empty: held by
  // no one, so the bootstrap did not end, as before.
  std::vector<std::string> locks;
  for (const std::string& name : folder_entries(dir))
    if (name.ends_with(".lock")) locks.push_back(name);
  EXPECT_NE(std::find(locks.begin(), locks.end(), "boot.bio.lock"), locks.end());
  for (const std::string& lock : locks) testing::write_file(dir / lock, "");
  const std::vector<std::string> before = folder_entries(dir);
  const testing::ProgramRun earlier = project();
  EXPECT_EQ(earlier.status, 1);
  EXPECT_EQ(earlier.out, killed.out);
  EXPECT_EQ(folder_entries(dir), before);
  for (const std::string& lock : locks) EXPECT_EQ(testing::read_file(dir / lock), "") << lock;
}

// While another run holds the lock on the outputs, a run stops at once
// with its message and writes nothing; the lock file stays the holder's.
// Also a run of another control file whose outputs are links to the
// running run's: it takes the lock of the files it would really write.
TEST(DorekpRun, ASecondRunOnTheSameOutputsIsRefused) {
  for (const bool linked : {false, true}) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
    testing::write_file(dir / "trial.bio", small_bio(3, false));
    write_earlier_set(dir);
    const std::string second = linked ? "other" : "run";
    if (linked) {
      testing::write_file(dir / "other.ctl", control("x 3 1.0 FMSY\n%\n"));
      for (const char* ext : {".prj", ".prb", ".rdat"})
        fs::create_symlink(std::string("run") + ext, dir / ("other" + std::string(ext)));
    }
    OutputLock holder;
    int error = 0;
    ASSERT_EQ(holder.acquire((dir / "run.prj.lock").string(), error), OutputLock::Outcome::kHeld);
    const testing::ProgramRun run = testing::run_binary(testing::program_path("dorekp"), {second},
                                                        dir, "y\n", std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << second;
    EXPECT_TRUE(run.out.ends_with(
        "FATAL: Another run is writing " + second +
        ".prj and its companion files (it holds the lock file run.prj.lock).\n"
        "NOTE:  This run stops and writes nothing; run it again when the other has ended.\n"))
        << run.out;
    EXPECT_EQ(output_set(dir), SetState::kEarlier) << second;
    EXPECT_TRUE(fs::exists(dir / "run.prj.lock")) << second;
    EXPECT_FALSE(fs::exists(dir / "other.prj.lock")) << second;
  }
}

// While another run holds the locks of its outputs, a run whose report is
// its own but whose .prb or .rdat file is a link to that run's stops at
// once, naming that file and its lock, and writes nothing; the other
// run's files and locks stay, and no lock of the stopped run is left.
TEST(DorekpRun, ARunWhoseCompanionLeadsToARunningRunsFileIsRefused) {
  for (const char* ext : {".prb", ".rdat"}) {
    testing::ScopedTempDir temp;
    const fs::path& dir = temp.path();
    testing::write_file(dir / "other.ctl", control("x 3 1.0 FMSY\n%\n"));
    testing::write_file(dir / "trial.bio", small_bio(3, false));
    write_earlier_set(dir);
    const std::string link = std::string("other") + ext;
    fs::create_symlink(std::string("run") + ext, dir / link);
    // What a running projection of run.ctl holds.
    OutputLocks running;
    ASSERT_FALSE(running
                     .acquire({(dir / "run.prj").string(), (dir / "run.prb").string(),
                               (dir / "run.rdat").string()})
                     .refused());
    const std::vector<std::string> before = folder_entries(dir);
    const testing::ProgramRun run = testing::run_binary(
        testing::program_path("dorekp"), {"other"}, dir, std::nullopt, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 1) << link;
    EXPECT_TRUE(run.out.ends_with(
        "FATAL: Another run is writing " + link + " (it holds the lock file run" + ext +
        ".lock).\n"
        "NOTE:  This run stops and writes nothing; run it again when the other has ended.\n"))
        << run.out;
    EXPECT_EQ(output_set(dir), SetState::kEarlier) << link;
    EXPECT_EQ(folder_entries(dir), before) << link;
  }
}

// Two runs started together, each with a .prb file that leads to the
// other's report (a.prb -> b.prj, b.prb -> a.prj), want the same two
// locks: in every round one goes ahead, and the other ends as well or is
// refused, never both. A few rounds, each waiting for both runs' ends.
TEST(DorekpRun, TwoRunsWhoseCompanionsLeadToEachOthersReportsLetOneGoAhead) {
  testing::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  testing::write_file(dir / "trial.bio", small_bio(3, false));
  for (const char* run : {"a.ctl", "b.ctl"})
    testing::write_file(dir / run, control("x 3 1.0 FMSY\n%\n", "0 1 0"));
  fs::create_symlink("b.prj", dir / "a.prb");
  fs::create_symlink("a.prj", dir / "b.prb");
  testing::expect_one_of_two_runs_goes_ahead(testing::program_path("dorekp"), {"a"}, {"b"}, dir,
                                             "y\ny\n", 12);
}

// In a sticky folder (mode 1777, as the system's folder for temporary
// files is), an earlier report that another user owns cannot be replaced
// by the run, though anyone may write it; the earlier .prb and .rdat files
// are the run's own user's. The run (as user 65534) stops before any work
// with a message that names the report and leaves the earlier set as it
// was. Only where the test can act as another user.
TEST(DorekpRun, AnEarlierReportOfAnotherUserInAStickyFolderStopsTheRunBeforeAnyWork) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const testing::SharedTempDir shared(01777);
  if (!shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const fs::path& dir = shared.path();
  testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
  testing::write_file(dir / "trial.bio", small_bio(3, false));
  write_earlier_set(dir);
  for (const char* input : {"run.ctl", "trial.bio"}) fs::permissions(dir / input, fs::perms(0644));
  fs::permissions(dir / "run.prj", fs::perms(0666));  // anyone may write it
  for (const char* own : {"run.prb", "run.rdat"})
    ASSERT_EQ(::chown((dir / own).c_str(), testing::kOtherUser, testing::kOtherUser), 0) << own;
  const std::vector<std::string> before = folder_entries(dir);
  const testing::ProgramCopy dorekp("dorekp");
  ASSERT_TRUE(dorekp.reachable()) << dorekp.path();
  const std::vector<std::string> command = testing::as_other_user({dorekp.path(), "run"});
  const testing::ProgramRun run = testing::run_binary(
      command.front(), {command.begin() + 1, command.end()}, dir, "y\n", std::chrono::seconds(30));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(
      run.out.ends_with("Overwrite? (Y/n) \nFATAL: Cannot write output file \"run.prj\": "
                        "Operation not permitted: it belongs to another user, in a folder "
                        "where only a file's owner may replace it.\n"))
      << run.out;
  EXPECT_EQ(output_set(dir), SetState::kEarlier);
  EXPECT_EQ(folder_entries(dir), before);
}

// A lock file of an output that the run cannot open (mode 600), which
// another user's run killed outright left in a folder that both may write
// (as root: root's, the run made as user 65534; else the test's own of
// mode 400), stops the run before any work with the message naming it and
// notes that name its owner and say how to make sure that no run is going
// and then remove it; nothing is removed and the earlier set stays.
TEST(DorekpRun, ALockFileThatCannotBeOpenedStopsTheRunAndSaysWhatToDo) {
  const bool root = testing::can_become_other_user();
  const testing::SharedTempDir shared(0777);
  if (root && !shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const fs::path& dir = shared.path();
  testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
  testing::write_file(dir / "trial.bio", small_bio(3, false));
  write_earlier_set(dir);
  for (const char* name : {"run.ctl", "trial.bio", "run.prj", "run.prb", "run.rdat"})
    fs::permissions(dir / name, fs::perms::all);
  const fs::path lock = dir / "run.prj.lock";
  testing::write_file(lock, "");
  fs::permissions(lock,
                  root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::owner_read);
  const std::vector<std::string> before = folder_entries(dir);
  std::vector<std::string> command = {testing::program_path("dorekp"), "run"};
  std::optional<testing::ProgramCopy> copy;
  if (root) {
    copy.emplace("dorekp");
    ASSERT_TRUE(copy->reachable()) << copy->path();
    command = testing::as_other_user({copy->path(), "run"});
  }
  const testing::ProgramRun run = testing::run_binary(
      command.front(), {command.begin() + 1, command.end()}, dir, "y\n", std::chrono::seconds(30));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "the test's user has no name";
  const std::string owner = root ? "root" : me->pw_name;
  const std::string shown = "run.prj.lock";  // as the run names it, beside the control file
  EXPECT_TRUE(run.out.ends_with(
      "\nFATAL: Cannot write output file \"" + shown +
      "\": Permission denied.\n"
      "NOTE:  \"" +
      shown + "\" belongs to user " + owner +
      ": a dorek7 or dorekp run that is still working may be using it, or one that was killed "
      "outright left it behind.\n"
      "NOTE:  Make sure that no dorek7 or dorekp process of user " +
      owner + " is working on these files (ps -u " + owner + " -f), then remove \"" + shown +
      "\" and run again.\n"))
      << run.out;
  EXPECT_EQ(output_set(dir), SetState::kEarlier);
  EXPECT_EQ(folder_entries(dir), before);
}

// A rename that the system refuses once the others are in place: an
// earlier report that is append-only passes every check before the
// renames, and the rename over it fails. The .prb and .rdat files already
// replaced are put back: the earlier set stays whole, with nothing beside
// it, and the run ends with status 1 naming the report. Where the file
// system and the test can make a file append-only.
TEST(DorekpRun, ARenameThatFailsPutsBackTheFilesAlreadyReplaced) {
  testing::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  testing::write_file(dir / "run.ctl", control("x 3 1.0 FMSY\n%\n"));
  testing::write_file(dir / "trial.bio", small_bio(3, false));
  write_earlier_set(dir);
  const testing::ScopedAppendOnly fixed(dir / "run.prj");
  if (!fixed.set()) GTEST_SKIP() << "cannot make a file append-only here";
  const testing::ProgramRun run = testing::run_binary(testing::program_path("dorekp"), {"run"}, dir,
                                                      "y\n", std::chrono::seconds(30));
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_TRUE(
      run.out.ends_with("FATAL: Cannot write output file \"run.prj\": Operation not permitted.\n"))
      << run.out;
  EXPECT_EQ(output_set(dir), SetState::kEarlier);
  EXPECT_EQ(folder_entries(dir),
            (std::vector<std::string>{"run.ctl", "run.prb", "run.prj", "run.rdat", "trial.bio"}));
}

// PATH for one test, restored after it.
class ScopedPath {
 public:
  explicit ScopedPath(const std::string& path) {
    const char* old = std::getenv("PATH");
    if (old != nullptr) old_ = old;
    ::setenv("PATH", path.c_str(), 1);
  }
  ~ScopedPath() {
    if (old_) {
      ::setenv("PATH", old_->c_str(), 1);
    } else {
      ::unsetenv("PATH");
    }
  }

 private:
  std::optional<std::string> old_;
};

// A stand-in vistel that appends the number of its arguments and each of
// them in brackets to record.
void write_fake_vistel(const fs::path& program, const fs::path& record) {
  testing::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$#\" >> '" + record.string() +
                                   "'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                                   record.string() + "'; done\n");
  fs::permissions(program, fs::perms::owner_all);
}

// vistel gets the report as its one argument, without a shell: the name
// holds blanks, quotes and "$(...)". It is looked up beside the running
// dorekp first, then on PATH; a missing one changes nothing. The run uses a
// copy of dorekp in a folder of its own, where no vistel lies beside it.
TEST(DorekpRun, StartsVistelOnTheReport) {
  const std::string name = "it's \"a\" $(touch pwned) run";
  const std::string done = "\nDONE. Output file is " + name + ".prj\n\n";
  struct Case {
    const char* what;
    bool on_path, beside;
  } cases[] = {
      {"vistel on PATH", true, false},
      {"vistel beside dorekp and on PATH", true, true},
      {"no vistel", false, false},
  };
  for (const Case& c : cases) {
    testing::ScopedTempDir temp;
    const fs::path bin = temp.path() / "bin", path_bin = temp.path() / "path-bin",
                   work = temp.path() / "work";
    for (const fs::path& d : {bin, path_bin, work}) fs::create_directory(d);
    fs::copy_file(testing::program_path("dorekp"), bin / "dorekp");
    if (c.on_path) write_fake_vistel(path_bin / "vistel", temp.path() / "path.txt");
    if (c.beside) write_fake_vistel(bin / "vistel", temp.path() / "beside.txt");
    testing::write_file(work / (name + ".ctl"), control("x 2 1.0 FMSY\n%\n", "1 0 0"));
    testing::write_file(work / "trial.bio", small_bio(3, false));
    testing::ProgramRun run;
    {
      const ScopedPath path(path_bin.string());
      run = testing::run_binary((bin / "dorekp").string(), {name + ".ctl"}, work);
    }
    EXPECT_EQ(run.status, 0) << c.what;
    EXPECT_TRUE(run.out.ends_with(done)) << c.what << "\n" << run.out;
    EXPECT_EQ(run.err, "") << c.what;
    const std::string record = "1\n[" + name + ".prj]\n";
    EXPECT_EQ(testing::read_file(temp.path() / "beside.txt"), c.beside ? record : "") << c.what;
    EXPECT_EQ(testing::read_file(temp.path() / "path.txt"), c.on_path && !c.beside ? record : "")
        << c.what;
    // Nothing ran the "$(...)": no file of that name anywhere.
    for (const fs::path& d : {temp.path(), bin, path_bin, work})
      EXPECT_FALSE(fs::exists(d / "pwned")) << c.what << " " << d;
  }
}

// .bio files of real bootstraps against the same runs' .det tables: the
// trial count, shape, years and reference yield, and trial by trial Bmsy,
// Fmsy, MSY = Bmsy Fmsy, B/Bmsy of the year after the last data year and
// F/Fmsy of the last data year. Both files hold nine significant digits.
struct BootstrapCase {
  const char* example;
  const char* run_line;  // replaced by a bootstrap of few trials
  int nboot;
  ProjShape shape;
};

void check_bootstrap_files(const BootstrapCase& c) {
  // Settings that keep the fits short: no Monte Carlo search, looser
  // tolerances, two agreeing restarts, four integration steps a year.
  const std::vector<std::pair<std::string, std::string>> quick = {
      {"\n1 20000\n", "\n0 0\n"},
      {"\n1.0e-8 3.0e-8 1.0e-4\n", "\n1.0e-6 3.0e-6 1.0e-3\n"},
      {"\n5.0 8 48\n", "\n5.0 2 4\n"},
      {"\n5.0 5 48\n", "\n5.0 2 4\n"},
      {"\n5.0 8\n", "\n5.0 2\n"},
  };
  constexpr double kTol = 2e-8;  // ratios of nine-digit values against nine-digit ratios
  testing::ScopedTempDir temp;
  const fs::path& dir = temp.path();
  std::string input = testing::read_file(fs::path(DOREK_SOURCE_DIR) / "examples" / c.example);
  const std::string run_line = "\n" + std::string(c.run_line) + "\n";
  ASSERT_NE(input.find(run_line), std::string::npos) << c.example;
  input.replace(input.find(run_line), run_line.size(),
                "\nBOT -1 " + std::to_string(c.nboot) + " 80\n");
  for (const auto& [from, to] : quick)
    if (input.find(from) != std::string::npos) input.replace(input.find(from), from.size(), to);
  testing::write_file(dir / "run.d7inp", input);
  testing::ProgramRun fit =
      testing::run_binary(testing::program_path("dorek7"), {"run.d7inp"}, dir);
  ASSERT_EQ(fit.status, 0) << c.example << "\n" << fit.out;

  auto run = std::make_unique<ProjectionRun>();
  run->settings.BIOFILE = (dir / "run.bio").string();
  run->settings.BIOSHORT = "run.bio";
  run->settings.USE_YREL = true;
  run->settings.NPROJ = 10;
  StringConsole console;
  read_bio_file(*run, console);
  EXPECT_EQ(console.output(), "") << c.example;
  EXPECT_EQ(run->settings.SHAPE, c.shape) << c.example;
  EXPECT_EQ(run->NTRIAL, c.nboot) << c.example;
  EXPECT_EQ(run->FIRSTYR, 1967) << c.example;
  EXPECT_EQ(run->LASTYR, 1990) << c.example;
  EXPECT_EQ(run->NY, 24) << c.example;
  EXPECT_EQ(run->ID(34), 2000) << c.example;
  EXPECT_EQ(run->reference_yield, 25.3) << c.example;  // the catch of 1989

  // Trial table: trial, objective, MSY, Bmsy, B./Bmsy, F./Fmsy, B1/K, Fmsy, q.
  const std::vector<std::string> det = testing::split_lines(testing::read_file(dir / "run.det"));
  ASSERT_EQ(static_cast<int>(det.size()), 1 + c.nboot) << c.example;
  const int ny = run->NY;
  for (int i = 1; i <= c.nboot; ++i) {
    const std::vector<double> row = numbers(det[i]);
    ASSERT_GE(row.size(), 9u) << c.example;
    const double bmsy = run->BBMSY(i), fmsy = run->BFMSY(i);
    EXPECT_EQ(bmsy, row[3]) << c.example << " trial " << i;
    EXPECT_EQ(fmsy, row[7]) << c.example << " trial " << i;
    EXPECT_NEAR(bmsy * fmsy / row[2], 1, kTol) << c.example << " trial " << i;
    EXPECT_NEAR(run->BIO(i, ny) / bmsy / row[4], 1, kTol) << c.example << " trial " << i;
    EXPECT_NEAR(run->EFF(i, ny - 1) / fmsy / row[5], 1, kTol) << c.example << " trial " << i;
    if (c.shape != ProjShape::kGeneralized) {
      EXPECT_EQ(run->BPWR(i), static_cast<double>(1.001f)) << c.example;
    }
  }
}

TEST(DorekpRun, BioFileOfLogisticBootstrapMatchesItsTrialTable) {
  check_bootstrap_files({"albacore-logistic-bot.d7inp", "BOT 111 500 50", 5, ProjShape::kLogistic});
}

TEST(DorekpRun, BioFileOfFoxBootstrapMatchesItsTrialTable) {
  check_bootstrap_files({"albacore-fox-bot.d7inp", "BOT 111 500 50", 4, ProjShape::kFox});
}

TEST(DorekpRun, BioFileOfGenfitBootstrapMatchesItsTrialTable) {
  check_bootstrap_files({"albacore-genfit-map.d7inp", "FIT 1", 3, ProjShape::kGeneralized});
}

}  // namespace
}  // namespace dorek
