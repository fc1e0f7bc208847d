/*
 * Resolves the name of an existing file to an absolute path with "/" separators, and splits a path
 * into directory, base, extension and file name. resolve_path checks blankness, length and
 * existence in turn, then prefixes the working directory or canonicalises the directory part.
 */
#include "base/path.h"

#include <filesystem>

#include "base/platform.h"
#include "base/text.h"

namespace dorek {

ResolveStatus resolve_path(const std::string& filename, std::string& fullname) {
  std::string name(trim_right(filename));
  if (name.empty()) {
    fullname.clear();
    return ResolveStatus::kBlankName;
  }
  // The trimmed name is measured, but an overlong name is returned untrimmed.
  if (name.size() > kMaxPathName) {
    fullname = filename;
    return ResolveStatus::kNameTooLong;
  }
  // Backslashes become slashes before the existence check and the split.
  replace_chars(name, '\\', '/');
  if (!file_exists(name)) {
    fullname = std::string(trim_right(filename));
    return ResolveStatus::kNoSuchFile;
  }
  std::string cwd = current_directory();
  replace_chars(cwd, '\\', '/');
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    fullname = cwd + "/" + name;
    return ResolveStatus::kResolved;
  }
  std::string dir = name.substr(0, slash);
  std::string file = name.substr(slash + 1);
  // An empty directory part ("/stock.d7inp") is the root directory here.
  if (dir.empty()) {
    fullname = "/" + file;
    return ResolveStatus::kResolved;
  }
  std::error_code ec;
  // canonical resolves links and "..", and fails on a missing directory.
  std::filesystem::path absolute = std::filesystem::canonical(dir, ec);
  if (ec || !std::filesystem::is_directory(absolute, ec)) {
    fullname.clear();
    return ResolveStatus::kBadDirectory;
  }
  std::string abs_dir = absolute.string();
  replace_chars(abs_dir, '\\', '/');
  fullname = abs_dir + "/" + file;
  return ResolveStatus::kResolved;
}

void split_path(const std::string& fullname, PathParts& parts) {
  std::string_view text = trim_right(fullname);
  if (text.empty()) {
    parts.base.clear();
    parts.ext.clear();
    return;
  }
  size_t dot = text.rfind('.');
  size_t sep = text.find_last_of("/\\");
  // Positions as 1-based columns; 0 when absent.
  size_t d = dot == std::string_view::npos ? 0 : dot + 1;
  size_t s = sep == std::string_view::npos ? 0 : sep + 1;
  // No separator, or only a leading one ("/run.x", s = 1), gives a blank dir.
  parts.dir = s <= 1 ? std::string() : std::string(text.substr(0, s - 1));
  parts.name = std::string(text.substr(s));
  // A dot before the last separator is part of a directory: "dir.v/run" gives d = 4, s = 6, so
  // there is no extension.
  if (d == 0 || d < s) {
    parts.base = std::string(text);
    parts.ext.clear();
  } else {
    // "a/run.bot" gives d = 6, base "a/run", ext "bot".
    parts.base = std::string(text.substr(0, d - 1));
    parts.ext = std::string(text.substr(d));
  }
}

}  // namespace dorek
