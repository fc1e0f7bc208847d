#include "base/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dorek {

int input_open_error(const std::string& name) {
  // O_NONBLOCK: a named pipe at the name must not hold the call up.
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

bool is_missing_file_error(int error) { return error == ENOENT || error == ENOTDIR; }

std::string input_open_failure(std::string_view name, int error) {
  return std::string(name) + " cannot be opened for reading: " + std::strerror(error);
}

std::string input_open_note(std::string_view name, int error) {
  return "NOTE:  The file \"" + std::string(name) +
         "\" cannot be opened for reading: " + std::strerror(error) + ".";
}

}  // namespace dorek
