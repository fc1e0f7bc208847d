// "BOT" runs of dorek7 from the input file to the trial files: the example
// inputs of every model type that may be bootstrapped, with few trials;
// reproducibility from the seed; the bootstrap statistics against the
// trial table; the stop after a failed initial fit.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/worker_pool.h"
#include "dorek7/fitting_main.h"
#include "fitting/model/boot_files.h"
#include "fitting/model/trials_ahead.h"
#include "numerics/bootstrap_limits.h"
#include "testing/fit_input.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

using testing::read_file;
using testing::split_lines;

std::vector<double> numbers(const std::string& line) {
  std::istringstream in(line);
  std::vector<double> v;
  for (double x; in >> x;) v.push_back(x);
  return v;
}

// A text of an input and the text that replaces it.
struct Replaced {
  std::string from, to;
};

// An example input with its run line replaced and, optionally, more texts
// replaced, written to dir as run.d7inp.
fs::path write_example(const fs::path& dir, const char* example, const std::string& run_line,
                       const std::string& bot_line, const std::vector<Replaced>& more) {
  std::string input = read_file(testing::example_path(example));
  const size_t at = input.find("\n" + run_line + "\n");
  EXPECT_NE(at, std::string::npos) << example;
  input.replace(at + 1, run_line.size(), bot_line);
  for (const Replaced& r : more) {
    const size_t line = input.find(r.from);
    EXPECT_NE(line, std::string::npos) << r.from;
    if (line != std::string::npos) input.replace(line, r.from.size(), r.to);
  }
  const fs::path path = dir / "run.d7inp";
  testing::write_file(path, input);
  return path;
}
fs::path write_example(const fs::path& dir, const char* example, const std::string& run_line,
                       const std::string& bot_line, const std::string& from = "",
                       const std::string& to = "") {
  std::vector<Replaced> more;
  if (!from.empty()) more.push_back({from, to});
  return write_example(dir, example, run_line, bot_line, more);
}

// Runs dorek7 on the input through the run control, keeping its state.
std::unique_ptr<FittingRun> run_input(const fs::path& input, int expected_status = 0) {
  auto run = std::make_unique<FittingRun>();
  StringConsole console;
  int status = 0;
  try {
    run_fitting({input.string()}, *run, console);
  } catch (const ProgramStop& stop) {
    status = stop.status();
  }
  EXPECT_EQ(status, expected_status) << console.output();
  return run;
}

