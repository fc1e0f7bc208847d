#include "fitting/model/boot_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/fit_records.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The fields as C's printf writes them, an implementation independent of
// the Fortran formatter: es15.8 is %15.8E, es10.3 %10.3E, es9.3 %9.3E as
// long as the exponent has two digits.
std::string printf_text(const char* format, double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, v);
  return buffer;
}
// One blank and an es15.8 field.
std::string field(double v) { return printf_text(" %15.8E", v); }

using testing::split_lines;

// Puts text at 1-based column col of line, blank-padding as needed.
void put(std::string& line, int col, const std::string& text) {
  if (line.size() < static_cast<size_t>(col - 1 + text.size()))
    line.resize(static_cast<size_t>(col - 1) + text.size(), ' ');
  line.replace(static_cast<size_t>(col - 1), text.size(), text);
}

// A state of nyr years and nq "CC" series with recognisable values.
std::unique_ptr<FitState> make_trial_state(int nyr, int nq,
                                           ModelShape shape = ModelShape::kLogistic) {
  auto s = std::make_unique<FitState>();
  s->TITLE = "Test stock, bootstrap";
  s->RUNTYPE = RunType::kBot;
  s->MODELSHAPE = shape;
  s->MODELTYPE = shape == ModelShape::kGeneralized ? ModelType::kGenfit
                 : shape == ModelShape::kFox       ? ModelType::kFox
                                                   : ModelType::kLogistic;
  s->OBJFNTYPE = ObjFnType::kSSE;
  s->NYR = nyr;
  s->NQ = nq;
  s->NBOOT = 3;
  for (int j = 1; j <= nyr + 1; ++j) {
    s->YEAR(j) = 1966 + j;
    s->BIOMASS(j) = 1000.0 - 17.25 * j;
  }
  for (int j = 1; j <= nyr; ++j) s->FMORT(0, j) = 0.01 * j + 0.001;
  for (int i = 1; i <= nq; ++i) s->QTYPE(i) = SeriesType::kCC;
  s->OBS(0, nyr) = 23.45;
  s->BMSY = 512.5;
  s->trial_counter = 2;
  return s;
}

// The exponent of a trial's fit of the shape.
double trial_exponent(ModelShape shape) {
  return shape == ModelShape::kFox ? 1.001 : shape == ModelShape::kGeneralized ? 1.5 : 2.0;
}

SeriesArray<double> make_q(int nq) {
  SeriesArray<double> q;
  for (int i = 1; i <= nq; ++i) q(i) = 1.25e-3 * i;
  return q;
}

// A trial's fit: its estimates, objective, restart count and exponent.
FitOutcome trial_fit(double b1k, double msy, double fmsy, const SeriesArray<double>& q, double fval,
                     int nrest = 0, double exponent = 2.0) {
  return testing::outcome(testing::estimates(b1k, msy, fmsy, q, exponent), fval, 0, nrest);
}

TEST(DetHeader, LabelsInTheirColumns) {
  for (int nq : {1, 2, 10, 11, 12}) {
    std::string first;
    put(first, 1, "trial");
    put(first, 14, "loss");
    put(first, 32, "msy");
    put(first, 47, "bmsy");
    put(first, 63, "brel");
    put(first, 79, "frel");
    put(first, 95, "b1.k");
    put(first, 114, "Fmsy");
    // Series k: ten blanks, "q.kk", two blanks; series 1 in columns 130-133.
    std::string second;
    for (int k = 1; k <= nq; ++k) {
      char label[16];
      std::snprintf(label, sizeof label, "q.%02d  ", k);
      if (k <= 10) {
        put(first, 130 + 16 * (k - 1), label);
      } else {
        put(second, 11 + 16 * (k - 11), label);
      }
    }
    std::string expected = first;
    if (nq > 10) expected += "\n" + second;
    EXPECT_EQ(det_header(nq), expected) << "NQ " << nq;
  }
}

