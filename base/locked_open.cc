#include "base/locked_open.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/same_file.h"

namespace dorek {

namespace {

LockedOpen failed(int error_number, LockedOpen::Outcome outcome = LockedOpen::Outcome::kFailed) {
  LockedOpen result;
  result.outcome = outcome;
  result.error_number = error_number;
  return result;
}

// A file opened as the name's alone that has other names too: the name is
// one of them, a hard link.
bool has_other_names(const struct stat& file, Links links) {
  return links == Links::kNotFollowed && file.st_nlink > 1;
}

}  // namespace

LockedOpen open_locked(const std::string& path, int access, bool wait, Links links) {
  const int flags = access | O_CLOEXEC | O_NONBLOCK;
  const int own_name = links == Links::kNotFollowed ? O_NOFOLLOW : 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    bool created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = ::open(path.c_str(), flags | own_name);
      struct stat own {};
      if (fd < 0 && errno == ENOENT && ::lstat(path.c_str(), &own) != 0)
        continue;  // its holder removed it between the two
      if (fd < 0 && errno == ELOOP && own_name != 0 && ::lstat(path.c_str(), &own) == 0 &&
          S_ISLNK(own.st_mode))
        return failed(ELOOP, LockedOpen::Outcome::kLinked);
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
      return failed(EINVAL, LockedOpen::Outcome::kNotRegular);
    }
    // Not even locked, so that another's file is left as it is.
    if (has_other_names(mine, links)) {
      ::close(fd);
      return failed(EMLINK, LockedOpen::Outcome::kLinked);
    }
    if (lock_exclusive(fd, wait) != 0) {
      const int error = errno;
      ::close(fd);
      if (error != EWOULDBLOCK) return failed(error);
      return failed(error, LockedOpen::Outcome::kBusy);
    }
    // The holder before may have removed the file as it let go: the lock
    // counts only on the file that still bears the name. Looked at again
    // under the lock: a name may have been added meanwhile.
    if (bears_name(fd, path, links, mine)) {
      if (has_other_names(mine, links)) {
        ::close(fd);
        return failed(EMLINK, LockedOpen::Outcome::kLinked);
      }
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