TEST(BootstrapRun, TrialFilesOfEveryModelType) {
  struct Case {
    const char* what;
    const char* example;
    const char* run_line;
    int nboot;
    char shape;
    int first_year, nyr;
  };
  const Case cases[] = {
      {"logistic", "albacore-logistic-bot.d7inp", "BOT 111 500 50", 6, 'L', 1967, 23},
      {"Fox", "albacore-fox-bot.d7inp", "BOT 111 500 50", 4, 'F', 1967, 23},
      {"generalized", "albacore-genfit-map.d7inp", "FIT 1", 4, 'G', 1967, 23},
  };
  for (const Case& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    const fs::path input =
        write_example(dir, c.example, c.run_line, "BOT -1 " + std::to_string(c.nboot) + " 80");
    auto run = run_input(input);
    const FitState& s = run->fit;
    EXPECT_EQ(s.trial_counter, c.nboot + 1) << c.what;

    // The trial table: header and one row a trial, numbered from 1.
    const std::vector<std::string> det = split_lines(read_file(dir / "run.det"));
    ASSERT_EQ(static_cast<int>(det.size()), 1 + c.nboot) << c.what;
    EXPECT_EQ(det[0], det_header(1));
    for (int t = 1; t <= c.nboot; ++t) {
      const std::vector<double> row = numbers(det[t]);
      ASSERT_EQ(row.size(), 9u) << c.what;
      EXPECT_EQ(row[0], t);
    }

    // The trajectory file: the header, then two records a trial.
    const std::vector<std::string> bio = split_lines(read_file(dir / "run.bio"));
    ASSERT_EQ(static_cast<int>(bio.size()), 4 + 2 * c.nboot) << c.what;
    EXPECT_EQ(bio[0].size(), 110u);
    char line[32];
    std::snprintf(line, sizeof line, "%4d  %c", c.nboot, c.shape);
    EXPECT_EQ(bio[1], line) << c.what;
    EXPECT_EQ(bio[2], std::to_string(c.first_year));
    EXPECT_EQ(bio[3].substr(0, 6), std::to_string(c.first_year + c.nyr) + "  ");
    // The total catch of 1989 as read, although the catches are resampled
    // in no trial here (yield conditioning).
    EXPECT_EQ(bio[3].substr(6), " 2.530E+01") << c.what;
    for (int t = 1; t <= c.nboot; ++t) {
      const std::vector<double> biomass = numbers(bio[4 + 2 * (t - 1)]);
      const std::vector<double> fmort = numbers(bio[5 + 2 * (t - 1)]);
      EXPECT_EQ(static_cast<int>(biomass.size()), c.nyr + 2) << c.what << ", trial " << t;
      EXPECT_EQ(static_cast<int>(fmort.size()), c.nyr + 1 + (c.shape == 'G')) << c.what;
      // Bmsy and Fmsy as the trial table has them.
      const std::vector<double> row = numbers(det[t]);
      EXPECT_EQ(biomass[0], row[3]) << c.what << ", trial " << t;
      EXPECT_EQ(fmort[0], row[7]) << c.what << ", trial " << t;
      if (c.shape == 'G') {
        EXPECT_GT(fmort.back(), s.PWRMIN);
        EXPECT_LT(fmort.back(), s.PWRMAX);
      }
    }
    EXPECT_FALSE(fs::exists(partial_bio_name((dir / "run.bio").string())));
    EXPECT_TRUE(fs::exists(dir / "run.bot"));
  }
}

TEST(BootstrapRun, SameSeedSameFilesOtherSeedOthers) {
  auto trial_files = [](const char* seed) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    run_input(write_example(dir, "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT -1 10 80",
                            "6140893", seed));
    return std::pair{read_file(dir / "run.det"), read_file(dir / "run.bio")};
  };
  const auto first = trial_files("6140893");
  const auto again = trial_files("6140893");
  const auto other = trial_files("20260214");
  EXPECT_EQ(first.first, again.first);
  EXPECT_EQ(first.second, again.second);
  EXPECT_NE(first.first, other.first);
  EXPECT_NE(first.second, other.second);
  EXPECT_EQ(split_lines(first.first).size(), 11u);
}

TEST(BootstrapRun, StatisticsAgreeWithTheTrialTable) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  auto run =
      run_input(write_example(dir, "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT -1 40 70"));
  const std::vector<std::string> det = split_lines(read_file(dir / "run.det"));
  ASSERT_EQ(det.size(), 41u);
  std::vector<std::vector<double>> columns(10);
  for (size_t t = 1; t < det.size(); ++t) {
    const std::vector<double> row = numbers(det[t]);
    for (size_t c = 0; c < row.size(); ++c) columns[c + 1].push_back(row[c]);
  }
  // .det column and results row of the same quantity; B1/K is held at 1.
  struct Case {
    const char* what;
    int column, row;
  };
  const Case cases[] = {{"MSY", 3, 1},  {"Bmsy", 4, 2}, {"B./Bmsy", 5, 4}, {"F./Fmsy", 6, 5},
                        {"B1/K", 7, 9}, {"Fmsy", 8, 3}, {"q(1)", 9, 21}};
  // The table holds 9 significant digits: the statistics in a quantity's
  // units agree to that relative to the estimate, the relative bias (in
  // percent) and the relative inter-quartile range to that in their units.
  constexpr double kDigits = 2e-8;
  StringConsole console;
  for (const Case& c : cases) {
    std::array<double, 11> expected{};
    bc_limits(console, columns[c.column], expected, 40, 70);
    for (int stat = 1; stat <= 11; ++stat) {
      const double unit = stat == 3 ? 100.0 : stat == 9 ? 1.0 : std::fabs(expected[0]);
      const double value = expected[stat - 1];
      EXPECT_NEAR(run->bootres(c.row, stat), value, kDigits * (unit + std::fabs(value)))
          << c.what << ", statistic " << stat;
    }
  }
  // The report's bootstrap section shows the trials and the counters.
  const std::string report = read_file(dir / "run.bot");
  EXPECT_NE(report.find("- Bootstrap results were computed from 40 trials."), std::string::npos);
  EXPECT_NE(report.find("Residual inflation factor:"), std::string::npos);
}