TEST(DetRow, FieldsInOrder) {
  struct Case {
    int nq;
    int lines;
  };
  // Up to 11 series a row is one line; q(12) goes to a continuation line.
  for (const Case c : {Case{1, 1}, Case{3, 1}, Case{11, 1}, Case{12, 2}}) {
    auto s = make_trial_state(20, c.nq);
    s->trial_counter = 17;
    const SeriesArray<double> q = make_q(c.nq);
    const double b1k = 0.8125, msy = 130.5, fmsy = 0.2625, fval = 1.234567891;
    std::vector<double> values = {
        fval, msy, s->BMSY, s->BIOMASS(21) / (s->BMSY + 1e-50), s->FMORT(0, 20) / (fmsy + 1e-50),
        b1k,  fmsy};
    for (int i = 1; i <= c.nq; ++i) values.push_back(q(i));
    std::string expected = "  17";
    for (size_t k = 0; k < values.size(); ++k) {
      if (k == 18) expected += "\n";
      expected += field(values[k]);
    }
    const std::string row = det_row(*s, trial_fit(b1k, msy, fmsy, q, fval));
    EXPECT_EQ(row, expected) << "NQ " << c.nq;
    const std::vector<std::string> lines = split_lines(row);
    ASSERT_EQ(static_cast<int>(lines.size()), c.lines);
    EXPECT_LE(lines[0].size(), 292u);
    if (c.nq >= 11) {
      EXPECT_EQ(lines[0].size(), 292u);
    }
    if (c.nq == 12) {
      EXPECT_EQ(lines[1], field(q(12)));
    }
  }
}

TEST(BioHeader, FourLines) {
  auto s = make_trial_state(23, 1);
  s->NBOOT = 500;
  std::string title = s->TITLE;
  title.resize(110, ' ');
  EXPECT_EQ(bio_header(*s), title + "\n 500  L\n1967\n1990  " + printf_text("%10.3E", 23.45));

  // Shape letter of each shape; a missing catch in the last year reads -1.
  for (ModelShape shape : {ModelShape::kFox, ModelShape::kGeneralized}) {
    auto g = make_trial_state(23, 2, shape);
    g->OBS(0, 23) = -1.0;
    const std::vector<std::string> lines = split_lines(bio_header(*g));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].size(), 110u);
    EXPECT_EQ(lines[1], std::string("   3  ") + (shape == ModelShape::kFox ? "F" : "G"));
    EXPECT_EQ(lines[3], "1990  -1.000E+00");
  }
}

TEST(BioRecords, TrajectoriesAndExponent) {
  for (ModelShape shape : {ModelShape::kLogistic, ModelShape::kFox, ModelShape::kGeneralized}) {
    const int nyr = 150;  // the longest records: 152 values
    auto s = make_trial_state(nyr, 1, shape);
    const double fmsy = 0.2625, n = trial_exponent(shape);
    std::string first = " " + field(s->BMSY);
    for (int j = 1; j <= nyr + 1; ++j) first += field(s->BIOMASS(j));
    std::string second = " " + field(fmsy);
    for (int j = 1; j <= nyr; ++j) second += field(s->FMORT(0, j));
    if (shape == ModelShape::kGeneralized) second += field(n);
    const FitEstimates est = testing::estimates(0.8, 130, fmsy, make_q(1), n);
    EXPECT_EQ(bio_records(*s, est), first + "\n" + second) << keyword(shape);
    EXPECT_EQ(first.size(), 1u + 16u * 152u);
  }
}

