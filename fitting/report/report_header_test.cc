/*
 * Tests write_report_header line by line against expectations built with Columns, for a fixed date
 * and time. It varies conditioning, shape, model, run type, objective and input-name length on the
 * shared fit state. The OpenReport fixture gives each test its own temporary directory with input,
 * .fit and .bot names. With it the tests check open_report's choice of report name, the overwrite
 * question and its answers, the cases where no question is asked, and the fatal stop when the
 * report cannot be opened. Reports are committed before they are read, because the file takes its
 * name only then.
 */
#include "fitting/report/report_header.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "testing/report_test_fixture.h"

namespace dorek {
namespace {

using testing::Columns;
using testing::dashes;
using testing::make_fit_state;
using testing::split_lines;

// Tuesday, 5 March 2024, 14:03:09.
constexpr LocalDateTime kNow{2024, 3, 5, 14, 3, 9, 0, 60};

// The header text for the given state and file names, split into lines, using kDorekVersion as the
// version.
std::vector<std::string> header_lines(const FitState& s, const RunFileNames& files) {
  std::ostringstream out;
  write_report_header(out, s, files, kDorekVersion, kNow);
  return split_lines(out.str());
}

// File names with only INFILE set, which is all the header reads.
RunFileNames names(std::string infile) {
  RunFileNames files;
  files.INFILE = std::move(infile);
  return files;
}

// The full 21-line header for the fixture's logistic YLD fit run by SSE, ending with the empty
// line that the logistic shape adds.
TEST(ReportHeader, LogisticFitByLeastSquares) {
  auto s = make_fit_state();
  const auto lines = header_lines(*s, names("run/test.d7inp"));
  const std::vector<std::string> expected = {
      Columns().at(1, "Test stock: two series").at(114, "Page 1"),
      Columns().at(86, "  Tuesday, 05 Mar 2024 at 14:03:09"),
      "DOREK -- Surplus-production models for fisheries stock assessment (Ver. 7.05)",
      Columns().at(104, "FIT program mode"),
      Columns().at(1, "Author:").at(13, "DOREK development team").at(101, "LOGISTIC model mode"),
      Columns().at(13, "Stock assessment software project").at(104, "YLD conditioning"),
      Columns().at(13, "Distributed with its source code").at(104, "SSE optimization"),
      "",
      Columns()
          .at(1,
              "Reference:  Pella, J.J., and P.K. Tomlinson. 1969. A generalized stock "
              "production model.")
          .at(90, "DOREK program and user's guide"),
      Columns()
          .at(13, "Bull. Inter-Am. Trop. Tuna Comm. 13(3): 419-496.")
          .at(84, "are distributed with the source code"),
      "",
      Columns()
          .at(1, "CONTROL PARAMETERS (FROM INPUT FILE)")
          .ending(119, "Input file: run/test.d7inp"),
      dashes(120),
      "Operation of DOREK:  Fit logistic (Schaefer) model by direct optimization.",
      Columns()
          .at(1, "Number of years analyzed:")
          .ending(51, "5")
          .at(65, "Number of bootstrap trials:")
          .ending(119, "500"),
      Columns()
          .at(1, "Number of data series:")
          .ending(51, "2")
          .at(65, "Objective function:")
          .ending(119, "Least squares"),
      Columns()
          .at(1, "Relative conv. criterion (simplex):")
          .ending(51, "1.000E-08")
          .at(65, "Monte Carlo search mode, trials:")
          .ending(105, "1")
          .ending(119, "20000"),
      Columns()
          .at(1, "Relative conv. criterion (restart):")
          .ending(51, "3.000E-08")
          .at(65, "Random number seed:")
          .ending(119, "9360214"),
      Columns()
          .at(1, "Relative conv. criterion (effort):")
          .ending(51, "1.000E-04")
          .at(65, "Identical convergences required in fitting:")
          .ending(119, "5"),
      Columns().at(1, "Maximum F allowed in fitting:").ending(51, "8.000"),
      "",
  };
  EXPECT_EQ(lines, expected);
  // Nothing but the line of dashes runs past column 119.
  for (const std::string& line : lines) {
    // The dash line is the only one allowed the full 120 columns.
    if (line == dashes(120)) continue;
    EXPECT_LE(line.size(), 119u) << line;
  }
}

// A generalized shape drops the final empty line, which leaves 20 lines; with effort conditioning
// the last of them is the "N/A" line.
TEST(ReportHeader, EffortConditioningAndOtherShapesEndTheBlockWithoutEmptyLine) {
  auto s = make_fit_state();
  s->CONDTYPE = CondType::kEffort;
  s->MODELTYPE = ModelType::kGenfit;
  s->MODELSHAPE = ModelShape::kGeneralized;
  const auto lines = header_lines(*s, names("a.d7inp"));
  ASSERT_EQ(lines.size(), 20u);
  EXPECT_EQ(lines.back(), Columns().at(1, "Maximum F allowed in fitting:").at(49, "N/A").str());
  // Index 100 is column 101, where "GENFIT" right-aligned to 8 begins with two blanks.
  EXPECT_EQ(lines[4].substr(100), "  GENFIT model mode");
  EXPECT_EQ(lines[5].substr(103), "EFT conditioning");
}

// No MAXF line, and with the Fox shape no empty line either: 19 lines, ending at the effort
// criterion.
TEST(ReportHeader, UnknownConditioningWritesNoMaximumFLine) {
  auto s = make_fit_state();
  s->CONDTYPE = CondType::kNone;
  s->MODELSHAPE = ModelShape::kFox;
  const auto lines = header_lines(*s, names("a.d7inp"));
  ASSERT_EQ(lines.size(), 19u);
  EXPECT_TRUE(lines.back().starts_with("Relative conv. criterion (effort):"));
}

TEST(ReportHeader, InputFileNameLongerThan66IsShownByItsTail) {
  auto s = make_fit_state();
  const std::string name66 = std::string(60, 'd') + "/x.inp";  // 66 characters
  ASSERT_EQ(name66.size(), 66u);
  // Index 11 is the CONTROL PARAMETERS line. A 66-character name plus "Input file: " is exactly 78
  // characters, so from column 42 there is no padding.
  EXPECT_EQ(header_lines(*s, names(name66))[11].substr(41), "Input file: " + name66);

  const std::string name67 = "e" + name66;
  // One more character switches to the tail: 67 − 60 = 7, so substr(7) is the last 60 characters,
  // and the 75-character text gets three leading blanks.
  const std::string shown = "Input file: ..." + name67.substr(7);
  ASSERT_EQ(shown.size(), 75u);
  EXPECT_EQ(header_lines(*s, names(name67))[11].substr(41), std::string(3, ' ') + shown);
}

TEST(ReportHeader, ObjectiveNames) {
  const struct {
    ObjFnType type;
    const char* name;
  } cases[] = {
      {ObjFnType::kSSE, "Least squares"},      {ObjFnType::kLAV, "Least absolute values"},
      {ObjFnType::kMLE, "Maximum likelihood"}, {ObjFnType::kMAP, "Maximum a posteriori"},
      {ObjFnType::kNone, "UNSUPPORTED VALUE"},
  };
  auto s = make_fit_state();
  for (const auto& c : cases) {
    s->OBJFNTYPE = c.type;
    // Index 15 is the data-series line; from column 97 its a23 field holds the name,
    // right-aligned.
    const std::string line = header_lines(*s, names("a.d7inp"))[15];
    EXPECT_EQ(line.substr(96), std::string(23 - std::strlen(c.name), ' ') + c.name);
  }
}

TEST(ReportHeader, OperationLineByModelAndRunType) {
  const std::string fit = "Operation of DOREK:  Fit ";
  const struct {
    ModelType model;
    RunType run;
    std::string line;  // empty: no operation line
  } cases[] = {
      {ModelType::kLogistic, RunType::kFit,
       fit + "logistic (Schaefer) model by direct optimization."},
      {ModelType::kLogistic, RunType::kBot,
       fit + "logistic (Schaefer) model by direct optimization with bootstrap."},
      {ModelType::kGenfit, RunType::kFit,
       fit + "generalized (Pella-Tomlinson) model by direct optimization."},
      {ModelType::kGenfit, RunType::kBot,
       fit + "generalized (Pella-Tomlinson) model by direct optimization with bootstrap."},
      {ModelType::kFox, RunType::kFit, fit + "Fox exponential-yield model by direct optimization."},
      {ModelType::kFox, RunType::kBot,
       fit + "Fox exponential-yield model by direct optimization with bootstrap."},
      {ModelType::kGengrid, RunType::kFit,
       fit + "generalized (Pella-Tomlinson) model at grid of model shapes."},
      {ModelType::kGengrid, RunType::kBot,
       fit + "generalized (Pella-Tomlinson) model at grid of model shapes."},
      {ModelType::kLogistic, RunType::kNone, ""},
      {ModelType::kGengrid, RunType::kNone,
       fit + "generalized (Pella-Tomlinson) model at grid of model shapes."},
      {ModelType::kNone, RunType::kFit, ""},
  };
  auto s = make_fit_state();
  for (const auto& c : cases) {
    s->MODELTYPE = c.model;
    s->RUNTYPE = c.run;
    // Index 13 is the operation line when there is one; otherwise the years line moves up into
    // that place.
    const auto lines = header_lines(*s, names("a.d7inp"));
    if (c.line.empty())
      EXPECT_TRUE(lines[13].starts_with("Number of years analyzed:")) << lines[13];
    else
      EXPECT_EQ(lines[13], c.line);
  }
}

// open_report on files in a directory of its own.
class OpenReport : public ::testing::Test {
 protected:
  // Each test gets a directory named by process id and test name, cleared first so that earlier
  // runs leave nothing behind.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("dorek_report_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    files_.INFILE = (dir_ / "test.d7inp").string();
    files_.FITFILE = (dir_ / "test.fit").string();
    files_.BOTFILE = (dir_ / "test.bot").string();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string read(const std::string& name) {
    std::ifstream in(name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Puts an existing .fit in place, so that the overwrite question has a file to ask about.
  void write_old_report() { std::ofstream(files_.FITFILE) << "old report\n"; }

  std::filesystem::path dir_;
  RunFileNames files_;
};

// The counts are the reader's: 0 trials in a "FIT" run, and without
// searches none in effect, while the block shows the search count as read.
TEST_F(OpenReport, FitRunSetsTheReportNameAndShowsTheCountsAsRead) {
  auto s = make_fit_state();
  s->NBOOT = 0;
  s->ISEARCH = 0;
  s->NSEARCH = 0;
  // NSEARCH of 0 with NSEARCH_INPUT of 5000 shows that the block prints the count as read, not the
  // one in effect.
  s->NSEARCH_INPUT = 5000;
  StringConsole console;
  {
    OutputFile report;
    open_report(*s, files_, kDorekVersion, report, console, kNow);
    EXPECT_TRUE(report.is_open());
    // The report takes its name only when it is complete.
    EXPECT_FALSE(std::filesystem::exists(files_.FITFILE));
    report.commit();
  }
  EXPECT_EQ(files_.OUTFILE, files_.FITFILE);
  EXPECT_EQ(s->NBOOT, 0);
  EXPECT_EQ(s->NSEARCH, 0);
  EXPECT_EQ(s->NSEARCH_INPUT, 5000);
  // No .fit exists yet, so no question is asked.
  EXPECT_EQ(console.output(), "");
  const auto lines = split_lines(read(files_.FITFILE));
  // Index 14 is the years and bootstrap line, whose i12 field at column 108 ends at column 119, 55
  // counted from column 65; index 16 is the simplex and search line.
  ASSERT_GE(lines.size(), 17u);
  // The block shows NBOOT 0, and the search count as read.
  EXPECT_EQ(lines[14].substr(64),
            Columns().at(1, "Number of bootstrap trials:").ending(55, "0").str());
  // From column 104: ISEARCH in i2 as " 0", then NSEARCH_INPUT in i8 ending at column 119, which
  // is 16 counted from column 104.
  EXPECT_EQ(lines[16].substr(103), Columns().at(1, " 0").ending(16, "5000").str());
}

TEST_F(OpenReport, BootRunKeepsItsTrialCountAndWritesTheBotFile) {
  auto s = make_fit_state();
  s->RUNTYPE = RunType::kBot;
  StringConsole console;
  {
    OutputFile report;
    open_report(*s, files_, kDorekVersion, report, console, kNow);
    report.commit();
  }
  EXPECT_EQ(files_.OUTFILE, files_.BOTFILE);
  // A BOT run leaves NBOOT and NSEARCH at the fixture's 500 and 20000.
  EXPECT_EQ(s->NBOOT, 500);
  EXPECT_EQ(s->NSEARCH, 20000);
  EXPECT_TRUE(read(files_.BOTFILE).starts_with("Test stock: two series"));
  // Only the .bot file is written.
  EXPECT_FALSE(std::filesystem::exists(files_.FITFILE));
}

TEST_F(OpenReport, OverwriteQuestionAnswers) {
  // The prompt as the console shows it, with the two line ends that follow it.
  const std::string question = "WARNING: Overwrite \"test.fit\"? [default=yes] ---> \n\n";
  // "yes" passes because only its first letter is read, and "x" is refused just like "n".
  const struct {
    const char* input;  // console input; "" is end of input
    bool overwrite;
  } cases[] = {
      {"y\n", true},  {"Y\n", true},  {"yes\n", true}, {"\n", true},
      {"n\n", false}, {"x\n", false}, {"", false},  // end of input refuses
  };
  for (const auto& c : cases) {
    // Each case starts from the same old report, since an accepted answer replaces it.
    write_old_report();
    auto s = make_fit_state();
    StringConsole console(c.input);
    OutputFile report;
    if (c.overwrite) {
      open_report(*s, files_, kDorekVersion, report, console, kNow);
      report.commit();
      EXPECT_TRUE(read(files_.FITFILE).starts_with("Test stock")) << c.input;
    } else {
      try {
        open_report(*s, files_, kDorekVersion, report, console, kNow);
        ADD_FAILURE() << "no stop for answer " << c.input;
      } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.status(), 1);
      }
      // A refusal stops before the report is opened, so the old text and NBOOT stay as they were.
      EXPECT_FALSE(report.is_open());
      EXPECT_EQ(read(files_.FITFILE), "old report\n") << c.input;
      EXPECT_EQ(s->NBOOT, 500);
    }
    // At the end of input the console also says that the report was kept.
    const std::string kept =
        *c.input == '\0' ? "NOTE: No answer (end of input): the existing file \"test.fit\" was kept.\n"
                          : "";
    // An accepted answer writes nothing more to the console after the question.
    EXPECT_EQ(console.output(), question + kept) << c.input;
  }
}

// The question needs VERBOSE above 0 and PROMPTFLAG set; without either, the "n" waiting on input
// is not used and the old report is replaced.
TEST_F(OpenReport, NoQuestionWithoutVerbosityOrPromptFlag) {
  const struct {
    int verbose;
    bool prompt;
  } cases[] = {{0, true}, {1, false}, {-1, true}};
  for (const auto& c : cases) {
    write_old_report();
    auto s = make_fit_state();
    s->VERBOSE = c.verbose;
    s->PROMPTFLAG = c.prompt;
    StringConsole console("n\n");
    OutputFile report;
    open_report(*s, files_, kDorekVersion, report, console, kNow);
    report.commit();
    EXPECT_EQ(console.output(), "");
    EXPECT_TRUE(read(files_.FITFILE).starts_with("Test stock"));
  }
}

TEST_F(OpenReport, ReportThatCannotBeOpenedIsFatal) {
  auto s = make_fit_state();
  // A directory that does not exist makes the open fail.
  files_.FITFILE = (dir_ / "missing" / "test.fit").string();
  StringConsole console;
  OutputFile report;
  try {
    open_report(*s, files_, kDorekVersion, report, console, kNow);
    ADD_FAILURE() << "no stop";
  } catch (const ProgramStop& stop) {
    // The stop carries status 1, and the console shows the fatal message naming the file and the
    // system's reason.
    EXPECT_EQ(stop.status(), 1);
  }
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + files_.FITFILE +
                                  "\": No such file or directory.\n");
}

}  // namespace
}  // namespace dorek
