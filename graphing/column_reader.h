// Reading a fixed-column report line by line, the way the graphing
// program's readers go through the fitting and projection reports: anchor
// lines found by their first 12 characters, fields taken from fixed columns
// (counted from 1, blank past the end of a line) and read as numbers with
// blanks ignored.
#ifndef DOREK_GRAPHING_COLUMN_READER_H_
#define DOREK_GRAPHING_COLUMN_READER_H_

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "numerics/fortran_format.h"

namespace dorek {

// The lines of one report, read from a stream.
class ReportLines {
 public:
  // Characters kept of each line: every field the readers take lies within
  // the first 120 columns, and a damaged file with no line ends must not
  // grow one line without bound.
  static constexpr size_t kLineKeep = 256;

  explicit ReportLines(std::istream& in) : in_(in) {}

  // Reads the next line (without its line end and a CR before it; cut to
  // kLineKeep characters) into line(). False at the end of the file, at a
  // line longer than kMaxInputLineLength (base/input_line.h), and at one
  // whose characters kept hold a control character (the form feeds of the
  // page heads are none) or a byte-order mark: no report has one, and
  // nothing after it is read.
  bool next();
  const std::string& line() const { return line_; }
  // Back to the first line; false when the stream cannot be positioned.
  bool rewind();
  // After next() refused a line for a control character or a byte-order
  // mark: the line and what it holds ("line 3 holds a control character
  // (code 0) in column 7", followed by "; the file looks like UTF-16: save
  // it as UTF-8" for such a line); empty otherwise.
  const std::string& refusal() const { return refusal_; }
  // Passes over n lines; false when the file ends first.
  bool skip(int n);
  // Reads on until a line whose first 12 characters are anchor (a text of
  // 12 characters); false when the file ends first.
  bool find_anchor(std::string_view anchor);
  // The number of the last line read (from 1; 0 before the first).
  int line_number() const { return line_number_; }
  // After next() returned false: true when the file had ended (not a line
  // refused for its length or a control character).
  bool ended() const { return ended_; }

 private:
  std::istream& in_;
  std::string line_;
  int line_number_ = 0;  // of the last line read
  bool ended_ = false;
  std::string refusal_;
};

// Where a reader stands in a report, for the message of a report cut
// short: the part it reads ("in the population trajectory table", "before
// the results for data series 2 of 3 (...)") and, in a table, the row it
// expects of how many. The part stays empty until the file has shown
// itself a report of the program (its counts read), so that a file that
// is no report at all gets no such message.
struct ReportPlace {
  std::string part;
  int row = 0, rows = 0;  // 0: no row counted
  void at(std::string text) {
    part = std::move(text);
    row = rows = 0;
  }
};

// After a read that ended at the end of the file within a part: "The
// report ends after line 57, in the table of data series 2 (row 5 of 6
// expected)."; empty when the read stopped for another reason or before
// the file showed itself a report.
std::string report_end_text(const ReportLines& lines, const ReportPlace& place);

// True when the first 12 characters of line, blank-padded, are anchor.
bool begins_with_anchor(std::string_view line, std::string_view anchor);

// Columns first to last of line, blank-padded where the line is shorter.
std::string columns(std::string_view line, int first, int last);

// True when the text holds a "*": the reports' mark of a missing value.
inline bool marks_missing(std::string_view text) {
  return text.find('*') != std::string_view::npos;
}

// Reads text as one number with a format of one data item, as "(g13.5)"
// reads it: blanks ignored, a blank text 0, a number without a decimal
// point taking its last D digits as decimals. Empty when the text is not a
// number; the value may be infinite or NaN (a number too large for a 4-byte
// real, or "Infinity", "NaN" written out).
std::optional<float> read_real(const FortranFormat& format, std::string_view text);
// The same for an integer item ("(i8)"); empty when the text is not an
// integer of 4 bytes.
std::optional<int> read_integer(const FortranFormat& format, std::string_view text);

}  // namespace dorek

#endif  // DOREK_GRAPHING_COLUMN_READER_H_