TEST(BootTrialRecord, ByVerbosity) {
  struct Case {
    const char* what;
    int verbose;
    ModelShape shape;
    ObjFnType objfn;
    int nq;
    int cn;                    // the Cn field for nrest 4
    bool q_lines, blank_line;  // the q(i) lines, the closing line of two blanks
  };
  const Case cases[] = {
      {"level 0 prints nothing", 0, ModelShape::kLogistic, ObjFnType::kSSE, 2, 0, false, false},
      {"level 1: one line, Cn = nrest + 1", 1, ModelShape::kLogistic, ObjFnType::kSSE, 2, 5, false,
       false},
      {"level 2, likelihood labelled NLL", 2, ModelShape::kFox, ObjFnType::kMLE, 2, 5, false,
       false},
      {"level 3: the q line", 3, ModelShape::kLogistic, ObjFnType::kLAV, 2, 5, true, false},
      {"level 3, shape G shows phi", 3, ModelShape::kGeneralized, ObjFnType::kMAP, 3, 5, true,
       false},
      {"level 4: Cn = nrest, a line of two blanks", 4, ModelShape::kLogistic, ObjFnType::kSSE, 2, 4,
       true, true},
      {"level 3 with 12 series: q(11) and q(12) on a further line", 3, ModelShape::kLogistic,
       ObjFnType::kSSE, 12, 5, true, false},
  };
  for (const Case& c : cases) {
    auto s = make_trial_state(10, c.nq, c.shape);
    s->VERBOSE = c.verbose;
    s->OBJFNTYPE = c.objfn;
    s->trial_counter = 123;
    const SeriesArray<double> q = make_q(c.nq);
    const double b1k = 0.8125, msy = 130.5, fmsy = 0.2625, fval = 1.234567891;
    std::string expected;
    if (c.verbose > 0) {
      char line[200];
      const bool g = c.shape == ModelShape::kGeneralized;
      // phi of n = 1.5 is (1/1.5)^2.
      std::snprintf(line, sizeof line, "Tr: 123  Cn:%3d  %s%6.3f  Fmsy:%9.3E  MSY:%9.3E  %s:%15.8E",
                    c.cn, g ? " phi:" : "B1/K:", g ? 1.0 / 2.25 : b1k, fmsy, msy,
                    c.objfn == ObjFnType::kMLE ? "NLL" : std::string(keyword(c.objfn)).c_str(),
                    fval);
      expected = line;
    }
    if (c.q_lines) {
      expected += "\n   q(i): ";
      for (int i = 1; i <= c.nq; ++i) {
        if (i == 11) expected += "\n";
        expected += printf_text("%9.3E", q(i)) + "  ";
      }
    }
    if (c.blank_line) expected += "\n  ";
    EXPECT_EQ(boot_trial_record(*s, trial_fit(b1k, msy, fmsy, q, fval, 4, trial_exponent(c.shape))),
              expected)
        << c.what;
  }
}

// A directory of its own for each test, removed at the end.
class TrialFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_ = std::make_unique<testing::ScopedTempDir>();
    dir_ = tmp_->path();
    files_.DETFILE = (dir_ / "run.det").string();
    files_.BIOFILE = (dir_ / "run.bio").string();
  }
  void TearDown() override { tmp_.reset(); }

  static std::string read(const std::string& name) { return testing::read_file(name); }
  // Writes trial t of state s with estimates that depend on t.
  void write_trial(FitState& s, BootFiles& out, StringConsole& console, int t) {
    s.trial_counter = t;
    s.BMSY = 500.0 + t;
    write_boot_trial(s, files_, out, console,
                     trial_fit(0.8, 130.0 + t, 0.26, make_q(s.NQ), 1.5 * t, t));
  }

  std::unique_ptr<testing::ScopedTempDir> tmp_;
  fs::path dir_;
  RunFileNames files_;
};

