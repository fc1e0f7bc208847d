/*
 * Implements the replacement with POSIX calls. The name is first resolved through a symbolic link,
 * then a fresh temporary is created with O_EXCL beside it. The temporary is filled, given the old
 * mode, closed and renamed over the target. On failure, the first errno is reported and the
 * temporary removed.
 */
#include "numerics/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace dorek {

namespace {

std::string errno_text(int err) { return std::system_category().message(err); }

// Writes all of text to fd; false with errno set on failure.
bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    // write may accept fewer bytes than asked; the loop drops what was written and retries the
    // rest, and a call interrupted by EINTR is repeated.
    ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool write_whole_file(const std::string& name, std::string_view text, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  std::string target = name;
  if (fs::is_symlink(target, ec)) {
    // If canonical fails, as on a dangling link, target stays the link's own name and the rename
    // replaces the link itself.
    fs::path resolved = fs::canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;

  // A name of this process's own; one left over by an earlier run of the
  // same process id is passed by.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 1000 && fd < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    // Only EEXIST moves on to the next suffix; any other error, such as a missing folder, stops at
    // once with errno kept for the message.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = errno_text(errno);
    return false;
  }
  bool ok = write_all(fd, text);
  // err keeps the first failure's errno, because the later close and unlink calls can overwrite
  // errno.
  int err = ok ? 0 : errno;
  if (ok && replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    error = errno_text(err);
  }
  return ok;
}

void write_output_file(Console& console, const std::string& name, std::string_view text) {
  std::string error;
  if (!write_whole_file(name, text, error))
    fatal_stop(console, "FATAL: Cannot write output file \"" + name + "\": " + error + ".");
}

}  // namespace dorek
