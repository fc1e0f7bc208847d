// The stop signals that a closed terminal or a desktop logout sends
// (SIGTERM, SIGINT, SIGHUP) and a windowed build's commit of its outputs:
// each signal, sent to the process (so that any thread that lets it
// through may take it) as each step of the commit begins, waits until the
// commit is whole and then ends the process, as in the console builds.
// Each run goes through windowed_main, as the windowed builds' mains call
// it, in a child process of its own on the offscreen platform, with the
// outputs' steps on the file system watched by a stand-in of the file
// calls.
#include "windowed_console/windowed_main.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dorek7/fitting_main.h"
#include "dorekp/projection_main.h"
#include "fitting/report/summary_file.h"
#include "testing/failing_file_calls.h"
#include "testing/fit_input.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedTempDir;
using testing::split_lines;
using testing::write_file;

const std::vector<int> kStopSignals = {SIGTERM, SIGINT, SIGHUP};

// The window's console with every question answered "y", as an analyst
// types it into the input line: dorekp asks before it replaces a report.
class AnsweringYes : public Console {
 public:
  explicit AnsweringYes(Console& window) : window_(window) {}
  void write(std::string_view text) override { window_.write(text); }
  bool read_line(std::string& line) override {
    window_.write_line("y");
    line = "y";
    return true;
  }

 private:
  Console& window_;
};

// A program's run as its console build's main makes it, with its outputs
// through calls; the exit status.
using ProgramWithCalls = std::function<int(const std::vector<std::string>&, Console&, FileCalls&)>;

template <class Run, class Program>
int run_with_calls(Program program, const std::vector<std::string>& args, Console& console,
                   FileCalls& calls) {
  auto run = std::make_unique<Run>(calls);
  try {
    program(args, *run, console);
  } catch (const ProgramStop& stop) {
    return stop.status();
  }
  return 0;
}

int run_dorek7(const std::vector<std::string>& args, Console& console, FileCalls& calls) {
  return run_with_calls<FittingRun>(
      [](const auto& a, FittingRun& run, Console& c) { run_fitting(a, run, c); }, args, console,
      calls);
}

int run_dorekp(const std::vector<std::string>& args, Console& console, FileCalls& calls) {
  return run_with_calls<ProjectionRun>(
      [](const auto& a, ProjectionRun& run, Console& c) { run_projection(a, run, c); }, args,
      console, calls);
}

// A logistic bootstrap of five trials that writes every file a bootstrap
// writes and a summary line, and asks nothing, as dir/run.d7inp.
std::vector<std::string> prepare_bootstrap(const fs::path& dir) {
  std::string input = read_file(testing::example_path("albacore-logistic-bot.d7inp"));
  input = testing::replace_all(input, "\nBOT 111 500 50\n", "\nBOT -111 5 80\n");
  input = testing::replace_all(input, "\n1 20000\n", "\n0 0\n");
  write_file(dir / "run.d7inp", input);
  return {(dir / "run.d7inp").string()};
}

// The .bio file of a short bootstrap, made once for the process (its
// threads have ended before any child is made).
const std::string& bootstrap_bio() {
  static const std::string bio = [] {
    const ScopedTempDir folder;
    prepare_bootstrap(folder.path());
    StringConsole console;
    EXPECT_EQ(fitting_main({folder.file("run.d7inp")}, console), 0) << console.output();
    return read_file(folder.path() / "run.bio");
  }();
  return bio;
}

// A projection of ten years at Fmsy with its .prb and R files, as
// dir/run.ctl.
std::vector<std::string> prepare_projection(const fs::path& dir) {
  write_file(dir / "run.bio", bootstrap_bio());
  write_file(dir / "run.ctl",
             "DOREKP-V4\n\"Stopped projection\"\nrun.bio\n0.1\nBC 1\n0\n0 1 1\n1234\n"
             "x 10 1.0 FMSY\n%\n");
  return {(dir / "run.ctl").string()};
}

struct WindowedRun {
  const char* what;
  WindowSettings settings;
  ProgramWithCalls program;
  // Writes the run's inputs into the folder; gives the command line.
  std::function<std::vector<std::string>(const fs::path&)> prepare;
  std::vector<std::string> outputs;
  bool earlier_files;  // an earlier run's files under every output's name
  bool summary_line;   // the run appends its line to dorek.sum
};

std::string earlier_content(const std::string& name) { return "an earlier " + name + "\n"; }
// A summary file of earlier runs: its header and one line.
const std::string kEarlierSummary = sum_header() + "an earlier summary line\n";

