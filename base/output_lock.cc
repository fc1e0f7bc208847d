#include "base/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/platform.h"

namespace dorek {

OutputLock::Outcome OutputLock::acquire(const std::string& lock_name, int& error_number) {
  release();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Never blocks on a pipe at the name; only a regular file is a lock.
    // A new one is made at the name itself, never through a link.
    constexpr int kFlags = O_WRONLY | O_CLOEXEC | O_NONBLOCK;
    int fd = ::open(lock_name.c_str(), kFlags | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
    if (fd < 0 && errno == EEXIST) {
      fd = ::open(lock_name.c_str(), kFlags);
      struct stat own {};
      if (fd < 0 && errno == ENOENT && ::lstat(lock_name.c_str(), &own) != 0)
        continue;  // its holder removed it between the two
    }
    if (fd < 0) {
      error_number = errno;
      return Outcome::kFailed;
    }
    if (struct stat st {}; ::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
      ::close(fd);
      error_number = EINVAL;
      return Outcome::kFailed;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
      error_number = errno;
      ::close(fd);
      return error_number == EWOULDBLOCK ? Outcome::kBusy : Outcome::kFailed;
    }
    // The holder before removes the file as it lets go: the lock counts
    // only on the file that still bears the name.
    struct stat mine {
    }, named{};
    if (::fstat(fd, &mine) == 0 && ::stat(lock_name.c_str(), &named) == 0 &&
        mine.st_dev == named.st_dev && mine.st_ino == named.st_ino) {
      fd_ = fd;
      name_ = lock_name;
      return Outcome::kHeld;
    }
    ::close(fd);
  }
  error_number = EAGAIN;
  return Outcome::kFailed;
}

void OutputLock::release() noexcept {
  if (fd_ < 0) return;
  // Removed before the lock goes, so a run that opened the file meanwhile
  // finds it gone and takes the next one.
  ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
}

std::string lock_file_kind(const std::string& lock_name) {
  std::string kind = special_file_kind(lock_name);
  struct stat own {};
  struct stat led {};
  if (kind.empty() && ::lstat(lock_name.c_str(), &own) == 0 && S_ISLNK(own.st_mode) &&
      ::stat(lock_name.c_str(), &led) != 0)
    kind = "a dangling symbolic link";
  return kind;
}

}  // namespace dorek
