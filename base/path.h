// Path resolution and splitting. "/" and "\" both separate directories.
#ifndef DOREK_BASE_PATH_H_
#define DOREK_BASE_PATH_H_

#include <cstddef>
#include <string>

namespace dorek {

// The longest name that resolve_path takes (trailing blanks aside).
inline constexpr size_t kMaxPathName = 512;

enum class ResolveStatus {
  kResolved = 0,     // the file exists; fullname is absolute directory "/" name
  kNoSuchFile = 1,   // fullname is the name without trailing blanks
  kBlankName = 2,    // fullname is blank
  kNameTooLong = 3,  // longer than 512 characters; fullname is the name
  kBadDirectory = 4  // the directory part could not be resolved; fullname blank
};

// Turns the name of an existing file into absolute directory, "/", file
// name, with "/" separators. The working directory is never changed: the
// directory part is resolved the way changing into it and reading the
// working directory back would (symbolic links and ".." resolved).
ResolveStatus resolve_path(const std::string& filename, std::string& fullname);

struct PathParts {
  std::string dir;   // text before the last separator (blank if none)
  std::string base;  // the path without its extension, directory included
  std::string ext;   // the extension without the "."
  std::string name;  // the file name with its extension
};

// Splits fullname. A blank fullname leaves dir and name of parts as they
// were and blanks base and ext. Results carry no trailing blanks.
void split_path(const std::string& fullname, PathParts& parts);

}  // namespace dorek

#endif  // DOREK_BASE_PATH_H_
