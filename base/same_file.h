// Which file a name leads to, and whether two names lead to one file.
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

}  // namespace dorek

#endif  // DOREK_BASE_SAME_FILE_H_