TEST(BootstrapRun, FailedInitialFitStopsTheRun) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  testing::write_file(dir / "run.bio", "an earlier run\n");
  // MSY held below what the data need: the initial fit ends at the upper
  // bound. Verbosity 10: the summary file at level 0.
  const fs::path input =
      write_example(dir, "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT 10 5 80",
                    "MSY   20.0    1   5.0  100.0", "MSY   10.0    1   5.0  12.0");
  StringConsole console;
  EXPECT_EQ(fitting_main({input.string()}, console), 1);
  const std::string message = "ERROR: MSY for initial fit is out of bounds.\n";
  const std::string out = console.output();
  ASSERT_GE(out.size(), message.size());
  EXPECT_EQ(out.substr(out.size() - message.size()), message);
  const std::string report = read_file(dir / "run.bot");
  ASSERT_GE(report.size(), message.size());
  EXPECT_EQ(report.substr(report.size() - message.size()), message);
  EXPECT_FALSE(fs::exists(dir / "run.det"));
  EXPECT_EQ(read_file(dir / "run.bio"), "an earlier run\n");
  const std::vector<std::string> summary = split_lines(read_file(dir / "dorek.sum"));
  ASSERT_EQ(summary.size(), 2u);  // header and the run's line
  EXPECT_NE(summary[1].find("ABORTED "), std::string::npos) << summary[1];
}

// The run's clock in a report or console text: the date line, times of
// day and the elapsed time.
std::string without_clock(const std::string& text) {
  static const std::regex clock(
      "(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), [0-9]+ [A-Z][a-z]+ [0-9]+"
      "|[0-9]{1,2}:[0-9]{2}:[0-9]{2}|Elapsed time: [^\n]*");
  // The summary line's date and time, which begin it, and the R file's
  // processor time, on the line after its name.
  static const std::regex summary("(^|\n)[0-9]{2} [A-Z][a-z]{2} [0-9]{4} [0-9]{4} ");
  static const std::regex cpu_time("(cpu\\.time=structure\\(\n)[^\n]*");
  std::string masked = std::regex_replace(text, clock, "CLOCK");
  masked = std::regex_replace(masked, summary, "$1DATE TIME ");
  return std::regex_replace(masked, cpu_time, "$1CPU TIME");
}

// What a whole run leaves: its exit status, its console text and every
// file it wrote, the run's clock masked; and what its trials ahead cost.
struct RunResult {
  int status = 0;
  std::string console;
  std::map<std::string, std::string> files;
  TrialsAheadCounts counts;
};

