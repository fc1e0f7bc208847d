// The windowed builds against their console builds: the same run on a
// shipped example shows the same text in the window as the console build
// writes to its standard output, and the windowed binary writes the same
// files and ends with the same exit status. Then dorek7's overwrite
// question, answered through the input line or met by closing the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dorek5to7/converter_main.h"
#include "dorek7/fitting_main.h"
#include "dorekp/projection_main.h"
#include "fitting/report/summary_file.h"
#include "testing/program_run.h"
#include "testing/test_files.h"
#include "testing/window_testing.h"
#include "windowed_console/windowed_main.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::enter_line;
using testing::kWaitLimitMs;
using testing::program_path;
using testing::read_file;
using testing::ScopedTempDir;
using testing::wait_for_end;
using testing::wait_for_question;
using testing::write_file;

// Runs a built program in dir with args and no console input, to its end:
// a windowed build (on the test process's platform, offscreen) closes its
// window once its program has ended. A run that does not end within the
// limit is killed and fails the test.
testing::ProgramRun run_to_end(const std::string& name, const std::vector<std::string>& args,
                               const fs::path& dir) {
  setenv(kCloseAtEndVariable, "1", 1);
  testing::ProgramRun run = testing::run_binary(program_path(name), args, dir, std::nullopt,
                                                std::chrono::milliseconds(kWaitLimitMs));
  EXPECT_FALSE(run.timed_out) << name << " did not end";
  return run;
}

// The text with what differs between two runs of one job masked: the
// run's folder, dates, times of day and elapsed times.
std::string masked(const std::string& text, const fs::path& dir) {
  static const std::regex kDate(R"(\d{4}-\d\d-\d\d|[A-Z][a-z]+day, \d{1,2} [A-Z][a-z]{2} \d{4})");
  static const std::regex kTime(R"(\d{1,2}:\d\d:\d\d)");
  // The projection report's run date, "05 Feb 2024 at 09:03.07".
  static const std::regex kRunDate(R"(\d\d [A-Z][a-z]{2} \d{4} at \d\d:\d\d\.\d\d)");
  // A summary-file line starts with the date and the time as hhmm.
  static const std::regex kSummaryStamp(R"(^\d{1,2} [A-Z][a-z]{2} \d{4} \d{4} )");
  static const std::regex kElapsed(R"(Elapsed time:.*)");
  std::istringstream in(text);
  std::string out;
  bool cpu_time = false;
  for (std::string line; std::getline(in, line);) {
    const std::string folder = dir.string();
    for (size_t at; (at = line.find(folder)) != std::string::npos;)
      line.replace(at, folder.size(), "<dir>");
    // A long path cut at its start to fit a field: "..." and its tail.
    for (size_t cut = 1; cut < folder.size(); ++cut) {
      const std::string tail = "..." + folder.substr(cut);
      if (const size_t at = line.find(tail); at != std::string::npos) {
        line.replace(at, tail.size(), "...<dir>");
        break;
      }
    }
    // The line after an R file's "cpu.time" holds the elapsed time.
    if (cpu_time) line = "<elapsed>";
    cpu_time = line.find("cpu.time=structure(") != std::string::npos;
    line = std::regex_replace(line, kRunDate, "<date>");
    line = std::regex_replace(line, kDate, "<date>");
    line = std::regex_replace(line, kTime, "<time>");
    line = std::regex_replace(line, kSummaryStamp, "<date> <hhmm> ");
    line = std::regex_replace(line, kElapsed, "Elapsed time: <elapsed>");
    out += line + "\n";
  }
  return out;
}

// Every file of a folder with its masked contents.
std::map<std::string, std::string> folder_files(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.is_regular_file())
      files[entry.path().filename().string()] = masked(read_file(entry.path()), dir);
  return files;
}

const fs::path kExamples = fs::path(DOREK_SOURCE_DIR) / "examples";

