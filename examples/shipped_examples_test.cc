// Every shipped example as an analyst runs it: the built programs on the
// files as shipped, in a folder of their own. Each fit ends normally with
// no warning in its console or report; each bootstrap keeps nearly every
// trial, shows two different intervals and writes a summary line holding
// its fit to the data as read; each projection ends with no trial whose F
// stopped at its cap (a catch the stock could not give). Every file that
// the runs of an example write is, masked, byte for byte the one stored
// under examples/expected/ (scripts/store_examples.sh stores them anew).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testing/outside_programs.h"
#include "testing/program_run.h"
#include "testing/stored_outputs.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::split_lines;

// A whole bootstrap of the shipped size ends within minutes; a run that
// hangs fails instead of blocking the test run.
constexpr std::chrono::minutes kRunLimit(15);

const fs::path kExamples = fs::path(DOREK_SOURCE_DIR) / "examples";

void copy_example(const std::string& name, const fs::path& dir) {
  fs::copy_file(kExamples / name, dir / name);
}

// The outputs of an example's runs in dir (every file there but the
// inputs) against those stored in examples/expected/<stem>/; with
// DOREK_STORE_OUTPUTS=1 in the environment it stores them there instead.
void expect_stored_outputs(const fs::path& dir, const std::string& stem,
                           const std::vector<std::string>& inputs) {
  DOREK_REQUIRE_PROGRAM("python3");
  const char* store = std::getenv("DOREK_STORE_OUTPUTS");
  const bool storing = store != nullptr && std::string(store) == "1";
  const testing::ProgramRun run = testing::run_stored_outputs(
      storing ? "store" : "check", dir, kExamples / "expected" / stem, inputs);
  EXPECT_EQ(run.status, 0) << "the outputs against examples/expected/" << stem << ":\n"
                           << run.out << run.err;
}

testing::ProgramRun run_program(const char* program, const std::string& arg, const fs::path& dir) {
  testing::ProgramRun run =
      testing::run_binary(testing::program_path(program), {arg}, dir, std::nullopt, kRunLimit);
  EXPECT_FALSE(run.timed_out) << program << " " << arg;
  return run;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> v;
  for (std::string w; in >> w;) v.push_back(w);
  return v;
}

// The lines of text that hold one of the words a warning or an error of
// the programs starts with. A bootstrap's notes of a replaced trial are
// not among them: the report's counts of those are checked instead.
std::vector<std::string> warning_lines(const std::string& text) {
  std::vector<std::string> found;
  for (const std::string& line : split_lines(text))
    for (const char* mark : {"WARNING", "ERROR", "FATAL", "bound.", "iterations in"})
      if (line.find(mark) != std::string::npos &&
          line.find("Pending trial will be replaced.") == std::string::npos) {
        found.push_back(line);
        break;
      }
  return found;
}

struct FitExample {
  const char* input;
  const char* report;
  friend void PrintTo(const FitExample& e, std::ostream* os) { *os << e.input; }
};

class ShippedFit : public ::testing::TestWithParam<FitExample> {};

TEST_P(ShippedFit, EndsNormallyWithoutWarnings) {
  const FitExample& e = GetParam();
  const testing::ScopedTempDir tmp(testing::kStoredRunFolder);
  copy_example(e.input, tmp.path());
  const testing::ProgramRun run = run_program("dorek7", e.input, tmp.path());
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\nNOTE: DOREK v.7 ended normally.\n"), std::string::npos) << run.out;
  EXPECT_EQ(warning_lines(run.out), std::vector<std::string>{}) << run.out;
  const std::string report = read_file(tmp.path() / e.report);
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(warning_lines(report), std::vector<std::string>{});
  expect_stored_outputs(tmp.path(), fs::path(e.input).stem(), {e.input});
}

const FitExample kFits[] = {
    {"albacore-logistic.d7inp", "albacore-logistic.fit"},
    {"albacore-genfit-map.d7inp", "albacore-genfit-map.fit"},
    {"hake-genfit.d7inp", "hake-genfit.fit"},
    {"hake-gengrid.d7inp", "hake-gengrid.fit"},
};

std::string example_name(const char* input) {
  std::string name = fs::path(input).stem().string();
  for (char& c : name)
    if (c == '-') c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Examples, ShippedFit, ::testing::ValuesIn(kFits),
                         [](const auto& info) { return example_name(info.param.input); });

