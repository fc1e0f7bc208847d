#include "base/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

namespace dorek {

ssize_t FileCalls::write(const std::string&, int fd, const char* data, size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(const std::string&, int fd) { return ::fsync(fd); }
int FileCalls::close(const std::string&, int fd) { return ::close(fd); }
int FileCalls::rename(const std::string&, const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
int FileCalls::rename_new(const std::string&, const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  // Other errors, EEXIST among them, are the answer; only a call that the file system or kernel
  // cannot do falls back.
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
  struct stat there {};
  // lstat, so a link at to, even a dangling one, counts as there.
  if (::lstat(to.c_str(), &there) == 0) {
    errno = EEXIST;
    return -1;
  }
  return std::rename(from.c_str(), to.c_str());
}
int FileCalls::exchange(const std::string&, const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
}
int FileCalls::look_at_lock(const std::string&, int fd, struct flock& range) {
  return ::fcntl(fd, F_OFD_GETLK, &range);
}
int FileCalls::set_lock(const std::string&, int fd, struct flock& range) {
  return ::fcntl(fd, F_OFD_SETLK, &range);
}
int FileCalls::link(const std::string&, const std::string& from, const std::string& to) {
  return ::link(from.c_str(), to.c_str());
}

int FileCalls::copy(const std::string& name, const std::string& from, const std::string& to) {
  // O_NOFOLLOW fails on a link; O_NONBLOCK keeps the open of a FIFO from blocking until S_ISREG
  // rejects it.
  const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return -1;
  struct stat source {};
  if (::fstat(in, &source) != 0 || !S_ISREG(source.st_mode)) {
    // A folder or other non-regular file gives EINVAL, as copy's test expects; the error number is
    // kept across close.
    const int error = S_ISREG(source.st_mode) ? errno : EINVAL;
    ::close(in);
    errno = error;
    return -1;
  }
  // O_EXCL leaves an existing to untouched (EEXIST); the copy stays at mode 0600 until fchmod.
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (out < 0) {
    const int error = errno;
    ::close(in);
    errno = error;
    return -1;
  }
  std::vector<char> buffer(64 * 1024);
  bool done = true;
  for (;;) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      done = false;
      break;
    }
    if (n == 0) break;
    // The system's own writes: a stand-in that fails the output's writes
    // does not fail the copy of its earlier file.
    if (const int error =
            write_all(system_file_calls(), name, out, buffer.data(), static_cast<size_t>(n));
        error != 0) {
      errno = error;
      done = false;
      break;
    }
  }
  // The mode is set after the data, and fsync comes before success, so a copy reported done is on
  // disk.
  done = done && ::fchmod(out, source.st_mode & 07777) == 0 && ::fsync(out) == 0;
  const int error = errno;
  ::close(in);
  if (::close(out) != 0 && done) {
    done = false;
  }
  if (done) return 0;
  ::unlink(to.c_str());
  errno = error != 0 ? error : EIO;
  return -1;
}

FileCalls& system_file_calls() {
  static FileCalls calls;  // no state: the system's calls
  return calls;
}

int write_all(FileCalls& calls, const std::string& name, int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = calls.write(name, fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A 10-byte write that takes 3 leaves 7 to go; one that takes 0 gives EIO instead of looping.
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace dorek