TEST_F(TrialFilesTest, WritesEveryTrialUnderTemporariesFinishedAfterTheLast) {
  auto s = make_trial_state(23, 2);
  s->VERBOSE = 1;
  {
    std::ofstream old(files_.BIOFILE);
    old << "the .bio file of an earlier run\n";
  }
  StringConsole console;
  BootFiles out;
  std::string det = det_header(2) + "\n";
  std::string bio = bio_header(*s) + "\n";
  std::string progress;
  for (int t = 1; t <= 3; ++t) {
    write_trial(*s, out, console, t);
    det += det_row(*s, trial_fit(0.8, 130.0 + t, 0.26, make_q(2), 1.5 * t)) + "\n";
    bio += bio_records(*s, trial_fit(0.8, 130.0 + t, 0.26, make_q(2), 1.5 * t).est) + "\n";
    progress +=
        boot_trial_record(*s, trial_fit(0.8, 130.0 + t, 0.26, make_q(2), 1.5 * t, t)) + "\n";
    // The .bio file is written under its working name; the earlier run's
    // file keeps its name until the run puts its outputs in place.
    EXPECT_EQ(out.bio.temporary(), partial_bio_name(files_.BIOFILE));
    EXPECT_EQ(read(files_.BIOFILE), "the .bio file of an earlier run\n") << "trial " << t;
    EXPECT_FALSE(fs::exists(files_.DETFILE)) << "trial " << t;
    EXPECT_EQ(out.bio.is_open(), t < 3) << "trial " << t;
  }
  // The last trial finishes both: complete, closed, not yet in place.
  EXPECT_TRUE(out.bio.is_complete());
  EXPECT_TRUE(out.det.is_complete());
  EXPECT_EQ(read(partial_bio_name(files_.BIOFILE)), bio);
  out.bio.commit();
  out.det.commit();
  EXPECT_EQ(read(files_.DETFILE), det);
  EXPECT_EQ(read(files_.BIOFILE), bio);
  EXPECT_EQ(console.output(), progress);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2);
}

TEST_F(TrialFilesTest, AStopPartWayLeavesTheEarlierRunsFiles) {
  auto s = make_trial_state(23, 1);
  StringConsole console;
  std::ofstream(files_.BIOFILE) << "earlier .bio\n";
  std::ofstream(files_.DETFILE) << "earlier .det\n";
  {
    BootFiles out;
    write_trial(*s, out, console, 1);
    write_trial(*s, out, console, 2);
  }  // the run stopped before trial 3
  EXPECT_EQ(read(files_.BIOFILE), "earlier .bio\n");
  EXPECT_EQ(read(files_.DETFILE), "earlier .det\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 2) << "no temporary left";
  EXPECT_EQ(console.output(), "");  // VERBOSE 0
}

// Either trial file failing on a full disk, at trial 1 or at the end:
// the stop names the file and neither file of the run is left.
TEST_F(TrialFilesTest, AFileThatCannotBeWrittenStopsNamingIt) {
  using Step = testing::FailingFileCalls::Step;
  const struct {
    const char* target;
    Step step;
    int failing_trial;  // the trial at which the stop comes
  } cases[] = {
      {"run.det", Step::kWrite, 3},  // the rows go to the disk when the file is finished
      {"run.bio", Step::kWrite, 3},
      {"run.det", Step::kSync, 3},
      {"run.bio", Step::kClose, 3},
  };
  for (const auto& c : cases) {
    auto s = make_trial_state(23, 1);
    testing::FailingFileCalls calls(c.target, c.step, 200);
    StringConsole console;
    int stopped_at = 0;
    {
      BootFiles out(calls);
      for (int t = 1; t <= 3 && stopped_at == 0; ++t) {
        try {
          write_trial(*s, out, console, t);
        } catch (const OutputFailure& failure) {
          EXPECT_EQ(failure.status(), 1);
          stopped_at = t;
        }
      }
    }
    EXPECT_EQ(stopped_at, c.failing_trial) << c.target;
    const std::string name = (dir_ / c.target).string();
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + name + "\": No space left on device.\n")
        << c.target;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), {}), 0) << c.target;
  }
  // A folder that takes no file: the stop comes with trial 1.
  auto s = make_trial_state(23, 1);
  files_.BIOFILE = (dir_ / "missing" / "run.bio").string();
  StringConsole console;
  BootFiles out;
  EXPECT_THROW(write_trial(*s, out, console, 1), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + files_.BIOFILE +
                                  "\": No such file or directory.\n");
}

}  // namespace
}  // namespace dorek
