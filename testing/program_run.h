// Running a program of the suite from a test: the built binary, its
// arguments, a working folder and console input, and what it wrote to its
// standard output and error channels with its exit status.
#ifndef DOREK_TESTING_PROGRAM_RUN_H_
#define DOREK_TESTING_PROGRAM_RUN_H_

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/test_files.h"

namespace dorek::testing {

// The built program of that name: DOREK_BIN/name when DOREK_BIN is set
// (ctest sets it to the build tree's apps/), else the build tree's apps/.
std::string program_path(std::string_view name);

struct ProgramRun {
  int status = -1;         // exit status; 128 + the signal when a signal ended it
  std::string out;         // standard output
  std::string err;         // standard error
  bool timed_out = false;  // killed after the time limit
};

// Runs program (a path) with args, without a shell, in the working folder
// dir, with input as its standard input (none: /dev/null, so a question
// meets the end of input), and waits for it to end: at most limit when a
// limit is given, after which the program is killed (timed_out, and the
// status of SIGKILL), so a run that hangs fails its test instead of
// blocking the test run. Throws std::runtime_error when the program cannot
// be started.
ProgramRun run_binary(const std::string& program, const std::vector<std::string>& args,
                      const std::filesystem::path& dir,
                      const std::optional<std::string>& input = std::nullopt,
                      std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

// A program started as run_binary starts it that runs on while the test
// goes on: the test can read its standard output so far, send it a
// signal and wait for its end. A program still running when the object
// goes is killed (SIGKILL) and waited for.
class StartedProgram {
 public:
  StartedProgram(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& dir,
                 const std::optional<std::string>& input = std::nullopt);
  ~StartedProgram();
  StartedProgram(const StartedProgram&) = delete;
  StartedProgram& operator=(const StartedProgram&) = delete;

  pid_t pid() const { return pid_; }
  // What it has written to its standard output so far.
  std::string output() const;
  // True once the program has ended (it is not waited for here).
  bool ended() const;
  // Sends the signal, unless the program has been waited for.
  void signal(int signal_number);
  // Stops the program (SIGSTOP) and returns once it has stopped, so that
  // it changes nothing more until it is killed: a state that a test can
  // look at while the program still holds what it holds (its locks, its
  // open files). False when it had ended.
  bool stop();
  // Waits for its end, at most limit when a limit is given (then kills it
  // with SIGKILL: timed_out).
  ProgramRun wait(std::chrono::milliseconds limit = std::chrono::milliseconds::zero());

 private:
  ScopedTempDir console_;  // the folder of the console files
  std::string out_name_, err_name_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

// The threads of the process pid that let one of signal_numbers through (their
// mask, SigBlk in /proc/PID/task/TID/status, does not block it), each as
// "TID (NAME)"; the mask of a thread that ends while they are read is
// passed over. For a test that checks which threads of a program may take
// a signal sent to the process.
std::vector<std::string> threads_letting_through(pid_t pid, const std::vector<int>& signal_numbers);

// How long a test waits for a state of a program it watches (a file made,
// a line printed) before it gives up: long enough for a loaded machine
// under the sanitizers; a program that takes longer has hung.
inline constexpr std::chrono::seconds kStateWaitLimit{60};

// Waits until ready() holds, looking again every few milliseconds: true
// once it does, false when the limit has passed first. For a test that
// acts at a state of a program it watches, never after a time.
bool wait_until(const std::function<bool()>& ready,
                std::chrono::milliseconds limit = kStateWaitLimit);

// Starts program in dir twice at once, with args_a and args_b (input the
// standard input of each), for rounds rounds, each waited for to the end
// of both runs: in every round at least one ends normally, and one that
// does not is refused (status 1, "FATAL: Another run is writing "). Then
// no lock file or temporary is left in dir. For runs that want the same
// locks, of which one must always go ahead.
void expect_one_of_two_runs_goes_ahead(const std::string& program,
                                       const std::vector<std::string>& args_a,
                                       const std::vector<std::string>& args_b,
                                       const std::filesystem::path& dir,
                                       const std::optional<std::string>& input, int rounds);

}  // namespace dorek::testing

#endif  // DOREK_TESTING_PROGRAM_RUN_H_
