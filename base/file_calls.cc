#include "base/file_calls.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace dorek {

ssize_t FileCalls::write(const std::string&, int fd, const char* data, size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(const std::string&, int fd) { return ::fsync(fd); }
int FileCalls::close(const std::string&, int fd) { return ::close(fd); }
int FileCalls::rename(const std::string&, const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
int FileCalls::exchange(const std::string&, const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
}

FileCalls& system_file_calls() {
  static FileCalls calls;  // no state: the system's calls
  return calls;
}

}  // namespace dorek
