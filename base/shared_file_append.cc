#include "base/shared_file_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/locked_open.h"
#include "base/output_failure.h"
#include "base/platform.h"
#include "base/same_file.h"

namespace dorek {

SharedFileAppend::SharedFileAppend(std::string name, Console& console, FileCalls& calls)
    : name_(std::move(name)), path_(link_target(name_)), console_(console), calls_(calls) {}

void SharedFileAppend::lock() {
  if (lock_fd_ >= 0) return;
  // Appends to nothing but a regular file.
  const LockedOpen opened = open_locked(path_, O_WRONLY | O_APPEND, true);
  switch (opened.outcome) {
    case LockedOpen::Outcome::kLocked:
      break;
    case LockedOpen::Outcome::kNotRegular:
      failed_ = true;
      undo();
      not_regular_failure(console_, name_, special_file_kind(name_));
    case LockedOpen::Outcome::kBusy:
    case LockedOpen::Outcome::kFailed:
      fail(opened.error_number);
  }
  fd_ = opened.fd;
  created_ = opened.created;
  size_before_ = opened.size;
  lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ < 0) fail(errno);
}

void SharedFileAppend::append(std::string_view header, std::string_view text) {
  lock();
  std::string data;
  if (size_before_ == 0) data = header;
  data += text;
  // One write of everything: another writer that does not lock still
  // never splits it.
  if (const int error = write_all(calls_, name_, fd_, data.data(), data.size()); error != 0)
    fail(error);
  if (calls_.fsync(name_, fd_) != 0) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (calls_.close(name_, fd) != 0) fail(errno);
}

void SharedFileAppend::keep() noexcept {
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  done_ = true;
}

void SharedFileAppend::undo() noexcept {
  if (done_) return;
  done_ = true;
  // Still under the lock: what this run appended goes again.
  if (lock_fd_ >= 0 && ::ftruncate(lock_fd_, size_before_) != 0) {
    // The line stays; the message still says the file was not written.
  }
  const int fd = lock_fd_ >= 0 ? lock_fd_ : fd_;
  struct stat mine {};
  if (created_ && fd >= 0 && bears_name(fd, path_, Links::kFollowed, mine) && mine.st_size == 0)
    ::unlink(path_.c_str());
  if (fd_ >= 0) ::close(fd_);
  if (lock_fd_ >= 0) ::close(lock_fd_);
  fd_ = lock_fd_ = -1;
}

void SharedFileAppend::fail(int error_number) {
  failed_ = true;
  undo();
  output_failure(console_, name_, error_number);
}

void append_to_shared_file(const std::string& name, std::string_view header, std::string_view text,
                           Console& console, FileCalls& calls) {
  SharedFileAppend file(name, console, calls);
  file.append(header, text);
  file.keep();
}

}  // namespace dorek
