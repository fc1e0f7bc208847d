/*
 * Serves the program's console and its stops: StdConsole writes to standard output and reads
 * standard input a character at a time, StringConsole answers reads from a script string by
 * position, and each stop writes its lines then throws ProgramStop(1).
 */
#include "base/console.h"

#include <cstdio>
#include <iostream>

namespace dorek {

void StdConsole::write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // One flush for a text of many lines; a text without a line end waits
  // in the buffer for the rest of its line.
  if (text.find('\n') != std::string_view::npos) std::fflush(stdout);
}

bool StdConsole::read_line(std::string& line) {
  std::fflush(stdout);
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    // A last line without a line end still counts as read; false comes only when end of input
    // comes first.
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return any;
}

bool StringConsole::read_line(std::string& line) {
  line.clear();
  if (pos_ >= input_.size()) return false;
  size_t end = input_.find('\n', pos_);
  if (end == std::string::npos) end = input_.size();
  line = input_.substr(pos_, end - pos_);
  // After "a\nb" the reads give "a" (pos_ 2), then "b" (pos_ 4, past size 3), then false; a
  // trailing line end adds no empty line.
  pos_ = end + 1;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

void fatal_stop(Console& console, std::string_view message) {
  console.write_line(message);
  throw ProgramStop(1);
}

void fatal_stop(Console& console, std::string_view message, std::string_view note) {
  console.write_line(message);
  if (!note.empty()) console.write_line(note);
  throw ProgramStop(1);
}

void keep_file_at_end_of_input(Console& console, std::string_view shown_name) {
  console.write_line("NOTE: No answer (end of input): the existing file \"" +
                     std::string(shown_name) + "\" was kept.");
  throw ProgramStop(1);
}

}  // namespace dorek
