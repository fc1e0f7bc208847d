#include "base/output_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace dorek {

OutputLock::Outcome OutputLock::acquire(const std::string& lock_name, int& error_number) {
  release();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Never blocks on a pipe at the name; only a regular file is a lock.
    const int fd = ::open(lock_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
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

}  // namespace dorek
