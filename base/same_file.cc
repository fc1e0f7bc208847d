/*
 * Decides whether names lead to one file. First it compares device and inode, and when a name is
 * missing it compares resolved paths instead. The bears_name overloads compare a file seen
 * earlier, or held open, with what a name leads to now.
 */
#include "base/same_file.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace dorek {

namespace fs = std::filesystem;

std::string link_target(const std::string& name) {
  fs::path p(name);
  std::error_code ec;
  // symlink_status does not follow the link. The 40-hop limit ends a loop of links, and a read
  // error stops at the last link reached.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    // A relative target is taken from the link's folder: sub/up.sum pointing to ../run.fit gives
    // sub/../run.fit.
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p.string();
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat at {};
  struct stat bt {};
  if (::stat(a.c_str(), &at) == 0 && ::stat(b.c_str(), &bt) == 0) return same_file(at, bt);
  std::error_code ec_a, ec_b;
  const fs::path resolved_a = fs::weakly_canonical(fs::absolute(link_target(a)), ec_a);
  // weakly_canonical resolves the existing leading part and keeps the rest, so sub/../new.sum and
  // new.sum compare equal though neither exists.
  const fs::path resolved_b = fs::weakly_canonical(fs::absolute(link_target(b)), ec_b);
  return !ec_a && !ec_b && resolved_a == resolved_b;
}

std::string folder_of(const std::string& path) {
  const fs::path p(path);
  return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

bool bears_name(const struct stat& seen, const std::string& path, Links links) {
  struct stat named {};
  const int looked =
      links == Links::kFollowed ? ::stat(path.c_str(), &named) : ::lstat(path.c_str(), &named);
  return looked == 0 && same_file(seen, named);
}

bool bears_name(int fd, const std::string& path, Links links, struct stat& held) {
  return ::fstat(fd, &held) == 0 && bears_name(held, path, links);
}

bool bears_name(int fd, const std::string& path, Links links) {
  struct stat held {};
  return bears_name(fd, path, links, held);
}

}  // namespace dorek
