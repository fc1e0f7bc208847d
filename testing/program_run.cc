/*
 * Starts built programs with input from a file or /dev/null and output and errors sent to files in
 * a folder of their own, working in the folder given. A StartedProgram owns its child: wait()
 * collects it once and sets waited_, after which signal() and stop() do nothing, and the
 * destructor kills and collects a child never waited for. run_binary is a start followed by a
 * wait; expect_one_of_two_runs_goes_ahead starts two runs together to check that one at least goes
 * ahead; threads_letting_through reads the signal masks of a process's threads under /proc.
 */
#include "testing/program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "testing/test_files.h"

extern char** environ;

namespace dorek::testing {

namespace fs = std::filesystem;

std::string program_path(std::string_view name) {
  const char* bin = std::getenv("DOREK_BIN");
  // DOREK_BIN, when set, replaces the build-time folder: name "x" gives
  // "<DOREK_BINARY_DIR>/apps/x" without it.
  return std::string(bin != nullptr ? bin : DOREK_BINARY_DIR "/apps") + "/" + std::string(name);
}

StartedProgram::StartedProgram(const std::string& program, const std::vector<std::string>& args,
                               const fs::path& dir, const std::optional<std::string>& input) {
  // The console files lie in a folder of their own, so the working folder
  // holds only what the program writes.
  const std::string in_name = input ? console_.file("console.in") : "/dev/null";
  out_name_ = console_.file("console.out");
  err_name_ = console_.file("console.err");
  if (input) write_file(in_name, *input);

  // argv[0] is the program path; the strings outlive the posix_spawn call that reads them.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in_name.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_name_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // File actions run in the order added, so the console files are opened before the child changes
  // folder.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  // posix_spawn returns an error number instead of setting errno; the child gets this process's
  // environment.
  const int started = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0)
    throw std::runtime_error("cannot start " + program + ": " + std::strerror(started));
}

StartedProgram::~StartedProgram() {
  if (!waited_) {
    // The child is killed and collected so no zombie is left; an interrupted wait is retried.
    kill(pid_, SIGKILL);
    int raw = 0;
    while (waitpid(pid_, &raw, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string StartedProgram::output() const { return read_file(out_name_); }

bool StartedProgram::ended() const {
  if (waited_) return true;
  siginfo_t info{};
  // WNOWAIT leaves the end to be collected by wait(); WNOHANG returns at once, and si_pid stays 0
  // while the child runs.
  return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid_;
}

void StartedProgram::signal(int signal_number) {
  if (!waited_) kill(pid_, signal_number);
}

bool StartedProgram::stop() {
  if (waited_ || kill(pid_, SIGSTOP) != 0) return false;
  // The stop is reported once every thread of the program has stopped; an
  // end is left for wait() to collect.
  for (;;) {
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WEXITED | WNOWAIT) == 0)
      return info.si_code == CLD_STOPPED;
    if (errno != EINTR) return false;
  }
}

ProgramRun StartedProgram::wait(std::chrono::milliseconds limit) {
  int raw = 0;
  ProgramRun run;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // A nonzero limit polls every 5 ms with WNOHANG, which gives 0 while the child runs; a zero
    // limit blocks until it ends.
    const pid_t done = waitpid(pid_, &raw, limit.count() > 0 ? WNOHANG : 0);
    if (done == pid_) break;
    if (done < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot wait for a program");
    }
    // At the deadline the child is killed and marked timed out, and the loop then blocks to
    // collect it.
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid_, SIGKILL);
      run.timed_out = true;
      limit = std::chrono::milliseconds::zero();  // now wait for its end
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  waited_ = true;
  // A child ended by a signal gets 128 plus its number, so SIGKILL (9) gives 137.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  run.out = read_file(out_name_);
  run.err = read_file(err_name_);
  return run;
}

std::vector<std::string> threads_letting_through(pid_t pid,
                                                 const std::vector<int>& signal_numbers) {
  std::vector<std::string> found;
  std::error_code ec;
  // Each thread has a folder under task; with ec a process that has gone gives an empty list.
  const fs::path tasks = fs::path("/proc") / std::to_string(pid) / "task";
  for (const auto& task : fs::directory_iterator(tasks, ec)) {
    std::string name;
    std::optional<unsigned long long> blocked;
    std::istringstream status(read_file(task.path() / "status"));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("Name:")) name = line.substr(line.find_first_not_of(" \t", 5));
      // SigBlk is a hex mask with signal n at bit n - 1: SIGTERM (15) is bit 14, 0x4000.
      if (line.starts_with("SigBlk:")) blocked = std::stoull(line.substr(7), nullptr, 16);
    }
    if (!blocked) continue;  // the thread has ended
    for (const int signal_number : signal_numbers) {
      // A thread is listed once, as "id (name)", even when several of the signals get through to
      // it.
      if ((*blocked >> (signal_number - 1) & 1) == 0) {
        found.push_back(task.path().filename().string() + " (" + name + ")");
        break;
      }
    }
  }
  return found;
}

bool wait_until(const std::function<bool()>& ready, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // ready is asked once before the deadline is checked, so a zero limit still gives one try; then
  // it polls every 2 ms.
  while (!ready()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

ProgramRun run_binary(const std::string& program, const std::vector<std::string>& args,
                      const fs::path& dir, const std::optional<std::string>& input,
                      std::chrono::milliseconds limit) {
  StartedProgram started(program, args, dir, input);
  return started.wait(limit);
}

void expect_one_of_two_runs_goes_ahead(const std::string& program,
                                       const std::vector<std::string>& args_a,
                                       const std::vector<std::string>& args_b, const fs::path& dir,
                                       const std::optional<std::string>& input, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    // Both runs start before either is waited for, so they work in dir at the same time.
    StartedProgram a(program, args_a, dir, input);
    StartedProgram b(program, args_b, dir, input);
    const ProgramRun ends[] = {a.wait(std::chrono::seconds(60)), b.wait(std::chrono::seconds(60))};
    int ahead = 0;
    for (const ProgramRun& end : ends) {
      // A run that did not go ahead must exit with 1 and print the lock message.
      if (end.status == 0) {
        ++ahead;
      } else {
        EXPECT_EQ(end.status, 1) << "round " << round << end.out;
        EXPECT_NE(end.out.find("FATAL: Another run is writing "), std::string::npos)
            << "round " << round << end.out;
      }
    }
    EXPECT_GE(ahead, 1) << "round " << round << ends[0].out << ends[1].out;
  }
  // After every round no lock or incomplete file may be left in dir.
  for (const std::string& name : folder_entries(dir))
    EXPECT_TRUE(name.find(".lock") == std::string::npos &&
                name.find(".incomplete") == std::string::npos)
        << name;
}

}  // namespace dorek::testing