// The first value after the label in the report line that starts with it.
std::string report_value(const std::vector<std::string>& lines, const std::string& label,
                         size_t word = 1) {
  for (const std::string& line : lines)
    if (line.rfind(label, 0) == 0 && line.size() > label.size() && line[label.size()] == ' ') {
      const std::vector<std::string> w = words(line);
      if (w.size() > word) return w[word];
    }
  ADD_FAILURE() << "no line " << label;
  return "";
}

struct BootstrapExample {
  const char* input;
  const char* ctl;
  char shape;  // 'L' logistic, 'F' Fox
  friend void PrintTo(const BootstrapExample& e, std::ostream* os) { *os << e.input; }
};

class ShippedBootstrap : public ::testing::TestWithParam<BootstrapExample> {};

TEST_P(ShippedBootstrap, KeepsItsTrialsAndProjectsCleanly) {
  const BootstrapExample& e = GetParam();
  const testing::ScopedTempDir tmp(testing::kStoredRunFolder);
  const fs::path& dir = tmp.path();
  copy_example(e.input, dir);
  copy_example(e.ctl, dir);
  const std::string stem = fs::path(e.input).stem().string();

  const testing::ProgramRun boot = run_program("dorek7", e.input, dir);
  EXPECT_EQ(boot.status, 0) << boot.out.substr(0, 2000);
  EXPECT_NE(boot.out.find("\nNOTE: DOREK v.7 ended normally.\n"), std::string::npos);
  EXPECT_EQ(warning_lines(boot.out), std::vector<std::string>{});
  const std::vector<std::string> bot = split_lines(read_file(dir / (stem + ".bot")));
  ASSERT_FALSE(bot.empty());
  // The bootstrap table: the lines from its heading on.
  std::vector<std::string> table;
  for (const std::string& line : bot)
    if (!table.empty() || line.rfind("ESTIMATES FROM BOOTSTRAP ANALYSIS", 0) == 0)
      table.push_back(line);
  ASSERT_FALSE(table.empty());
  EXPECT_EQ(warning_lines(read_file(dir / (stem + ".bot"))), std::vector<std::string>{});

  // Nearly every trial drawn is kept: at most 1 % replaced, whatever the
  // cause.
  int replaced = 0;
  for (const std::string& line : bot)
    for (size_t at = line.find("Trials replaced for"); at != std::string::npos;
         at = line.find("Trials replaced for", at + 1)) {
      const size_t colon = line.find(':', at);
      ASSERT_NE(colon, std::string::npos) << line;
      replaced += std::stoi(line.substr(colon + 1));
    }
  EXPECT_LE(replaced, 5) << "of 500 trials";

  // Two different intervals: the bias-corrected 80 % and the 50 % limits,
  // under their own headers and with their own values.
  bool header = false;
  for (const std::string& line : table)
    header = header || line.find("80% lower    80% upper    50% lower    50% upper") !=
                           std::string::npos;
  EXPECT_TRUE(header);
  for (const char* row : {"MSY", "Fmsy", "B./Bmsy", "F./Fmsy"}) {
    const double lower80 = std::stod(report_value(table, row, 2));
    const double upper80 = std::stod(report_value(table, row, 3));
    const double lower50 = std::stod(report_value(table, row, 4));
    const double upper50 = std::stod(report_value(table, row, 5));
    EXPECT_LT(lower80, lower50) << row;
    EXPECT_LT(upper50, upper80) << row;
  }

  // The summary line holds the fit to the data as read: the point
  // estimates of the bootstrap table, and for the Fox model the logistic
  // start fit of the comparison table too.
  const std::vector<std::string> summary = split_lines(read_file(dir / "dorek.sum"));
  ASSERT_EQ(summary.size(), 2u);
  const std::vector<std::string> names = words(summary[0]);
  const std::vector<std::string> line = words(summary[1]);
  ASSERT_EQ(names.size(), 32u);
  ASSERT_EQ(line.size(), 32u) << summary[1];
  auto field = [&](const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) return line[i];
    ADD_FAILURE() << name;
    return std::string();
  };
  EXPECT_EQ(field("runtype"), "BOT");
  const std::string fit = e.shape == 'L' ? ".2" : ".g";
  EXPECT_EQ(field("err" + fit), "0");
  EXPECT_EQ(field("b1r" + fit), report_value(table, "B1/K"));
  EXPECT_EQ(field("msy" + fit), report_value(table, "MSY"));
  EXPECT_EQ(field("Fmsy" + fit), report_value(table, "Fmsy"));
  EXPECT_EQ(field("q" + fit), report_value(table, "q(1)"));
  EXPECT_EQ(field("brel" + fit), report_value(table, "B./Bmsy"));
  EXPECT_EQ(field("frel" + fit), report_value(table, "F./Fmsy"));
  EXPECT_EQ(field("ye" + fit), report_value(table, "Ye(1990)"));
  if (e.shape == 'F') {
    // Row "L": code, exponent, Bmsy/K, B1/K, MSY, Fmsy, q1, objective.
    EXPECT_EQ(field("err.2"), report_value(bot, "  L", 1));
    EXPECT_EQ(field("b1r.2"), report_value(bot, "  L", 4));
    EXPECT_EQ(field("msy.2"), report_value(bot, "  L", 5));
    EXPECT_EQ(field("Fmsy.2"), report_value(bot, "  L", 6));
    EXPECT_EQ(field("q.2"), report_value(bot, "  L", 7));
    EXPECT_EQ(field("pwr.2"), "2.000E+00");
  } else {
    EXPECT_EQ(field("err.g"), "100");
  }

  // The projection: its end message and no trial whose F stopped at the
  // cap of 8 Fmsy that both models' projections have.
  const testing::ProgramRun projection = run_program("dorekp", e.ctl, dir);
  EXPECT_EQ(projection.status, 0) << projection.out;
  const std::string prj = fs::path(e.ctl).stem().string();
  EXPECT_NE(projection.out.find("DONE. Output file is " + prj + ".prj\n"), std::string::npos)
      << projection.out;
  EXPECT_EQ(warning_lines(projection.out), std::vector<std::string>{});
  const std::vector<std::string> prb = split_lines(read_file(dir / (prj + ".prb")));
  ASSERT_GT(prb.size(), 4u);
  const int trials = std::stoi(prb[1]);
  const int years = std::stoi(prb[3]) - std::stoi(prb[2]);
  EXPECT_EQ(trials, 500);
  EXPECT_EQ(years, 15);
  ASSERT_EQ(prb.size(), 4u + 2u * static_cast<size_t>(trials));
  int capped = 0;
  for (int t = 0; t < trials; ++t) {
    const std::vector<std::string> f = words(prb[5 + 2 * t]);
    ASSERT_EQ(f.size(), static_cast<size_t>(years + 1));
    const double fmsy = std::stod(f[0]);
    for (int y = 1; y <= years; ++y) capped += std::stod(f[y]) >= 8 * fmsy * (1 - 1e-9);
  }
  EXPECT_EQ(capped, 0);
  expect_stored_outputs(dir, stem, {e.input, e.ctl});
}

