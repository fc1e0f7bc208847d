// Free-format (list-directed) reading of one input line into a list of
// text, integer and real items, the way every value of a .d7inp file after
// the version line is read.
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
//   number in fixed or exponent form (1e-8, 3.0E-8, 1.5d0, 100). Anything
//   else is a read error. A written-real item also takes what formatted
//   output writes besides: an exponent of three digits whose letter was
//   dropped ("1.23456789+100", "2.5-120") and "Infinity", "Inf" or "NaN"
//   in any case (infinity with a sign), so a data file of the suite reads
//   back whatever its writer wrote.
// - A slash ends the list: the items not yet read keep their values and
//   the read succeeds. When the line ends before the list is complete the
//   read ends with the end condition; the items not read keep their values.
// - Values after the last item are ignored.
#ifndef DOREK_NUMERICS_FREE_FORMAT_H_
#define DOREK_NUMERICS_FREE_FORMAT_H_

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace dorek {

enum class ReadOutcome { kSuccess, kError, kEnd };

// One item of a read list: where the value goes.
struct FreeItem {
  enum class Kind { kText, kInteger, kReal, kWrittenReal };
  Kind kind;
  void* target;
  size_t width;  // text items only
};

inline FreeItem text_item(std::string& target, size_t width) {
  return {FreeItem::Kind::kText, &target, width};
}
inline FreeItem int_item(int& target) { return {FreeItem::Kind::kInteger, &target, 0}; }
inline FreeItem real_item(double& target) { return {FreeItem::Kind::kReal, &target, 0}; }
inline FreeItem written_real_item(double& target) {
  return {FreeItem::Kind::kWrittenReal, &target, 0};
}

struct ReadResult {
  ReadOutcome outcome = ReadOutcome::kSuccess;
  // Items that received a value: a null value, a slash, the end of the
  // line or an error leave the remaining ones without.
  int values = 0;
  // Items passed: those that received a value and those given a null
  // value. A read that continues on the next line goes on from there.
  int items = 0;
};

// Reads the items in order from the start of record.
ReadResult read_free_format(std::string_view record, std::span<const FreeItem> items);
inline ReadResult read_free_format(std::string_view record, std::initializer_list<FreeItem> items) {
  return read_free_format(record, std::span<const FreeItem>(items.begin(), items.size()));
}

// A real number as a free-format console line shows it: the shortest text
// that reads back as the same double ("0.25", "1e-08", "9360214").
std::string free_format_real(double value);

}  // namespace dorek

#endif  // DOREK_NUMERICS_FREE_FORMAT_H_
