// Library base (folder base/): the base services of every program: the
// console, output files written whole and the lock on a run's outputs,
// paths, text utilities, the platform layer and the worker pool. It uses no
// other folder.
//
// The console of a program: where its messages go and where its few
// questions are answered. The console programs use the process's standard
// streams, the windowed builds a text window, the tests a string buffer.
#ifndef DOREK_BASE_CONSOLE_H_
#define DOREK_BASE_CONSOLE_H_

#include <exception>
#include <string>
#include <string_view>

namespace dorek {

class Console {
 public:
  virtual ~Console() = default;
  // Writes text without a line end; the cursor stays on the line.
  virtual void write(std::string_view text) = 0;
  // Reads one line without its line end (a trailing CR is dropped).
  // Returns false at end of input. Output is flushed before the read.
  virtual bool read_line(std::string& line) = 0;

  void write_line(std::string_view text) {
    write(text);
    write("\n");
  }
};

// Standard output and standard input. The output goes to the system a
// line at a time, whatever standard output is (a terminal, a file, a
// pipe): at the end of every write that ends a line, and before every
// read. So a log shows each line as it comes, and a program stopped by a
// signal has lost nothing it printed but the line it was on.
class StdConsole : public Console {
 public:
  void write(std::string_view text) override;
  bool read_line(std::string& line) override;
};

// In-memory console for tests: collects the output, answers reads from a
// script of lines and reports end of input when the script is used up.
class StringConsole : public Console {
 public:
  explicit StringConsole(std::string input = "") : input_(std::move(input)) {}
  void write(std::string_view text) override { output_.append(text); }
  bool read_line(std::string& line) override;
  const std::string& output() const { return output_; }
  void clear() { output_.clear(); }

 private:
  std::string input_;
  size_t pos_ = 0;
  std::string output_;
};

// Thrown to end the program: a fatal stop (status 1) after its message has
// been written to the console, or a normal stop (status 0). Only a main()
// turns it into an exit status, so tests and windowed builds can catch it.
class ProgramStop : public std::exception {
 public:
  explicit ProgramStop(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "program stop"; }

 private:
  int status_;
};

// Writes message as one line to the console and ends the program with
// exit status 1.
[[noreturn]] void fatal_stop(Console& console, std::string_view message);
// The same with a note after the message: a line "NOTE:  ..." that names
// the cause (none when note is empty).
[[noreturn]] void fatal_stop(Console& console, std::string_view message, std::string_view note);

// An overwrite question that met the end of input (a script, a closed
// window) is a refusal: says on the console that the existing file, named
// as the question named it, was kept, and ends the program with exit
// status 1. dorek7 and dorekp both end such a question here.
[[noreturn]] void keep_file_at_end_of_input(Console& console, std::string_view shown_name);

}  // namespace dorek

#endif  // DOREK_BASE_CONSOLE_H_
