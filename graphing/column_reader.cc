/*
 * Walks a fixed-column report one line at a time and pulls fields out of it. In ReportLines,
 * next() is the only reader; skip and find_anchor are loops over it, so all three share the kept
 * line, its number, the end flag and the refusal text. rewind resets the count and the end flag
 * and then seeks back to the start. The free functions cut blank-padded column slices out of a
 * line and read them through a FortranFormat, turning a read error into an empty optional.
 */
#include "graphing/column_reader.h"

#include <algorithm>
#include <string>

#include "base/input_line.h"

namespace dorek {

bool ReportLines::next() {
  const LineRead read = read_bounded_line(in_, line_, kLineKeep);
  // ended_ is set again on every call, so after a refused line it is false and report_end_text
  // gives nothing.
  ended_ = read == LineRead::kEnd;
  if (read == LineRead::kNotText) {
    refusal_ =
        "line " + std::to_string(line_number_ + 1) + " holds " + name_non_text_character(line_);
    if (const std::string hint = non_text_hint(line_); !hint.empty()) refusal_ += "; " + hint;
  }
  if (read != LineRead::kLine) return false;
  ++line_number_;
  if (!line_.empty() && line_.back() == '\r') line_.pop_back();
  return true;
}

bool ReportLines::rewind() {
  // clear() drops the end and fail bits left by a finished read, because seekg fails while failbit
  // is set.
  in_.clear();
  line_number_ = 0;
  ended_ = false;
  return static_cast<bool>(in_.seekg(0));
}

bool ReportLines::skip(int n) {
  for (int k = 0; k < n; ++k)
    if (!next()) return false;
  return true;
}

bool ReportLines::find_anchor(std::string_view anchor) {
  while (next())
    if (begins_with_anchor(line_, anchor)) return true;
  return false;
}

std::string report_end_text(const ReportLines& lines, const ReportPlace& place) {
  // There is nothing to say unless the read stopped at the end of the file and a part has been
  // named.
  if (!lines.ended() || place.part.empty()) return {};
  std::string text =
      "The report ends after line " + std::to_string(lines.line_number()) + ", " + place.part;
  if (place.rows > 0)
    text +=
        " (row " + std::to_string(place.row) + " of " + std::to_string(place.rows) + " expected)";
  return text + ".";
}

bool begins_with_anchor(std::string_view line, std::string_view anchor) {
  return columns(line, 1, 12) == anchor;
}

std::string columns(std::string_view line, int first, int last) {
  // Starts from last - first + 1 blanks and overlays what the line holds: columns("abcdef", 5, 8)
  // copies "ef" from index 4 and keeps two blanks.
  std::string text(static_cast<size_t>(last - first + 1), ' ');
  const size_t from = static_cast<size_t>(first - 1);
  if (from < line.size()) {
    const size_t n = std::min(text.size(), line.size() - from);
    text.replace(0, n, line.substr(from, n));
  }
  return text;
}

std::optional<float> read_real(const FortranFormat& format, std::string_view text) {
  try {
    FortranFormat::ReadResult r = format.read(text, 1);
    // A format that yields more than one field, or a field that is not a real, counts as no
    // number.
    if (r.fields.size() != 1 || r.fields[0].kind != FortranField::Kind::kReal) return std::nullopt;
    return r.fields[0].single;
  } catch (const FortranReadError&) {
    return std::nullopt;
  }
}

std::optional<int> read_integer(const FortranFormat& format, std::string_view text) {
  try {
    int value = 0;
    fortran_read(format, text, value);
    return value;
  } catch (const FortranReadError&) {
    return std::nullopt;
  }
}

}  // namespace dorek
