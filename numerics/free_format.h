// Free-format (list-directed) reading of one input line, or of the next
// lines of a file, into a list of text, integer and real items: the way
// every value of a .d7inp file after the version line, of a projection
// control file and of a .bio trajectory file is read.
//
// - Values are separated by blanks or by a comma with optional blanks
//   around it. A comma with nothing before it is a null value: its item
//   keeps the value it had.
// - A text value in apostrophes or quotation marks may hold blanks, commas
//   and slashes; a doubled delimiter inside stands for one. An unquoted
//   text ends at a blank, a comma, a slash or the end of the line. The
//   value is cut to the item's width (leftmost characters kept) and stored
//   without trailing blanks.
// - An integer item takes an optionally signed whole number that fits a
//   4-byte integer with its sign reversed (-2147483647 to 2147483647), so
//   its magnitude is always an integer too. A real item takes a finite
//   number in fixed or exponent form (1e-8, 3.0E-8, 1.5d0, 100, and
//   1.23456789-100 with the exponent's sign alone, as es15.8 writes a
//   three-digit exponent); a double item is rounded once to double, a
//   float item once to float. Anything else, an infinite or NaN value
//   included, is a read error.
// - A slash ends the list: the items not yet read keep their values and
//   the read succeeds. When the line ends before the list is complete the
//   read ends with the end condition; the items not read keep their values.
// - Values after the last item are ignored.
#ifndef DOREK_NUMERICS_FREE_FORMAT_H_
#define DOREK_NUMERICS_FREE_FORMAT_H_

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <istream>
#include <span>
#include <string>
#include <string_view>

#include "base/input_line.h"

namespace dorek {

enum class ReadOutcome { kSuccess, kError, kEnd };

// One item of a read list: where the value goes.
struct FreeItem {
  enum class Kind { kText, kInteger, kReal, kFloat };
  Kind kind;
  void* target;
  size_t width;  // text items only
};

inline FreeItem text_item(std::string& target, size_t width) {
  return {FreeItem::Kind::kText, &target, width};
}
inline FreeItem int_item(int& target) { return {FreeItem::Kind::kInteger, &target, 0}; }
inline FreeItem real_item(double& target) { return {FreeItem::Kind::kReal, &target, 0}; }
inline FreeItem float_item(float& target) { return {FreeItem::Kind::kFloat, &target, 0}; }

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::kSuccess;
  // Items that received a value: a null value, a slash, the end of the
  // line or an error leave the remaining ones without.
  int values = 0;
  // Index of the first item that the read did not reach: the item at
  // which the line ended, an error or a slash stopped it; the number of
  // items after a complete read. Null values count as reached.
  int next_item = 0;
  // Where in the record the read stopped (read_free_format only): after
  // the last value read and the blanks and comma that follow it; at the
  // value an error stopped at, at a slash, or at the end of the record.
  // What a line holds beyond the values read starts there.
  size_t end = 0;
};

// Reads the items in order from the start of record.
ReadResult read_free_format(std::string_view record, std::span<const FreeItem> items);
inline ReadResult read_free_format(std::string_view record, std::initializer_list<FreeItem> items) {
  return read_free_format(record, std::span<const FreeItem>(items.begin(), items.size()));
}

// The lines of a text stream for reads that go on over several lines,
// counted from 1; a trailing CR is dropped, a form feed is read as a blank
// and a byte-order mark that starts the stream is passed over
// (read_bounded_line with LineText::kInput). A line longer than
// kMaxInputLineLength characters is handed, by its number, to too_long,
// and one that holds a control character or a byte-order mark
// (base/input_line.h), by its number and as read, to not_text (which names
// it with name_non_text_character and refuse_non_text_line); each ends the
// reading with the reader's own message (it must throw). Without a handler
// such a line ends the lines as the end of the stream does.
class LineSource {
 public:
  using NonTextHandler = std::function<void(int line_number, std::string_view line)>;
  explicit LineSource(std::istream& in, std::function<void(int line_number)> too_long = {},
                      NonTextHandler not_text = {})
      : in_(in), too_long_(std::move(too_long)), not_text_(std::move(not_text)) {}
  // The next line; false at the end of the stream (or a read failure).
  bool next(std::string& line);
  // Number of the last line returned; 0 before the first.
  int line_number() const { return line_number_; }
  // Back to the first line.
  void rewind();

 private:
  std::istream& in_;
  std::function<void(int line_number)> too_long_;
  NonTextHandler not_text_;
  int line_number_ = 0;
};

// Reads the items from the next lines of lines, as a list-directed read
// of a file does: the read starts on a new line, blank lines are passed
// over, and a line that ends before the list is complete makes the read
// go on with the next line; what follows the last item (or a slash) on
// its line is ignored. kEnd when the stream ends first; values and
// next_item count over all the lines read. When item_lines is given (as
// many elements as items), it receives for every item that the read
// reached the number of the line it stands on, so that a check of a value
// after the read names its own line, not the last one read.
ReadResult read_free_format_lines(LineSource& lines, std::span<const FreeItem> items,
                                  std::span<int> item_lines = {});
inline ReadResult read_free_format_lines(LineSource& lines, std::initializer_list<FreeItem> items,
                                         std::span<int> item_lines = {}) {
  return read_free_format_lines(lines, std::span<const FreeItem>(items.begin(), items.size()),
                                item_lines);
}
// The same, and unless the stream ended first (kEnd), last_line receives
// the text of the line the read ended on, as read: a message about a value
// can then say what else its line held.
ReadResult read_free_format_lines(LineSource& lines, std::span<const FreeItem> items,
                                  std::span<int> item_lines, std::string& last_line);
inline ReadResult read_free_format_lines(LineSource& lines, std::initializer_list<FreeItem> items,
                                         std::span<int> item_lines, std::string& last_line) {
  return read_free_format_lines(lines, std::span<const FreeItem>(items.begin(), items.size()),
                                item_lines, last_line);
}

// A real number as a free-format console line shows it: the shortest text
// that reads back as the same double ("0.25", "1e-08", "9360214").
std::string free_format_real(double value);

}  // namespace dorek

#endif  // DOREK_NUMERICS_FREE_FORMAT_H_
