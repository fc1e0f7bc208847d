#include "fitting/control/input_reader.h"

#include <algorithm>
#include <istream>
#include <string>

#include "base/text.h"
#include "numerics/fortran_format.h"

namespace dorek {

namespace {

enum class InputLine { kEnd, kTooLong, kNotText, kSkipped, kText };

// One line of in as the reader takes it. kText: line holds it without its
// leading blanks, cut to 120 characters, a trailing CR dropped and tabs
// and form feeds read as blanks; whole, when given, the same without the
// cut: the line as the file holds it. kSkipped: a blank or comment line.
// kNotText: a character that is not text (a control character or a
// byte-order mark) stands in the first 120 characters (line holds them as
// read, for the message that names it); kTooLong: the line is longer than
// kMaxInputLineLength characters and nothing after it can be read.
InputLine next_input_line(std::istream& in, std::string& line, std::string* whole = nullptr,
                          size_t* indent = nullptr) {
  // Only the characters the reader can use are stored (120, and one more
  // for the CR of a CRLF line end), and the whole line where it is asked
  // for.
  const LineRead read = read_bounded_line(
      in, line, whole != nullptr ? kMaxInputLineLength : kInputLineLength + 1, LineText::kInput);
  if (read == LineRead::kEnd) return InputLine::kEnd;
  if (read == LineRead::kTooLong) return InputLine::kTooLong;
  // Column 121 and on are never read: a character there refuses nothing.
  if (read == LineRead::kNotText && find_non_text_character(line) < kInputLineLength)
    return InputLine::kNotText;
  const auto blanks = [](std::string& text) {
    for (char& c : text)
      if (c == '\t') c = ' ';
    text.erase(0, std::min(text.find_first_not_of(' '), text.size()));
  };
  if (whole != nullptr) {
    *whole = line;
    if (!whole->empty() && whole->back() == '\r') whole->pop_back();
    blanks(*whole);
  }
  // The CR of a CRLF line end; of a line longer than 120 characters it is
  // cut off below anyway.
  if (line.size() <= kInputLineLength + 1 && !line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > kInputLineLength) line.resize(kInputLineLength);
  const size_t length = line.size();
  blanks(line);
  if (indent != nullptr) *indent = length - line.size();
  if (line.empty() || line[0] == '#') return InputLine::kSkipped;
  return InputLine::kText;
}

}  // namespace

void read_noncomment_line(std::istream& in, int& iline, std::string& line, Console& console,
                          const std::function<std::string()>& end_note, std::string_view file_name,
                          std::string* whole, size_t* indent) {
  // The file of a line refused for what it holds, as dorekp's and
  // dorek5to7's refusals name theirs.
  const std::string file_note =
      file_name.empty() ? std::string()
                        : "\nNOTE:  The input file is \"" + std::string(file_name) + "\".";
  for (;;) {
    ++iline;
    switch (next_input_line(in, line, whole, indent)) {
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
      case InputLine::kNotText:
        refuse_non_text_line(
            console,
            fortran_format("('FATAL input read error in DOREK input file, line',1x,i0/"
                           "t8,'The line holds',1x,a,'.')",
                           iline, name_non_text_character(line)) +
                file_note,
            line, iline);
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
      case InputLine::kNotText:
        return {iline, "holds " + name_non_text_character(line)};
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

std::string curly_quote_note(const std::string& line, int line_number, std::string_view what) {
  // The curly quotes of Windows editors, as UTF-8 and as the bytes of
  // Windows-1252: none is a quote to the reader.
  static const struct {
    std::string_view utf8;
    const char* code;
    std::string_view windows_1252;
    const char* byte;
  } kQuotes[] = {{"\u2018", "2018", "\x91", "91"},
                 {"\u2019", "2019", "\x92", "92"},
                 {"\u201C", "201C", "\x93", "93"},
                 {"\u201D", "201D", "\x94", "94"}};
  for (const auto& q : kQuotes) {
    std::string quote;
    if (line.starts_with(q.utf8))
      quote = fortran_format("('the curly quote',1x,a,1x,'(U+',a,')')", q.utf8, q.code);
    else if (line.starts_with(q.windows_1252))
      quote = fortran_format("('the byte',1x,a,', the curly quote',1x,a,1x,'of Windows-1252')",
                             q.byte, q.utf8);
    if (!quote.empty())
      return fortran_format(
          "('NOTE:  Line',1x,i0,1x,'starts the',1x,a,1x,'with',1x,a,', which is no quote to the "
          "reader: write the title in straight quotes (\"...\" or ''...'').')",
          line_number, what, quote);
  }
  return {};
}

std::string title_cut_note(const std::string& whole_line, int line_number, std::string_view what,
                           size_t width) {
  std::string whole;
  read_free_format(whole_line, {text_item(whole, kMaxInputLineLength)});
  const std::string_view title = trim_right(whole);
  if (title.size() <= width) return {};
  // The width counts bytes; the outputs drop a character that it cuts.
  return fortran_format(
      "('NOTE:  The',1x,a,1x,'on line',1x,i0,1x,'has',1x,i0,1x,'characters; it was cut to its "
      "first',1x,i0,'.')",
      what, line_number, utf8_character_count(title),
      utf8_character_count(utf8_prefix(title, width)));
}

void readinp_seven(std::istream& in, FitState& fit, RunFileNames& files, Console& console) {
  InputReader r{in, fit, files, console, {}, {}, 0, {}, {}, 0, 0};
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
