/*
 * Builds export names from a report name and a plot index, creates a uniquely named empty file in
 * a target's directory, and wraps the suite's whole-file writer with an error message.
 * make_temporary_beside leaves its file in place; the caller fills it and removes it.
 */
#include "graphing/export_files.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/output_file.h"
#include "base/text.h"
#include "graphing/draw_kit.h"

namespace dorek {

std::string export_stem(std::string_view report_name) {
  std::string name(report_name);
  replace_chars(name, '\\', '/');
  const size_t point = name.rfind('.');
  // Any name whose last point is in a folder still counts: "My.Dir/Run" gives stem "My", which is
  // then lowered to "my".
  if (point == std::string::npos || point == 0) return "";
  std::string stem = name.substr(0, point);
  const size_t slash = stem.rfind('/');
  std::string own = slash == std::string::npos ? stem : stem.substr(slash + 1);
  lowcase(own);
  return (slash == std::string::npos ? "" : stem.substr(0, slash + 1)) + own;
}

std::string export_file_name(std::string_view stem, int current_plot, ExportKind kind) {
  std::string plot;
  // Width 1 after "cpe0" gives cpe01 to cpe09; 10 is written with width 2 as cpe10. Every other
  // value, including 0, values above 10 and below -2, falls through to relbf.
  if (current_plot >= 1 && current_plot <= 9)
    plot = "cpe0" + kit::strint(current_plot, 1);
  else if (current_plot == 10)
    plot = "cpe" + kit::strint(current_plot, 2);
  else if (current_plot == -1)
    plot = "relb";
  else if (current_plot == -2)
    plot = "relf";
  else
    plot = "relbf";
  return std::string(trim_right(stem)) + "_" + plot + (kind == ExportKind::kEps ? ".eps" : ".wmf");
}

namespace {

std::string directory_of(const std::string& target) {
  const size_t slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  // Without this case, "/x.eps" would give an empty directory and an error message naming no
  // directory.
  if (slash == 0) return "/";
  return target.substr(0, slash);
}

std::string os_reason() { return std::strerror(errno); }

}  // namespace

std::string make_temporary_beside(const std::string& target, std::string_view suffix,
                                  std::string& error) {
  std::string pattern = directory_of(target) + "/vt_temp_XXXXXX" + std::string(suffix);
  // mkstemps writes the chosen characters into its argument, so it needs a writable copy that ends
  // in a NUL byte.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // The suffix length tells mkstemps where the six X's end, so ".eps" stays at the end of the
  // name.
  const int fd = ::mkstemps(buffer.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    error = "Cannot create a file in " + directory_of(target) + " (" + os_reason() + ")";
    return "";
  }
  ::close(fd);
  return std::string(buffer.data());
}

bool write_file_replacing(const std::string& path, std::string_view content, std::string& error) {
  std::string reason;
  if (write_whole_file(path, content, reason)) return true;
  error = "Cannot write " + path + " (" + reason + ")";
  return false;
}

}  // namespace dorek
