// The stop signals that a closed terminal or a desktop logout sends
// (SIGTERM, SIGINT, SIGHUP) and a windowed build's commit of its outputs:
// each signal, sent to the process (so that any thread that lets it
// through may take it) as each step of the commit begins, waits until the
// commit is whole and then ends the process, as in the console builds.
// And the loss of the window's X display (its server ended) at each step
// and at a question, which ends the window only: the process ends after
// the program. Each run goes through windowed_main, as the windowed
// builds' mains call it, in a child process of its own on the offscreen
// platform or on an X server of the test's own, with the outputs' steps on
// the file system watched by a stand-in of the file calls.
#include "windowed_console/windowed_main.h"

#include <fcntl.h>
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
#include "testing/outside_programs.h"
#include "testing/program_run.h"
#include "testing/test_files.h"
#include "testing/x_server.h"
#include "windowed_console/display.h"

// A run whose display is lost ends the process from within Qt, with Qt's
// window system libraries as they stand: on an X server, the session's
// D-Bus library and fontconfig keep buffers to the end, which are no
// leaks of ours for a sanitizer build to report. (LeakSanitizer asks
// this binary for these; its children inherit them.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\nleak:libfontconfig.so\n";
}

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedTempDir;
using testing::split_lines;
using testing::write_file;

const std::vector<int> kStopSignals = {SIGTERM, SIGINT, SIGHUP};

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

// The commits that the tests cut short: a bootstrap of dorek7g over an
// earlier run's files, and a projection of dorekpg over an earlier run's
// files and in a fresh folder.
const std::vector<WindowedRun>& commits() {
  static const std::vector<std::string> bootstrap_outputs = {"run.bio", "run.det", "run.rdatb",
                                                             "run.bot"};
  static const std::vector<std::string> projection_outputs = {"run.prb", "run.rdat", "run.prj"};
  static const std::vector<WindowedRun> runs = {
      {"dorek7g, a bootstrap over an earlier run's files", kDorek7gWindow, run_dorek7,
       prepare_bootstrap, bootstrap_outputs, true, true},
      {"dorekpg, a projection over an earlier run's files", kDorekpgWindow, run_dorekp,
       prepare_projection, projection_outputs, true, false},
      // No earlier file: a run cut short among the renames would leave
      // some of the outputs alone.
      {"dorekpg, a projection in a fresh folder", kDorekpgWindow, run_dorekp, prepare_projection,
       projection_outputs, false, false},
  };
  return runs;
}

// Writes the run's inputs into dir, and the earlier run's files when it
// has them; gives the command line.
std::vector<std::string> prepare_in(const WindowedRun& r, const fs::path& dir) {
  const std::vector<std::string> args = r.prepare(dir);
  if (r.earlier_files) {
    for (const std::string& name : r.outputs) write_file(dir / name, earlier_content(name));
    write_file(dir / "dorek.sum", kEarlierSummary);
  }
  return args;
}

// What cuts a windowed run short, in its child process: act, called on
// the program's thread as the step-th step on the file system begins (0:
// none), or as the program asks a question (which it answers then from
// the window; else every question is answered "y", as an analyst types
// it into the input line: dorekp asks before it replaces a report).
struct Cut {
  int step = 0;
  bool at_question = false;
  std::function<void()> act = nullptr;
  // The X display that the window is shown on; the offscreen platform
  // when empty.
  std::string display = "";
};

// The window's console, with the questions answered as cut says.
class Answering : public Console {
 public:
  Answering(Console& window, const Cut& cut) : window_(window), cut_(cut) {}
  void write(std::string_view text) override { window_.write(text); }
  bool read_line(std::string& line) override {
    if (cut_.at_question) {
      cut_.act();
      return window_.read_line(line);
    }
    window_.write_line("y");
    line = "y";
    return true;
  }

 private:
  Console& window_;
  const Cut& cut_;
};

// The files of a windowed run's notes folder: what it wrote to its
// standard error, and the count of its steps on the file system.
const char kErrorFile[] = "err";
const char kStepsFile[] = "steps";