// The program's run through windowed_main, as the build's main runs it,
// in a child process on the offscreen platform (the window closes once
// the program has ended), its outputs through a stand-in of the file
// calls. As the step-th step on the file system begins (0: none), the
// stand-in writes into notes the threads that let a stop signal through
// then, one a line, and sends signal_number to the process. A run that
// ends writes the count of its steps into notes. The child's wait status.
int windowed_run(const WindowedRun& r, const std::vector<std::string>& args, int step,
                 int signal_number, const std::string& notes) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv(kCloseAtEndVariable, "1", 1);
    testing::FailingFileCalls calls("no output's name", testing::FailingFileCalls::Step::kRename);
    int steps = 0;
    calls.before_each_step([&](const std::string&, const std::string&) {
      if (++steps != step) return;
      std::string open;
      for (const std::string& thread : testing::threads_letting_through(::getpid(), kStopSignals))
        open += thread + "\n";
      write_file(notes, open);
      ::kill(::getpid(), signal_number);
    });
    std::vector<std::string> words = {r.settings.title};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int status = windowed_main(static_cast<int>(words.size()), argv.data(), r.settings,
                                     [&](const std::vector<std::string>& a, Console& window) {
                                       AnsweringYes console(window);
                                       return r.program(a, console, calls);
                                     });
    if (step == 0) write_file(notes, std::to_string(steps));
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Each stop signal as each step of the commit of a windowed build's
// outputs begins: no thread of the process lets it through then (the
// window's, Qt's and the helpers' never while the program runs, the
// program's own while it commits), so the commit goes on to its end and
// the signal ends the process after it: every output new and whole (as
// many lines as a run that no signal stopped wrote), with the run's
// summary line; no kept earlier file or temporary beside them. A bootstrap
// of dorek7g over an earlier run's files, and a projection of dorekpg over
// an earlier run's files and in a fresh folder.
TEST(WindowedMain, AStopSignalDuringTheCommitWaitsUntilTheOutputsAreInPlace) {
  const std::vector<std::string> bootstrap_outputs = {"run.bio", "run.det", "run.rdatb", "run.bot"};
  const std::vector<std::string> projection_outputs = {"run.prb", "run.rdat", "run.prj"};
  const WindowedRun runs[] = {
      {"dorek7g, a bootstrap over an earlier run's files", kDorek7gWindow, run_dorek7,
       prepare_bootstrap, bootstrap_outputs, true, true},
      {"dorekpg, a projection over an earlier run's files", kDorekpgWindow, run_dorekp,
       prepare_projection, projection_outputs, true, false},
      // No earlier file: a run cut short among the renames would leave
      // some of the outputs alone.
      {"dorekpg, a projection in a fresh folder", kDorekpgWindow, run_dorekp, prepare_projection,
       projection_outputs, false, false},
  };
  for (const WindowedRun& r : runs) {
    const auto prepare = [&](const ScopedTempDir& dir) {
      const std::vector<std::string> args = r.prepare(dir.path());
      if (r.earlier_files) {
        for (const std::string& name : r.outputs)
          write_file(dir.path() / name, earlier_content(name));
        write_file(dir.path() / "dorek.sum", kEarlierSummary);
      }
      return args;
    };
    // A run that no signal stops: its steps and its outputs' lines.
    const ScopedTempDir whole, whole_notes;
    const int whole_status = windowed_run(r, prepare(whole), 0, SIGTERM, whole_notes.file("notes"));
    ASSERT_TRUE(WIFEXITED(whole_status) && WEXITSTATUS(whole_status) == 0)
        << r.what << ": " << whole_status;
    const int steps = std::stoi(read_file(whole_notes.file("notes")));
    // At least the rename of each output.
    EXPECT_GE(steps, static_cast<int>(r.outputs.size())) << r.what;
    std::vector<size_t> lines;
    for (const std::string& name : r.outputs)
      lines.push_back(split_lines(read_file(whole.path() / name)).size());

    for (const int signal_number : kStopSignals) {
      for (int step = 1; step <= steps; ++step) {
        SCOPED_TRACE(std::string(r.what) + ": signal " + std::to_string(signal_number) +
                     " at step " + std::to_string(step));
        const ScopedTempDir dir, notes;
        const std::vector<std::string> args = prepare(dir);
        const std::vector<std::string> inputs = testing::folder_entries(dir.path());
        const int status = windowed_run(r, args, step, signal_number, notes.file("notes"));
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(read_file(notes.file("notes")), "")
            << "threads that let the signal through during the commit";
        for (size_t i = 0; i < r.outputs.size(); ++i) {
          const std::string& name = r.outputs[i];
          const std::string now = read_file(dir.path() / name);
          EXPECT_TRUE(fs::exists(dir.path() / name) && now != earlier_content(name)) << name;
          EXPECT_EQ(split_lines(now).size(), lines[i]) << name;
        }
        if (r.summary_line) {
          EXPECT_EQ(split_lines(read_file(dir.path() / "dorek.sum")).size(), 3u);
          EXPECT_TRUE(read_file(dir.path() / "dorek.sum").starts_with(kEarlierSummary));
        }
        // Beside the inputs and the outputs at most the outputs' lock
        // files, which the run had no time to remove.
        for (const std::string& name : testing::folder_entries(dir.path())) {
          const bool expected =
              std::find(inputs.begin(), inputs.end(), name) != inputs.end() ||
              std::find(r.outputs.begin(), r.outputs.end(), name) != r.outputs.end() ||
              name.ends_with(".lock");
          EXPECT_TRUE(expected) << name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dorek