// A .bio file of a short bootstrap of the logistic albacore example, made
// once for the process.
const std::string& bootstrap_bio() {
  static const std::string bio = [] {
    ScopedTempDir folder;
    std::string input = read_file(kExamples / "albacore-logistic-bot.d7inp");
    const std::string run_line = "\nBOT 111 500 50\n";
    const size_t at = input.find(run_line);
    EXPECT_NE(at, std::string::npos);
    input.replace(at, run_line.size(), "\nBOT -1 12 80\n");
    write_file(folder.path() / "run.d7inp", input);
    StringConsole console;
    EXPECT_EQ(fitting_main({folder.file("run.d7inp")}, console), 0) << console.output();
    return read_file(folder.path() / "run.bio");
  }();
  return bio;
}

struct Build {
  const char* console;
  const char* windowed;
  WindowSettings settings;
  ProgramMain program;
  // Puts the run's input files into a folder and gives the command line.
  std::function<std::vector<std::string>(const ScopedTempDir&)> prepare;
};

void PrintTo(const Build& build, std::ostream* os) { *os << build.windowed; }

const Build kBuilds[] = {
    {"dorek7", "dorek7g", kDorek7gWindow, fitting_main,
     [](const ScopedTempDir& f) {
       fs::copy_file(kExamples / "albacore-logistic.d7inp", f.path() / "albacore-logistic.d7inp");
       return std::vector<std::string>{f.file("albacore-logistic.d7inp")};
     }},
    {"dorek5to7", "dorek5to7g", kDorek5to7gWindow,
     [](const std::vector<std::string>& args, Console& console) {
       return converter_main(args, console);
     },
     [](const ScopedTempDir& f) {
       fs::copy_file(kExamples / "version5" / "albacore-logistic.inp",
                     f.path() / "albacore-logistic.inp");
       return std::vector<std::string>{f.file("albacore-logistic.inp"), "-nocom"};
     }},
    {"dorekp", "dorekpg", kDorekpgWindow, projection_main,
     [](const ScopedTempDir& f) {
       write_file(f.path() / "run.bio", bootstrap_bio());
       // Ten years at Fmsy; the .prb and R files, no graphing program.
       write_file(f.path() / "run.ctl",
                  "DOREKP-V4\n\"Windowed build\"\nrun.bio\n0.1\nBC 1\n0\n0 1 1\n1234\n"
                  "x 10 1.0 FMSY\n%\n");
       return std::vector<std::string>{f.file("run.ctl")};
     }},
};

class WindowedBuild : public ::testing::TestWithParam<Build> {};