// The program's run through windowed_main, as the build's main runs it,
// in a child process (the window closes once the program has ended), its
// outputs through a stand-in of the file calls, cut short as cut says;
// its standard error into notes/err. A run that ends writes the count of
// its steps into notes/steps. The child's wait status.
int windowed_run(const WindowedRun& r, const std::vector<std::string>& args, const Cut& cut,
                 const fs::path& notes) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (cut.display.empty()) {
      ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    } else {
      ::unsetenv("QT_QPA_PLATFORM");
      ::setenv("DISPLAY", cut.display.c_str(), 1);
    }
    ::setenv(kCloseAtEndVariable, "1", 1);
    const int err = ::open((notes / kErrorFile).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    testing::FailingFileCalls calls("no output's name", testing::FailingFileCalls::Step::kRename);
    int steps = 0;
    calls.before_each_step([&](const std::string&, const std::string&) {
      if (++steps == cut.step) cut.act();
    });
    std::vector<std::string> words = {r.settings.title};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int status = windowed_main(static_cast<int>(words.size()), argv.data(), r.settings,
                                     [&](const std::vector<std::string>& a, Console& window) {
                                       Answering console(window, cut);
                                       return r.program(a, console, calls);
                                     });
    write_file(notes / kStepsFile, std::to_string(steps));
    ::_exit(status);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// A run of r that nothing cuts short, on the display (offscreen when
// empty): the count of its steps on the file system and the lines of each
// of its outputs.
struct WholeRun {
  int steps = 0;
  std::vector<size_t> lines;
};

WholeRun whole_run(const WindowedRun& r, const std::string& display) {
  const ScopedTempDir dir, notes;
  const int status = windowed_run(r, prepare_in(r, dir.path()), {.display = display}, notes.path());
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << r.what << ": " << status;
  EXPECT_EQ(read_file(notes.path() / kErrorFile).find("NOTE:"), std::string::npos) << r.what;
  WholeRun whole;
  whole.steps = std::stoi("0" + read_file(notes.path() / kStepsFile));
  // At least the rename of each output.
  EXPECT_GE(whole.steps, static_cast<int>(r.outputs.size())) << r.what;
  for (const std::string& name : r.outputs)
    whole.lines.push_back(split_lines(read_file(dir.path() / name)).size());
  return whole;
}

// After a run of r in dir whose commit went on to its end: every output
// new and whole (as many lines as the whole run's), with the run's
// summary line; beside the inputs and the outputs no kept earlier file or
// temporary, and no lock file unless locks_may_stay.
void expect_whole_new_set(const WindowedRun& r, const fs::path& dir,
                          const std::vector<std::string>& inputs, const WholeRun& whole,
                          bool locks_may_stay) {
  for (size_t i = 0; i < r.outputs.size(); ++i) {
    const std::string& name = r.outputs[i];
    const std::string now = read_file(dir / name);
    EXPECT_TRUE(fs::exists(dir / name) && now != earlier_content(name)) << name;
    EXPECT_EQ(split_lines(now).size(), whole.lines[i]) << name;
  }
  if (r.summary_line) {
    EXPECT_EQ(split_lines(read_file(dir / "dorek.sum")).size(), 3u);
    EXPECT_TRUE(read_file(dir / "dorek.sum").starts_with(kEarlierSummary));
  }
  for (const std::string& name : testing::folder_entries(dir)) {
    const bool expected = std::find(inputs.begin(), inputs.end(), name) != inputs.end() ||
                          std::find(r.outputs.begin(), r.outputs.end(), name) != r.outputs.end() ||
                          (locks_may_stay && name.ends_with(".lock"));
    EXPECT_TRUE(expected) << name;
  }
}

// Each stop signal as each step of the commit of a windowed build's
// outputs begins: no thread of the process lets it through then (the
// window's, Qt's and the helpers' never while the program runs, the
// program's own while it commits), so the commit goes on to its end and
// the signal ends the process after it: every output new and whole, with
// the run's summary line; no kept earlier file or temporary beside them
// (the outputs' lock files the run had no time to remove may stay).
TEST(WindowedMain, AStopSignalDuringTheCommitWaitsUntilTheOutputsAreInPlace) {
  for (const WindowedRun& r : commits()) {
    const WholeRun whole = whole_run(r, "");
    for (const int signal_number : kStopSignals) {
      for (int step = 1; step <= whole.steps; ++step) {
        SCOPED_TRACE(std::string(r.what) + ": signal " + std::to_string(signal_number) +
                     " at step " + std::to_string(step));
        const ScopedTempDir dir, notes;
        const std::vector<std::string> args = prepare_in(r, dir.path());
        const std::vector<std::string> inputs = testing::folder_entries(dir.path());
        // The threads that let a stop signal through then, one a line.
        const fs::path threads = notes.path() / "threads";
        const auto send_signal = [&] {
          std::string open;
          for (const std::string& thread :
               testing::threads_letting_through(::getpid(), kStopSignals))
            open += thread + "\n";
          write_file(threads, open);
          ::kill(::getpid(), signal_number);
        };
        const int status = windowed_run(r, args, {.step = step, .act = send_signal}, notes.path());
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
        EXPECT_EQ(read_file(threads), "")
            << "threads that let the signal through during the commit";
        expect_whole_new_set(r, dir.path(), inputs, whole, true);
      }
    }
  }
}

// A run of r in dir (its inputs and earlier files put there first, as
// inputs then lists them) on an X server of its own, which ends as the
// step-th step of the commit begins, or as the program asks its first
// question when step is 0: the run goes on once the window's thread has
// found its display gone (its note on standard error), which standard
// error then holds as a line of its own. The child's wait status.
int run_losing_display(const WindowedRun& r, const fs::path& dir, int step,
                       std::vector<std::string>& inputs) {
  const ScopedTempDir notes;
  const std::vector<std::string> args = prepare_in(r, dir);
  inputs = testing::folder_entries(dir);
  const testing::XServer server;
  const std::string note = display_lost_note(r.settings);
  const fs::path err_file = notes.path() / kErrorFile;
  const auto lose_display = [&] {
    server.end();
    testing::wait_until([&] { return read_file(err_file).find(note) != std::string::npos; });
  };
  const int status = windowed_run(
      r, args,
      {.step = step, .at_question = step == 0, .act = lose_display, .display = server.display()},
      notes.path());
  // After the message of Qt that found the connection broken: mostly
  // "The X11 connection broke ...", sometimes one of a drawing that failed
  // first.
  const std::string err = read_file(err_file);
  EXPECT_NE(err.find("\n" + note + "\n"), std::string::npos) << err;
  return status;
}

// The X display of the window lost (its server ended, as at a logout or
// with a dropped ssh -X link) as each step of the commit of a windowed
// build's outputs begins: it ends the window only; the program goes on to
// its end, and only then does the process end, with the program's exit
// status: every output new and whole, with the run's summary line, and
// beside them no kept earlier file, temporary or lock.
TEST(WindowedMain, TheDisplaysLossDuringTheCommitWaitsForTheProgramsEnd) {
  DOREK_REQUIRE_PROGRAM("Xvfb");
  for (const WindowedRun& r : commits()) {
    const WholeRun whole = [&] {
      const testing::XServer server;
      return whole_run(r, server.display());
    }();
    for (int step = 1; step <= whole.steps; ++step) {
      SCOPED_TRACE(std::string(r.what) + ": display lost at step " + std::to_string(step));
      const ScopedTempDir dir;
      std::vector<std::string> inputs;
      const int status = run_losing_display(r, dir.path(), step, inputs);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
      expect_whole_new_set(r, dir.path(), inputs, whole, false);
    }
  }
}

// The X display lost while dorek7g asks whether to replace an earlier
// report: the question gets end of input, "no", as when the window is
// closed: the run stops with status 1, and the process ends with it; the
// earlier report stays, and nothing else is written or left.
TEST(WindowedMain, TheDisplaysLossAtAQuestionIsItsEndOfInput) {
  DOREK_REQUIRE_PROGRAM("Xvfb");
  const WindowedRun fit = {"dorek7g, a fit over an earlier report",
                           kDorek7gWindow,
                           run_dorek7,
                           [](const fs::path& dir) {
                             fs::copy_file(testing::example_path("albacore-logistic.d7inp"),
                                           dir / "run.d7inp");
                             return std::vector<std::string>{(dir / "run.d7inp").string()};
                           },
                           {"run.fit"},
                           true,
                           false};
  const ScopedTempDir dir;
  std::vector<std::string> inputs;
  const int status = run_losing_display(fit, dir.path(), 0, inputs);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(read_file(dir.path() / "run.fit"), earlier_content("run.fit"));
  EXPECT_EQ(read_file(dir.path() / "dorek.sum"), kEarlierSummary);
  EXPECT_EQ(testing::folder_entries(dir.path()), inputs);
}

}  // namespace
}  // namespace dorek
