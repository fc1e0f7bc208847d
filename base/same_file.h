// Which file a name leads to, the folder it lies in, and whether two names
// (or a name and a file held open) lead to one file.
#ifndef DOREK_BASE_SAME_FILE_H_
#define DOREK_BASE_SAME_FILE_H_

#include <sys/stat.h>

#include <string>

namespace dorek {

// The file that writing name replaces: name itself, or the end of the
// chain of symbolic links at name.
std::string link_target(const std::string& name);

// Whether the names a and b lead to one file: the same device and inode
// when both are there (so also through symbolic links, or as two hard
// links of one file); else the same absolute path once the links at them
// are followed (link_target) and the folders above resolved, which a file
// made at either name would have.
bool same_file(const std::string& a, const std::string& b);

// Whether two looks (stat, fstat) saw one file: the same device and inode.
inline bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The folder that holds the file at path: its parent, or "." for a name
// without one.
std::string folder_of(const std::string& path);

// How a name is looked at: through the links at it (stat), or the name
// itself (lstat).
enum class Links { kFollowed, kNotFollowed };

// Whether the name path still leads to the file that an earlier look saw:
// another process may have removed it, or put another file under the name,
// meanwhile.
bool bears_name(const struct stat& seen, const std::string& path, Links links);

// The same for the file held open as fd, which held then shows (fstat):
// false too when either look fails.
bool bears_name(int fd, const std::string& path, Links links, struct stat& held);
bool bears_name(int fd, const std::string& path, Links links);

}  // namespace dorek

#endif  // DOREK_BASE_SAME_FILE_H_
