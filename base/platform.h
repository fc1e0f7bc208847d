// Operating-system services of the console programs: file existence, the
// working directory, local date and time, a millisecond clock and starting
// another program. Everything else goes through streams and the Console.
#ifndef DOREK_BASE_PLATFORM_H_
#define DOREK_BASE_PLATFORM_H_

#include <cstdint>
#include <string>
#include <vector>

namespace dorek {

// True when a regular file (or anything that is not a directory) of that
// name exists.
bool file_exists(const std::string& name);

// What name is when it is something that is not a regular file: "a
// directory", "a named pipe (FIFO)", "a character device", "a block
// device", "a socket", or "a symbolic link to " one of these. Empty when
// name is a regular file, a link to one, or nothing at all. The programs
// refuse such names as inputs and outputs, in their own messages, before
// they open them: reading a pipe or device can block or never end, and a
// write would go into it or replace it.
std::string special_file_kind(const std::string& name);

// The current working directory in the platform's own form (as getcwd
// returns it); empty when it cannot be read.
std::string current_directory();

struct LocalDateTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
  int utc_offset_minutes = 0;  // local time minus UTC
};
LocalDateTime local_now();

// Milliseconds from an arbitrary fixed origin (a steady clock), for
// elapsed-time reports.
int64_t milliseconds_clock();

// Elapsed time of a run: the clock count at its start and the duration
// measured at its end, as the report and the R files show it.
struct ElapsedTime {
  int64_t start_count = 0;
  int hours = 0;
  int minutes = 0;
  double seconds = 0;  // seconds below one minute, fraction included
};

// Runs the program argv[0] with the arguments argv[1..] (no shell; argv[0]
// is looked up on PATH when it holds no "/"), waits for it to end and
// returns its exit status, or -1 when it could not be started. Standard
// output is flushed first, so the program's output follows ours.
int run_program(const std::vector<std::string>& argv);

// The directory that holds the running executable, or empty.
std::string executable_directory();

// Ignores SIGXFSZ, so that a write past the process's file-size limit
// (ulimit -f) fails with EFBIG, which the outputs report with the file's
// name, instead of killing the program with its outputs half made. For a
// program's main.
void ignore_file_size_signal();

// A program of the suite that another one starts: name in the running
// executable's directory when an executable file of that name is there,
// else name itself (which run_program then looks up on PATH).
std::string companion_program(const std::string& name);

}  // namespace dorek

#endif  // DOREK_BASE_PLATFORM_H_
