/*
 * Thin wrappers over POSIX calls and std::filesystem for file kinds, the working directory, clocks
 * and child programs. Each reports failure as an empty string, false or -1 and never throws.
 */
#include "base/platform.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>

extern char** environ;

namespace dorek {

bool file_exists(const std::string& name) {
  struct stat st;
  // A failing stat, such as for a missing name, gives false; a FIFO or a device counts as
  // existing.
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string special_file_kind(const std::string& name) {
  struct stat st;
  // stat follows links, so a link to a regular file gives empty; a missing name or a dangling link
  // gives empty too.
  if (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return {};
  std::string kind = S_ISDIR(st.st_mode)    ? "a directory"
                     : S_ISFIFO(st.st_mode) ? "a named pipe (FIFO)"
                     : S_ISCHR(st.st_mode)  ? "a character device"
                     : S_ISBLK(st.st_mode)  ? "a block device"
                     : S_ISSOCK(st.st_mode) ? "a socket"
                                            : "a special file";
  struct stat own;
  // lstat looks at the name itself, so only a link gets the prefix.
  if (::lstat(name.c_str(), &own) == 0 && S_ISLNK(own.st_mode)) kind = "a symbolic link to " + kind;
  return kind;
}

std::string current_directory() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string() : p.string();
}

LocalDateTime local_now() {
  using namespace std::chrono;
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  // localtime_r writes into tm, not into shared static storage.
  localtime_r(&t, &tm);
  LocalDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  // The milliseconds come from the same now as t, so they belong to the same second.
  d.millisecond =
      static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm_gmtoff is in seconds east of UTC: 19800 gives 330 minutes.
  d.utc_offset_minutes = static_cast<int>(tm.tm_gmtoff / 60);
  return d;
}

int64_t milliseconds_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return -1;
  std::vector<char*> args;
  // posix_spawnp takes non-const pointers; the strings live in argv until the call returns.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Without this, our buffered output could appear after the child's.
  std::fflush(stdout);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  // A signal during the wait interrupts it with EINTR; any other error gives -1.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  // A child killed by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string executable_directory() {
  std::error_code ec;
  // On Linux this link names the running executable; where it cannot be read, the result is empty.
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.parent_path().string();
}

std::string companion_program(const std::string& name) {
  const std::string dir = executable_directory();
  if (dir.empty()) return name;
  const std::string beside = dir + "/" + name;
  struct stat st;
  // Only a regular file that we may execute is taken; anything else falls back to a PATH lookup.
  if (::stat(beside.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
      ::access(beside.c_str(), X_OK) == 0)
    return beside;
  return name;
}

void ignore_file_size_signal() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace dorek
