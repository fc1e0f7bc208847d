/*
 * Cuts each line of an EPS file to 80 characters without trailing blanks, then moves the last
 * bounding box with values into the place of the (atend) line and drops the page markers;
 * fix_eps_file passes the temporary file's lines through this to write_file_replacing.
 */
#include "graphing/fix_eps.h"

#include <fstream>
#include <optional>

#include "base/text.h"
#include "graphing/export_files.h"

namespace dorek {

namespace {

constexpr size_t kLineLength = 80;
constexpr std::string_view kAtEnd = "%%BoundingBox: (atend)";

}  // namespace

std::string fix_eps_lines(const std::vector<std::string>& lines) {
  std::vector<std::string> cut;
  cut.reserve(lines.size());
  for (const std::string& line : lines)
    cut.emplace_back(trim_right(fixed_length(line, kLineLength)));
  std::optional<std::string> remembered;
  for (const std::string& line : cut)
    if (line.starts_with("%%Bound") && line != kAtEnd) remembered = line;
  std::string out;
  for (const std::string& line : cut) {
    // Dropping every copy also takes the box out of the trailer, so it appears once, where (atend)
    // stood.
    if (remembered && line == *remembered) continue;
    if (line == kAtEnd) {
      out += remembered ? *remembered : line;
      out += '\n';
      continue;
    }
    if (line == "%Begin page" || line == "%End page" || line.starts_with("%%Pages:")) continue;
    out += line;
    out += '\n';
  }
  return out;
}

bool fix_eps_file(const std::string& temporary_name, const std::string& final_name,
                  std::string& error) {
  std::ifstream in(temporary_name, std::ios::binary);
  if (!in) {
    error = "Cannot read " + temporary_name;
    return false;
  }
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) {
    // Lines of a file with CRLF ends lose their carriage return here, so they still equal the
    // markers.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  // Only bad() counts as a read failure, because getline stopping at the end of the file is the
  // normal way out of the loop.
  if (in.bad()) {
    error = "Cannot read " + temporary_name;
    return false;
  }
  return write_file_replacing(final_name, fix_eps_lines(lines), error);
}

}  // namespace dorek