const BootstrapExample kBootstraps[] = {
    {"albacore-logistic-bot.d7inp", "albacore-logistic-proj.ctl", 'L'},
    {"albacore-fox-bot.d7inp", "albacore-fox-proj.ctl", 'F'},
};

INSTANTIATE_TEST_SUITE_P(Examples, ShippedBootstrap, ::testing::ValuesIn(kBootstraps),
                         [](const auto& info) { return example_name(info.param.input); });

// The names of the files in folder with the extension.
std::set<std::string> files_with(const fs::path& folder, const std::string& extension) {
  std::set<std::string> names;
  for (const fs::directory_entry& f : fs::directory_iterator(folder))
    if (f.is_regular_file() && f.path().extension() == extension) names.insert(f.path().filename());
  return names;
}

// The names of the folders in folder.
std::set<std::string> folders_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& f : fs::directory_iterator(folder))
    if (f.is_directory()) names.insert(f.path().filename());
  return names;
}

// The tests above run every input shipped in examples/, and each has its
// stored outputs: an example added to the folder but not to the tables, or
// an output folder left from an example removed, shows here.
TEST(ShippedExamples, EveryOneRunsAndHasItsStoredOutputs) {
  std::set<std::string> inputs, controls, stems;
  for (const FitExample& e : kFits) inputs.insert(e.input);
  for (const BootstrapExample& e : kBootstraps) {
    inputs.insert(e.input);
    controls.insert(e.ctl);
  }
  EXPECT_EQ(files_with(kExamples, ".d7inp"), inputs);
  EXPECT_EQ(files_with(kExamples, ".ctl"), controls);
  for (const std::string& input : inputs) stems.insert(fs::path(input).stem());
  EXPECT_EQ(folders_in(kExamples / "expected"), stems);
}

}  // namespace
}  // namespace dorek
