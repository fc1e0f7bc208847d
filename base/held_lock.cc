#include "base/held_lock.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace dorek {

bool flock_is_held_in(std::string_view table, unsigned major, unsigned minor,
                      unsigned long long inode) {
  char file[64];
  std::snprintf(file, sizeof file, " %02x:%02x:%llu ", major, minor, inode);
  size_t start = 0;
  while (start < table.size()) {
    size_t end = table.find('\n', start);
    if (end == std::string_view::npos) end = table.size();
    const std::string_view line = table.substr(start, end - start);
    start = end + 1;
    if (line.find(": FLOCK ") != std::string_view::npos &&
        line.find(" -> ") == std::string_view::npos && line.find(file) != std::string_view::npos)
      return true;
  }
  return false;
}

std::optional<bool> flock_is_held(const std::string& name) {
  struct stat st {};
  std::ifstream in("/proc/locks");
  if (!in) return std::nullopt;
  std::ostringstream table;
  table << in.rdbuf();
  if (::stat(name.c_str(), &st) != 0) return false;
  return flock_is_held_in(table.str(), ::major(st.st_dev), ::minor(st.st_dev),
                          static_cast<unsigned long long>(st.st_ino));
}

}  // namespace dorek
