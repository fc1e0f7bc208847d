#include "numerics/free_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

#include "base/text.h"

namespace dorek {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return is_blank(c) || c == ',' || c == '/'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whole number with optional sign; the magnitude must fit a 4-byte
// integer, so -2147483648 is refused as well.
bool parse_integer(std::string_view s, int& out) {
  size_t p = 0;
  bool negative = false;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  if (p == s.size()) return false;
  int64_t v = 0;
  for (; p < s.size(); ++p) {
    if (!is_digit(s[p])) return false;
    v = 10 * v + (s[p] - '0');
    if (v > std::numeric_limits<int>::max()) return false;
  }
  out = static_cast<int>(negative ? -v : v);
  return true;
}

// [sign] digits [. [digits]] | [sign] . digits, then an optional exponent:
// a letter e, E, d, D, q or Q with an optionally signed whole number, or
// the sign and whole number alone ("1.23456789-100").
//
// The number is put into the normal form "[-]mantissa[e[sign]digits]" for
// from_chars; parse_real and parse_float differ only in the type it reads.
bool normal_real_text(std::string_view s, std::string& text) {
  size_t p = 0;
  if (p < s.size() && (s[p] == '+' || s[p] == '-')) {
    if (s[p] == '-') text.push_back('-');
    ++p;
  }
  size_t mantissa_digits = 0;
  while (p < s.size() && is_digit(s[p])) text.push_back(s[p++]), ++mantissa_digits;
  if (p < s.size() && s[p] == '.') {
    text.push_back(s[p++]);
    while (p < s.size() && is_digit(s[p])) text.push_back(s[p++]), ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (p < s.size()) {
    char e = s[p];
    if (e == 'e' || e == 'E' || e == 'd' || e == 'D' || e == 'q' || e == 'Q') {
      ++p;
    } else if (e != '+' && e != '-') {
      return false;
    }
    text.push_back('e');
    if (p < s.size() && (s[p] == '+' || s[p] == '-')) text.push_back(s[p++]);
    size_t exponent_digits = 0;
    while (p < s.size() && is_digit(s[p])) text.push_back(s[p++]), ++exponent_digits;
    if (exponent_digits == 0 || p != s.size()) return false;
  }
  return true;
}

// A finite number of type T, rounded once from the decimal text (a float
// directly, not through a double).
template <class T>
bool parse_number(std::string_view s, T& out) {
  std::string text;
  if (!normal_real_text(s, text)) return false;
  T v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
  out = v;
  return true;
}

void assign_text(const FreeItem& item, std::string value) {
  // A text longer than its item keeps its leftmost characters, whole.
  if (value.size() > item.width) value.resize(utf8_prefix(value, item.width).size());
  size_t last = value.find_last_not_of(' ');
  value.resize(last == std::string::npos ? 0 : last + 1);
  *static_cast<std::string*>(item.target) = std::move(value);
}

}  // namespace

std::string free_format_real(double value) {
  char buffer[32];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string("?");
}

ReadResult read_free_format(std::string_view record, std::span<const FreeItem> items) {
  ReadResult result;
  const size_t n = record.size();
  size_t p = 0;
  for (const FreeItem& item : items) {
    result.next_item = static_cast<int>(&item - items.data());
    while (p < n && is_blank(record[p])) ++p;
    result.end = p;
    if (p == n) {
      result.outcome = ReadOutcome::kEnd;
      return result;
    }
    if (record[p] == '/') return result;
    if (record[p] == ',') {  // null value: the item keeps its value
      ++p;
      continue;
    }
    if (record[p] == '\'' || record[p] == '"') {
      if (item.kind != FreeItem::Kind::kText) {
        result.outcome = ReadOutcome::kError;
        return result;
      }
      const char quote = record[p++];
      std::string value;
      for (;;) {
        if (p == n) break;  // a quote never closed takes the rest of the line
        if (record[p] == quote) {
          if (p + 1 < n && record[p + 1] == quote) {
            value.push_back(quote);
            p += 2;
            continue;
          }
          ++p;
          if (p < n && !ends_value(record[p])) {
            result.outcome = ReadOutcome::kError;
            return result;
          }
          break;
        }
        value.push_back(record[p++]);
      }
      assign_text(item, std::move(value));
    } else {
      size_t start = p;
      while (p < n && !ends_value(record[p])) ++p;
      std::string_view token = record.substr(start, p - start);
      bool ok = true;
      switch (item.kind) {
        case FreeItem::Kind::kText:
          assign_text(item, std::string(token));
          break;
        case FreeItem::Kind::kInteger:
          ok = parse_integer(token, *static_cast<int*>(item.target));
          break;
        case FreeItem::Kind::kReal:
          ok = parse_number(token, *static_cast<double*>(item.target));
          break;
        case FreeItem::Kind::kFloat:
          ok = parse_number(token, *static_cast<float*>(item.target));
          break;
      }
      if (!ok) {
        result.outcome = ReadOutcome::kError;
        return result;
      }
    }
    ++result.values;
    // The separator after the value: blanks and at most one comma.
    while (p < n && is_blank(record[p])) ++p;
    if (p < n && record[p] == ',') ++p;
    result.end = p;
  }
  result.next_item = static_cast<int>(items.size());
  return result;
}

bool LineSource::next(std::string& line) {
  const LineRead read = read_bounded_line(in_, line, kMaxInputLineLength, LineText::kInput);
  if (read == LineRead::kTooLong) {
    if (too_long_) too_long_(line_number_ + 1);
    line.clear();
    return false;
  }
  if (read == LineRead::kEnd) return false;
  if (read == LineRead::kNotText) {
    if (not_text_) not_text_(line_number_ + 1, line);
    line.clear();
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  ++line_number_;
  return true;
}

void LineSource::rewind() {
  in_.clear();
  in_.seekg(0);
  line_number_ = 0;
}

ReadResult read_free_format_lines(LineSource& lines, std::span<const FreeItem> items,
                                  std::span<int> item_lines) {
  std::string line;
  return read_free_format_lines(lines, items, item_lines, line);
}

ReadResult read_free_format_lines(LineSource& lines, std::span<const FreeItem> items,
                                  std::span<int> item_lines, std::string& line) {
  ReadResult total;
  line.clear();
  while (total.next_item < static_cast<int>(items.size())) {
    if (!lines.next(line)) {
      total.outcome = ReadOutcome::kEnd;
      return total;
    }
    ReadResult r = read_free_format(line, items.subspan(total.next_item));
    if (!item_lines.empty()) {
      // The items reached on this line, and the one an error stopped at.
      const int last =
          std::min<int>(total.next_item + r.next_item + (r.outcome == ReadOutcome::kError ? 1 : 0),
                        static_cast<int>(items.size()));
      for (int k = total.next_item; k < last; ++k) item_lines[k] = lines.line_number();
    }
    total.values += r.values;
    total.next_item += r.next_item;
    if (r.outcome == ReadOutcome::kError) {
      total.outcome = ReadOutcome::kError;
      return total;
    }
    // A slash ends the list on this line: the items after it keep their values.
    if (r.outcome == ReadOutcome::kSuccess) break;
  }
  total.outcome = ReadOutcome::kSuccess;
  return total;
}

}  // namespace dorek
