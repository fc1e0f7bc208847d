#include "fitting/control/input_reader.h"

#include <istream>
#include <string>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

enum class InputLine { kEnd, kTooLong, kControl, kSkipped, kText };

// One line of in as the reader takes it. kText: line holds it without its
// leading blanks, cut to 120 characters, a trailing CR dropped and tabs
// and form feeds read as blanks. kSkipped: a blank or comment line. kControl: a control
// character or a byte-order mark stands in the first 120 characters (line holds them as read,
// for the message that names it); kTooLong: the line is longer than
// kMaxInputLineLength characters and nothing after it can be read.
InputLine next_input_line(std::istream& in, std::string& line) {
  // Only the characters the reader can use are stored (120, and one more
  // for the CR of a CRLF line end).
  const LineRead read = read_bounded_line(in, line, kInputLineLength + 1, LineText::kInput);
  if (read == LineRead::kEnd) return InputLine::kEnd;
  if (read == LineRead::kTooLong) return InputLine::kTooLong;
  // Column 121 is stored only for the CR of a CRLF line end: whatever else
  // stands there is never read.
  if (read == LineRead::kControl && find_refused_character(line) < kInputLineLength)
    return InputLine::kControl;
  // The CR of a CRLF line end; of a line longer than 120 characters it is
  // cut off below anyway.
  if (line.size() <= kInputLineLength + 1 && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kInputLineLength) line.resize(kInputLineLength);
  for (char& c : line)
    if (c == '\t') c = ' ';
  const size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos || line[first] == '#') return InputLine::kSkipped;
  line.erase(0, first);
  return InputLine::kText;
}

}  // namespace

void read_noncomment_line(std::istream& in, int& iline, std::string& line, Console& console,
                          const std::function<std::string()>& end_note,
                          std::string_view file_name) {
  // The file of a line refused for what it holds, as dorekp's and
  // dorek5to7's refusals name theirs.
  const std::string file_note =
      file_name.empty() ? std::string()
                        : "\nNOTE:  The input file is \"" + std::string(file_name) + "\".";
  for (;;) {
    ++iline;
    switch (next_input_line(in, line)) {
      case InputLine::kEnd:
        fatal_stop(
            console,
            fortran_format("('FATAL input read error in DOREK input file, line',1x,i0)", iline),
            end_note ? end_note() : std::string());
      case InputLine::kTooLong:
        fatal_stop(console,
                   fortran_format("('FATAL input read error in DOREK input file, line',1x,i0/"
                                  "t8,'The line is longer than',1x,i0,1x,'characters: this is no "
                                  "DOREK input file.')",
                                  iline, static_cast<int>(kMaxInputLineLength)) +
                       file_note);
      case InputLine::kControl:
        refuse_control_character(
            console,
            fortran_format("('FATAL input read error in DOREK input file, line',1x,i0/"
                           "t8,'The line holds',1x,a,'.')",
                           iline, control_character_text(line)) +
                file_note,
            line);
      case InputLine::kSkipped:
        continue;
      case InputLine::kText:
        return;
    }
  }
}

LineAhead first_line_not_skipped(std::istream& in, int iline) {
  std::string line;
  for (;;) {
    ++iline;
    switch (next_input_line(in, line)) {
      case InputLine::kEnd:
        return {};
      case InputLine::kSkipped:
        continue;
      case InputLine::kTooLong:
        return {iline, fortran_format("('is longer than',1x,i0,1x,'characters')",
                                      static_cast<int>(kMaxInputLineLength))};
      case InputLine::kControl:
        return {iline, "holds " + control_character_text(line)};
      case InputLine::kText:
        return {iline, {}};
    }
  }
}

std::string title_rest_note(const std::string& line, const ReadResult& read, int line_number,
                            std::string_view what, const std::string& title) {
  if (trim(std::string_view(line).substr(read.end)).empty()) return {};
  return fortran_format(
      "('NOTE:  Line',1x,i0,1x,'holds more than the',1x,a,1x,'(\"',a,'\"); "
      "quote a title that holds blanks, commas or a slash.')",
      line_number, what, title);
}

namespace {

// Characters as a reader sees them: a well-formed UTF-8 sequence is one,
// any other byte one too.
int character_count(std::string_view text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++count) {
    const size_t length = utf8_sequence_length(text, i);
    i += length == 0 ? 1 : length;
  }
  return count;
}

}  // namespace

std::string title_cut_note(const std::string& line, int line_number, std::string_view what,
                           size_t width) {
  std::string whole;
  read_free_format(line, {text_item(whole, kInputLineLength)});
  const std::string_view title = trim_right(whole);
  if (title.size() <= width) return {};
  // The width counts bytes; the outputs drop a character that it cuts.
  return fortran_format(
      "('NOTE:  The',1x,a,1x,'on line',1x,i0,1x,'has',1x,i0,1x,'characters; it was cut to its "
      "first',1x,i0,'.')",
      what, line_number, character_count(title), character_count(utf8_prefix(title, width)));
}

void readinp_seven(std::istream& in, FitState& fit, RunFileNames& files, Console& console) {
  InputReader r{in, fit, files, console, {}, {}, {}, 0, 0};
  read_settings_lines(r);
  read_parameter_lines(r);
  read_data_series(r);
  warn_of_lines_after_series(r);
  if (fit.DEBUGFLAG2) {
    write_input_dump(fit, console);
    console.write_line("Development stop in readinp_seven.");
    throw ProgramStop(0);
  }
}

}  // namespace dorek
