#include "shared_output/dorek7_input.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/same_file.h"
#include "base/text.h"
#include "numerics/free_format.h"

namespace dorek {

bool names_dorek7_input(std::string_view name) {
  std::string lower(trim_right(name));
  lowcase(lower);
  return lower.ends_with(kDorek7InputExtension);
}

std::optional<std::string> linked_dorek7_input(const std::string& name) {
  if (names_dorek7_input(name)) return std::nullopt;
  const std::string target = link_target(std::string(trim_right(name)));
  if (!names_dorek7_input(target)) return std::nullopt;
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, error);
  return error ? target : resolved.generic_string();
}

namespace {

// Whether the first value of line, read in free format and upper-cased,
// is tag (judged by as many characters as tag holds).
bool is_version_line(std::string_view line, std::string_view tag) {
  std::string value;
  if (read_free_format(line, {text_item(value, tag.size())}).outcome != ReadOutcome::kSuccess)
    return false;
  upcase(value);
  return value == tag;
}

// The first line of in that is neither blank nor a comment, when it is
// the version line of tag; line_length: the characters of a line read.
std::optional<Dorek7VersionLine> find_version_line(std::istream& in, std::string_view tag,
                                                   size_t line_length) {
  LineSource lines(in);
  for (std::string line; lines.next(line);) {
    replace_chars(line, '\t', ' ');
    const std::string_view text = trim(line);
    if (text.empty() || text[0] == '#') continue;
    if (!is_version_line(text.substr(0, line_length), tag)) return std::nullopt;
    return Dorek7VersionLine{lines.line_number(),
                             std::string(trim_right(text.substr(0, line_length)))};
  }
  return std::nullopt;
}

std::optional<Dorek7VersionLine> version_line_of(const std::string& path, std::string_view tag,
                                                 size_t line_length) {
  // A pipe or device is never opened: the open or the read could wait.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) return std::nullopt;
  return find_version_line(in, tag, line_length);
}

}  // namespace

bool is_dorek7_version_line(std::string_view line) { return is_version_line(line, kDorek7Version); }

std::optional<Dorek7VersionLine> find_dorek7_version_line(std::istream& in) {
  return find_version_line(in, kDorek7Version, kDorek7LineLength);
}

std::optional<Dorek7VersionLine> dorek7_version_line_of(const std::string& path) {
  return version_line_of(path, kDorek7Version, kDorek7LineLength);
}

// dorekp reads its first value from the whole line.
std::optional<Dorek7VersionLine> find_dorekp_version_line(std::istream& in) {
  return find_version_line(in, kDorekpControlVersion, std::string_view::npos);
}

std::optional<Dorek7VersionLine> dorekp_version_line_of(const std::string& path) {
  return version_line_of(path, kDorekpControlVersion, std::string_view::npos);
}

}  // namespace dorek