TEST_P(WindowedBuild, ShowsTheConsoleTextAndWritesTheConsoleFiles) {
  const Build& build = GetParam();
  ScopedTempDir console_folder, window_folder, binary_folder;

  const testing::ProgramRun console =
      run_to_end(build.console, build.prepare(console_folder), console_folder.path());
  ASSERT_EQ(console.status, 0) << console.out;

  // The program's run in the window, in this process.
  {
    const std::vector<std::string> args = build.prepare(window_folder);
    ConsoleWindow window(build.settings);
    window.show();
    window.start([&](Console& c) { return build.program(args, c); });
    ASSERT_TRUE(wait_for_end(window));
    EXPECT_EQ(window.exit_status(), 0);
    EXPECT_EQ(masked(window.text().toStdString(), window_folder.path()),
              masked(console.out, console_folder.path()));
  }

  // The windowed binary.
  const testing::ProgramRun windowed =
      run_to_end(build.windowed, build.prepare(binary_folder), binary_folder.path());
  EXPECT_EQ(windowed.status, 0);
  // Its console is the window: nothing goes to standard output.
  EXPECT_EQ(windowed.out, "");

  const auto expected = folder_files(console_folder.path());
  EXPECT_GT(expected.size(), 1u);
  EXPECT_EQ(folder_files(binary_folder.path()), expected);
  EXPECT_EQ(folder_files(window_folder.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(OnAShippedExample, WindowedBuild, ::testing::ValuesIn(kBuilds),
                         [](const auto& info) { return std::string(info.param.windowed); });

TEST(WindowedBuilds, EndWithTheProgramsExitStatus) {
  // Fatal stops; the normal end's 0 is the shipped examples' (above).
  // The console builds end these runs with the same status.
  struct Case {
    const char* windowed;
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {"dorek7g", {"missing.d7inp"}, 1},
      // No argument: an error and the usage line.
      {"dorek5to7g", {}, 1},
      {"dorekpg", {"missing"}, 1},
  };
  ScopedTempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowed + (c.args.empty() ? std::string() : " " + c.args[0]));
    EXPECT_EQ(run_to_end(c.windowed, c.args, folder.path()).status, c.status);
  }
  // Nothing was written.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

// Environment variables set (or, given no value, unset) while the object
// lives, put back as it goes.
class ScopedVariables {
 public:
  explicit ScopedVariables(std::vector<std::pair<std::string, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* before = std::getenv(name.c_str());
      before_.emplace_back(name,
                           before != nullptr ? std::optional<std::string>(before) : std::nullopt);
      set(name, value);
    }
  }
  ~ScopedVariables() {
    for (const auto& [name, value] : before_) set(name, value ? value->c_str() : nullptr);
  }
  ScopedVariables(const ScopedVariables&) = delete;
  ScopedVariables& operator=(const ScopedVariables&) = delete;

 private:
  static void set(const std::string& name, const char* value) {
    if (value != nullptr)
      setenv(name.c_str(), value, 1);
    else
      unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> before_;
};

// A windowed build that finds no display for its window, and no Qt
// platform named, says so in one line on standard error before Qt starts,
// with the console build to run instead and the offscreen platform, and
// ends with status 1 before any work. An empty variable counts as unset,
// as for Qt; a display that does not take a connection as none. A named
// platform runs without a display.
TEST(WindowedBuilds, WithoutADisplayNameTheConsoleBuildAndTheOffscreenPlatform) {
  const ScopedTempDir runtime;
  struct Case {
    const char* windowed;
    const char* platform;  // QT_QPA_PLATFORM
    const char* display;   // DISPLAY
    const char* wayland;   // WAYLAND_DISPLAY
    const char* message;   // on standard error; none: the run goes ahead
  };
  const Case cases[] = {
      {"dorek7g", nullptr, nullptr, nullptr,
       "FATAL: dorek7g has no display for its window: DISPLAY is not set. Run dorek7, its "
       "console build, instead, or set QT_QPA_PLATFORM=offscreen (with DOREK_CLOSE_AT_END=1 to "
       "end when the program ends)."},
      {"dorekpg", "", "", "",
       "FATAL: dorekpg has no display for its window: DISPLAY is not set. Run dorekp, its "
       "console build, instead, or set QT_QPA_PLATFORM=offscreen (with DOREK_CLOSE_AT_END=1 to "
       "end when the program ends)."},
      {"dorek5to7g", nullptr, ":99999", nullptr,
       "FATAL: dorek5to7g has no display for its window: the X display \":99999\" (DISPLAY) "
       "cannot be reached. Run dorek5to7, its console build, instead, or set "
       "QT_QPA_PLATFORM=offscreen (with DOREK_CLOSE_AT_END=1 to end when the program ends)."},
      {"dorek7g", nullptr, nullptr, "wayland-99999",
       "FATAL: dorek7g has no display for its window: DISPLAY is not set and the Wayland "
       "display \"wayland-99999\" (WAYLAND_DISPLAY) cannot be reached. Run dorek7, its console "
       "build, instead, or set QT_QPA_PLATFORM=offscreen (with DOREK_CLOSE_AT_END=1 to end when "
       "the program ends)."},
      {"dorekpg", nullptr, ":99999", "/no/such/wayland-0",
       "FATAL: dorekpg has no display for its window: the X display \":99999\" (DISPLAY) and "
       "the Wayland display \"/no/such/wayland-0\" (WAYLAND_DISPLAY) cannot be reached. Run "
       "dorekp, its console build, instead, or set QT_QPA_PLATFORM=offscreen (with "
       "DOREK_CLOSE_AT_END=1 to end when the program ends)."},
      {"dorek7g", "offscreen", nullptr, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windowed + std::string(c.message ? " without a display" : " offscreen"));
    const Build& build = *std::find_if(std::begin(kBuilds), std::end(kBuilds), [&](const Build& b) {
      return std::string_view(b.windowed) == c.windowed;
    });
    const ScopedVariables variables({{"QT_QPA_PLATFORM", c.platform},
                                     {"DISPLAY", c.display},
                                     {"WAYLAND_DISPLAY", c.wayland},
                                     {"XDG_RUNTIME_DIR", runtime.path().c_str()}});
    ScopedTempDir folder;
    const std::vector<std::string> args = build.prepare(folder);
    const std::vector<std::string> inputs = testing::folder_entries(folder.path());
    const testing::ProgramRun run = run_to_end(c.windowed, args, folder.path());
    EXPECT_EQ(run.out, "");
    if (c.message == nullptr) {
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_GT(testing::folder_entries(folder.path()).size(), inputs.size());
      continue;
    }
    EXPECT_EQ(run.err, c.message + std::string("\n"));
    EXPECT_EQ(run.status, 1);
    // Nothing was written.
    EXPECT_EQ(testing::folder_entries(folder.path()), inputs);
  }
}

// The stop signals, as a process gets them from a closed terminal or a
// desktop logout.
const std::vector<int> kStopSignals = {SIGTERM, SIGINT, SIGHUP, SIGQUIT};

// A stop signal that comes while dorek7g computes ends it as it ends
// dorek7: killed by the signal, the earlier run's files and summary line
// as they were. Only the program's own thread lets the stop signals
// through meanwhile (not the window's, nor Qt's, nor the fits' helpers),
// so none can take one while the program puts its outputs in place.
TEST(WindowedBuilds, OnlyTheProgramsThreadTakesAStopSignalWhileItRuns) {
  ScopedTempDir folder;
  const fs::path& dir = folder.path();
  std::string input = read_file(kExamples / "albacore-logistic-bot.d7inp");
  // The most trials a run takes: still fitting them when the signal comes.
  input = testing::replace_all(input, "\nBOT 111 500 50\n", "\nBOT -111 3000 80\n");
  input = testing::replace_all(input, "\n1 20000\n", "\n0 0\n");
  write_file(dir / "run.d7inp", input);
  const std::vector<std::string> outputs = {"run.bot", "run.det", "run.bio", "run.rdatb"};
  for (const std::string& name : outputs) write_file(dir / name, "an earlier " + name + "\n");
  // A summary file of earlier runs: its header and one line.
  const std::string earlier_summary = sum_header() + "an earlier summary line\n";
  write_file(dir / "dorek.sum", earlier_summary);

  setenv(kCloseAtEndVariable, "1", 1);
  testing::StartedProgram run(program_path("dorek7g"), {"run.d7inp"}, dir);
  ASSERT_TRUE(
      testing::wait_until([&] { return fs::exists(dir / "run.bio.incomplete") || run.ended(); }));
  // The run stopped where some thread lets them through: the program's
  // thread blocks every signal for a moment while it starts helpers.
  std::vector<std::string> open;
  ASSERT_TRUE(testing::wait_until([&] {
    if (!run.stop()) return true;
    open = testing::threads_letting_through(run.pid(), kStopSignals);
    if (open.empty()) run.signal(SIGCONT);
    return !open.empty();
  }));
  ASSERT_FALSE(run.ended());
  std::string names;
  for (const std::string& thread : open) names += " " + thread;
  ASSERT_EQ(open.size(), 1u) << "threads that let a stop signal through:" << names;
  EXPECT_FALSE(open[0].starts_with(std::to_string(run.pid()) + " (")) << "the window's thread";
  run.signal(SIGTERM);
  run.signal(SIGCONT);
  const testing::ProgramRun done = run.wait(std::chrono::milliseconds(kWaitLimitMs));
  EXPECT_EQ(done.status, 128 + SIGTERM);
  for (const std::string& name : outputs)
    EXPECT_EQ(read_file(dir / name), "an earlier " + name + "\n") << name;
  EXPECT_EQ(read_file(dir / "dorek.sum"), earlier_summary);
}

// Once the program has ended, the window that stays open takes the stop
// signals again: each ends the process, as before.
TEST(WindowedBuilds, TheWindowTakesTheStopSignalsOnceTheProgramHasEnded) {
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE("signal " + std::to_string(signal_number));
    ScopedTempDir folder;
    fs::copy_file(kExamples / "version5" / "albacore-logistic.inp",
                  folder.path() / "albacore-logistic.inp");
    unsetenv(kCloseAtEndVariable);
    testing::StartedProgram run(program_path("dorek5to7g"), {"albacore-logistic.inp"},
                                folder.path());
    // The converted file in place and the window's thread letting the
    // signals through (the threads that Qt starts from now on do too).
    const std::string window_thread = std::to_string(run.pid()) + " (";
    ASSERT_TRUE(testing::wait_until([&] {
      if (run.ended()) return true;
      if (!fs::exists(folder.path() / "albacore-logistic.d7inp")) return false;
      const std::vector<std::string> open =
          testing::threads_letting_through(run.pid(), {SIGTERM, SIGINT, SIGHUP});
      return std::any_of(open.begin(), open.end(), [&](const std::string& thread) {
        return thread.starts_with(window_thread);
      });
    }));
    ASSERT_FALSE(run.ended());
    run.signal(signal_number);
    EXPECT_EQ(run.wait(std::chrono::milliseconds(kWaitLimitMs)).status, 128 + signal_number);
  }
}

// dorek7 on the logistic albacore example (verbosity 112: the question is
// asked) with an old report beside it.
struct OverwriteRun {
  OverwriteRun() {
    fs::copy_file(kExamples / "albacore-logistic.d7inp", folder.path() / "albacore-logistic.d7inp");
    write_file(folder.path() / "albacore-logistic.fit", kOldReport);
    window.show();
    window.start(
        [this](Console& c) { return fitting_main({folder.file("albacore-logistic.d7inp")}, c); });
  }
  std::string report() const { return read_file(folder.path() / "albacore-logistic.fit"); }

  static constexpr const char* kOldReport = "old report\n";
  ScopedTempDir folder;
  ConsoleWindow window{kDorek7gWindow};
};

const char kQuestion[] = "WARNING: Overwrite \"albacore-logistic.fit\"? [default=yes] ---> ";

TEST(WindowedBuilds, Dorek7sOverwriteQuestionIsAnsweredOnTheInputLine) {
  struct Case {
    const char* answer;
    int status;
    bool overwritten;
  };
  const Case cases[] = {
      {"y", 0, true},
      {"", 0, true},  // Enter alone: the default, yes
      {"n", 1, false},
      {"No", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("answer \"") + c.answer + "\"");
    OverwriteRun run;
    ASSERT_TRUE(wait_for_question(run.window));
    const std::string shown = run.window.text().toStdString();
    ASSERT_GE(shown.size(), sizeof kQuestion - 1);
    EXPECT_EQ(shown.substr(shown.size() - (sizeof kQuestion - 1)), kQuestion);
    enter_line(run.window, QString::fromUtf8(c.answer));
    ASSERT_TRUE(wait_for_end(run.window));
    EXPECT_EQ(run.window.exit_status(), c.status);
    EXPECT_NE(run.window.text().toStdString().find(kQuestion + std::string(c.answer) + "\n"),
              std::string::npos);
    if (c.overwritten) {
      EXPECT_EQ(run.report().rfind("South Atlantic albacore, logistic model", 0), 0u);
    } else {
      EXPECT_EQ(run.report(), OverwriteRun::kOldReport);
    }
  }
}

TEST(WindowedBuilds, ClosingDuringDorek7sQuestionRefusesTheOverwrite) {
  OverwriteRun run;
  ASSERT_TRUE(wait_for_question(run.window));
  run.window.close();
  // End of input is "no": the run stops and the old report stays.
  EXPECT_EQ(run.window.finish(), 1);
  EXPECT_EQ(run.report(), OverwriteRun::kOldReport);
  EXPECT_FALSE(fs::exists(run.folder.path() / "albacore-logistic.prn"));
}

}  // namespace
}  // namespace dorek