// Runs dorek7 on the input in dir with the fits' helper threads and the
// trial workers given (both -1: as the run takes them), then removes
// everything but the input.
RunResult run_and_collect(const fs::path& input, int fit_helpers, int trial_workers,
                          bool check_trials = false) {
  RunResult r;
  auto run = std::make_unique<FittingRun>();
  run->fit_helpers = fit_helpers;
  run->trial_workers = trial_workers;
  run->check_ahead = check_ahead_requested();
  run->check_trials = check_trials;
  StringConsole console;
  try {
    run_fitting({input.string()}, *run, console);
  } catch (const ProgramStop& stop) {
    r.status = stop.status();
  }
  r.console = without_clock(console.output());
  r.counts = run->trials_ahead;
  for (const fs::directory_entry& e : fs::directory_iterator(input.parent_path())) {
    if (e.path() == input) continue;
    r.files[e.path().filename().string()] = without_clock(read_file(e.path()));
    fs::remove(e.path());
  }
  return r;
}

void expect_same_run(const RunResult& a, const RunResult& b) {
  EXPECT_EQ(a.status, b.status);
  EXPECT_EQ(a.console, b.console);
  for (const auto& [name, text] : a.files) {
    ASSERT_EQ(b.files.count(name), 1u) << name;
    EXPECT_TRUE(text == b.files.at(name)) << name << " differs";
  }
  EXPECT_EQ(a.files.size(), b.files.size());
}

