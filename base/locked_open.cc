#include "base/locked_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/same_file.h"

namespace dorek {

namespace {

LockedOpen failed(int error_number) {
  LockedOpen result;
  result.error_number = error_number;
  return result;
}

}  // namespace

LockedOpen open_locked(const std::string& path, int access, bool wait) {
  const int flags = access | O_CLOEXEC | O_NONBLOCK;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = ::open(path.c_str(), flags);
      struct stat own {};
      if (fd < 0 && errno == ENOENT && ::lstat(path.c_str(), &own) != 0)
        continue;  // its holder removed it between the two
    }
    if (fd < 0) return failed(errno);
    struct stat mine {};
    if (::fstat(fd, &mine) != 0) {
      const int error = errno;
      ::close(fd);
      return failed(error);
    }
    if (!S_ISREG(mine.st_mode)) {
      ::close(fd);
      LockedOpen result;
      result.outcome = LockedOpen::Outcome::kNotRegular;
      result.error_number = EINVAL;
      return result;
    }
    if (lock_exclusive(fd, wait) != 0) {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK) return failed(error);
      LockedOpen result;
      result.outcome = LockedOpen::Outcome::kBusy;
      result.error_number = error;
      return result;
    }
    // The holder before may have removed the file as it let go: the lock
    // counts only on the file that still bears the name.
    if (bears_name(fd, path, Links::kFollowed, mine)) {
      LockedOpen result;
      result.outcome = LockedOpen::Outcome::kLocked;
      result.fd = fd;
      result.created = created;
      result.size = mine.st_size;
      return result;
    }
    ::close(fd);
  }
  return failed(EAGAIN);
}

int lock_exclusive(int fd, bool wait) {
  int locked;
  do {
    locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

int open_to_look(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(path.c_str(), O_WRONLY | flags);
}

}  // namespace dorek
