// Test support for the report readers: the fixture reports of testdata/
// (excerpts of real dorek7 runs, made from the inputs beside them, and
// hand-made projection reports in the projection program's layout) and
// small edits of their lines.
#ifndef DOREK_TESTING_REPORT_FIXTURES_H_
#define DOREK_TESTING_REPORT_FIXTURES_H_

#include <string>
#include <string_view>
#include <vector>

#include "testing/test_files.h"

namespace dorek::testing {

inline std::string testdata_path(std::string_view name) {
  return std::string(DOREK_SOURCE_DIR) + "/graphing/testdata/" + std::string(name);
}

inline std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A fixture's lines, to be edited and joined again.
inline std::vector<std::string> fixture_lines(std::string_view name) {
  return split_lines(read_file(testdata_path(name)));
}

// Index (from 0) of the first line from `from` on that begins with prefix;
// lines.size() when there is none.
inline size_t find_line(const std::vector<std::string>& lines, std::string_view prefix,
                        size_t from = 0) {
  for (size_t i = from; i < lines.size(); ++i)
    if (std::string_view(lines[i]).substr(0, prefix.size()) == prefix) return i;
  return lines.size();
}

// Writes text over line from column `column` on (counted from 1), padding
// the line with blanks where it is shorter.
inline void put_columns(std::string& line, int column, std::string_view text) {
  const size_t at = static_cast<size_t>(column - 1);
  if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
  line.replace(at, text.size(), text);
}

}  // namespace dorek::testing

#endif  // DOREK_TESTING_REPORT_FIXTURES_H_