// The fits' helper threads change nothing a run writes: without them and
// with three, the same files byte for byte and the same console text (the
// run's clock aside), for each fitting path that uses them. The trials
// run one after another, so that the fits take the helpers. ctest runs it
// with DOREK_CHECK_AHEAD=1 (label "threads"): every point taken from the
// work ahead is also evaluated again on its own.
TEST(HelperThreads, ChangeNoOutput) {
  struct Case {
    const char* what;
    const char* example;
    const char* run_line;
    const char* new_line;
    const char* from = "";
    const char* to = "";
  };
  const Case cases[] = {
      // Restarts run ahead on the helpers.
      {"logistic bootstrap", "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT 3 20 80"},
      // Restarts ahead, the lanes of the Fox model's searches, and its
      // simplex runs looking ahead.
      {"Fox bootstrap", "albacore-fox-bot.d7inp", "BOT 111 500 50", "BOT 1 2 80"},
      // The same under effort conditioning.
      {"Fox effort-conditioned bootstrap", "albacore-fox-bot.d7inp", "BOT 111 500 50", "BOT 1 2 80",
       "FOX YLD SSE", "FOX EFT SSE"},
      // The generalized model's searches and simplex runs looking ahead;
      // its restarts never run ahead.
      {"GENFIT fit", "hake-genfit.d7inp", "FIT 1", "FIT 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    const fs::path input =
        write_example(tmp.path(), c.example, c.run_line, c.new_line, c.from, c.to);
    const RunResult without = run_and_collect(input, 0, 1);
    EXPECT_GE(without.files.size(), 2u);
    EXPECT_EQ(without.counts.workers, 0);
    const RunResult with = run_and_collect(input, 3, 1);
    expect_same_run(without, with);
    EXPECT_EQ(with.counts.workers, 0);
  }
}

// A table of inputs, each run with its trials one after another and ahead
// with the trial workers of each case (kAsTheRunTakes: the default mode,
// following the load); each says whether its trials run ahead (the run's
// counts: draws taken that workers fitted) or stay one after another (no
// worker), and may be run again with kOtherSeed in place of its seed line.
struct AheadCase {
  const char* what;
  const char* example;
  const char* run_line;
  const char* new_line;
  std::vector<Replaced> more;
  std::vector<int> workers = {2, 3, 7};
  bool ahead = true;
  const char* seed_line = nullptr;  // the example's, when run with kOtherSeed too
};

const char* const kOtherSeed = "20260607\n";

// A case's trial workers: as the run takes them when nothing sets them, a
// worker for each processor that it may use, following the load.
constexpr int kAsTheRunTakes = -1;

// Whether a run of the default mode takes its workers as kAsTheRunTakes
// means: the environment sets none.
bool default_mode() { return std::getenv("DOREK_TRIAL_WORKERS") == nullptr; }

// Returns the runs one after another (of the example's seed).
std::vector<RunResult> expect_same_ahead(const std::vector<AheadCase>& cases) {
  std::vector<RunResult> runs;
  for (const AheadCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<Replaced>> inputs = {c.more};
    if (c.seed_line != nullptr) {
      inputs.push_back(c.more);
      inputs.back().push_back({c.seed_line, kOtherSeed});
    }
    for (const std::vector<Replaced>& more : inputs) {
      SCOPED_TRACE(more.size() > c.more.size() ? "another seed" : "the example's seed");
      const testing::ScopedTempDir tmp;
      const fs::path input = write_example(tmp.path(), c.example, c.run_line, c.new_line, more);
      const RunResult one = run_and_collect(input, -1, 1);
      EXPECT_GE(one.files.size(), 1u);
      EXPECT_EQ(one.counts.workers, 0);
      for (int workers : c.workers) {
        SCOPED_TRACE(workers);
        const RunResult ahead = run_and_collect(input, -1, workers);
        expect_same_run(one, ahead);
        if (workers == kAsTheRunTakes) {
          // Following the load, the workers fit at the lowest priority: on
          // a test machine shared with other tests (ctest -j), as CI's is,
          // they may get no processor during a whole run, and the commit
          // fits every draw itself. So the run asserts only that it ran
          // ahead where it could: a worker for each processor it may use.
          if (default_mode() && c.ahead && usable_processors() > 1) {
            EXPECT_GE(ahead.counts.workers, 2);
          }
          EXPECT_EQ(ahead.counts.taken,
                    ahead.counts.taken_from_workers + ahead.counts.taken_from_commit);
        } else if (c.ahead) {
          EXPECT_EQ(ahead.counts.workers, workers);
          EXPECT_GT(ahead.counts.taken, 0);
          EXPECT_GT(ahead.counts.taken_from_workers, 0);
        } else {
          EXPECT_EQ(ahead.counts.workers, 0);
        }
      }
      if (&more == &inputs.front()) runs.push_back(one);
    }
  }
  return runs;
}

// Three runs that must agree, which the reader raises to 5 (at least
// max(5, NPARM)), the fewest any run has.
const Replaced kFewestAgreeLogistic{"5.0 8\n", "5.0 3\n"};

// The bootstrap's trials ahead change nothing a run writes: with
// 2, 3 and 7 trial workers the files byte for byte and the console text
// (the run's clock aside) of the trials one after another, for the
// logistic model conditioned on yield and on effort, at verbosity 1 to 4
// (at 3 a line a restart, at 4 the simplex traces of every fit), and many
// trials replaced at a bound, all of search mode 1, whose refits do not
// search: their trials run ahead, some of them with a second seed. In
// search mode 2, whose refits search, and with the fewest runs that must
// agree, the trials stay one after another. The first case runs in the
// default mode too, following the load.
TEST(TrialsAheadRuns, LogisticSameFilesAndConsoleAsOneAfterAnother) {
  expect_same_ahead({
      {"logistic",
       "albacore-logistic-bot.d7inp",
       "BOT 111 500 50",
       "BOT 111 60 50",
       {},
       {kAsTheRunTakes, 2, 3, 7},
       true,
       "6140893\n"},
      {"logistic under effort, level 2",
       "albacore-logistic-bot.d7inp",
       "BOT 111 500 50",
       "BOT 112 60 50",
       {{"LOGISTIC YLD SSE", "LOGISTIC EFT SSE"}},
       {2, 3, 7},
       true,
       "6140893\n"},
      {"logistic, level 3", "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT 3 25 80", {}},
      {"logistic, level 4", "albacore-logistic-bot.d7inp", "BOT 111 500 50", "BOT 4 5 80", {}},
      {"logistic, refits that search: one after another",
       "albacore-logistic-bot.d7inp",
       "BOT 111 500 50",
       "BOT 1 40 80",
       {{"1 20000\n", "2 2000\n"}, kFewestAgreeLogistic},
       {3},
       false},
      {"logistic, many replaced at the MSY bound",
       "albacore-logistic-bot.d7inp",
       "BOT 111 500 50",
       "BOT 11 40 50",
       {{"MSY   20.0    1   5.0  100.0", "MSY   20.0    1   5.0  20.5"}},
       {2, 3, 7},
       true,
       "6140893\n"},
  });
}

// The same for the Fox model (with a second seed; in search mode 2, whose
// refits search, one after another), the generalized model by posterior
// mode, and the generalized hake fit, whose restarts are too
// unpredictable for running ahead to pay (its trials run ahead at first).
TEST(TrialsAheadRuns, FoxAndGeneralizedSameFilesAndConsoleAsOneAfterAnother) {
  expect_same_ahead({
      {"Fox",
       "albacore-fox-bot.d7inp",
       "BOT 111 500 50",
       "BOT 111 16 50",
       {},
       {2, 3, 7},
       true,
       "2718281\n"},
      {"Fox, refits that search: one after another",
       "albacore-fox-bot.d7inp",
       "BOT 111 500 50",
       "BOT 1 16 50",
       {{"1 20000\n", "2 2000\n"}, {"5.0 5 48", "5.0 3 48"}},
       {3},
       false},
      {"generalized by posterior mode",
       "albacore-genfit-map.d7inp",
       "FIT 1",
       "BOT 111 8 50",
       {},
       {2, 7}},
      {"generalized hake",
       "hake-genfit.d7inp",
       "FIT 1",
       "BOT 1 6 50",
       {{"2 10000", "1 10000"}},
       {3}},
  });
}

// The same for a run that stops after kMaxRedraws trials replaced in a
// row (every refit ends at the B1/K bound): the same stop message, report
// and summary line ("ABORTED "), and no trial file.
TEST(TrialsAheadRuns, StopAfterTheRedrawsAsOneAfterAnother) {
  const std::vector<RunResult> runs = expect_same_ahead({
      {"every trial replaced at the B1/K bound",
       "albacore-logistic-bot.d7inp",
       "BOT 111 500 50",
       "BOT 11 3 50",
       {{"B1K    1.0    0   0.2    1.2", "B1K    0.9995    1   0.999    1.0"},
        kFewestAgreeLogistic},
       {3}},
  });
  ASSERT_EQ(runs.size(), 1u);
  const RunResult& one = runs[0];
  EXPECT_EQ(one.status, 1);
  EXPECT_NE(one.console.find("FATAL: Bootstrap trial 2 was replaced 1000 times in a row"),
            std::string::npos);
  EXPECT_EQ(one.files.count("run.det"), 0u);
  ASSERT_EQ(one.files.count("dorek.sum"), 1u);
  EXPECT_NE(one.files.at("dorek.sum").find("ABORTED "), std::string::npos);
}

// The trials ahead in their checking mode, every trial taken from
// a worker fitted again one after another and compared (a difference
// stops the program at once), for the logistic and the Fox bootstrap,
// whose trials run ahead. ctest runs it with the threads' tests (label
// "threads").
TEST(HelperThreads, TrialsAheadInTheirCheckingMode) {
  struct Case {
    const char* what;
    const char* example;
    const char* new_line;
  };
  const Case cases[] = {
      {"logistic", "albacore-logistic-bot.d7inp", "BOT 3 30 80"},
      {"Fox", "albacore-fox-bot.d7inp", "BOT 1 6 80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    const fs::path input = write_example(tmp.path(), c.example, "BOT 111 500 50", c.new_line);
    const RunResult checked = run_and_collect(input, -1, 3, true);
    expect_same_run(run_and_collect(input, -1, 1), checked);
    EXPECT_EQ(checked.counts.workers, 3);
    EXPECT_GT(checked.counts.taken, 0);
    EXPECT_GT(checked.counts.taken_from_workers, 0);
  }
}

}  // namespace
}  // namespace dorek
