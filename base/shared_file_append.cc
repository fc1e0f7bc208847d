#include "base/shared_file_append.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/locked_open.h"
#include "base/output_failure.h"
#include "base/platform.h"
#include "base/same_file.h"

namespace dorek {

namespace {

// The number of the last line of the file held open as fd (the file at
// path, size bytes long) when that line has no line end; 0 when it has
// one, when the file is empty, and when it cannot be read (the text is
// then appended as it comes). Read through a descriptor of its own, for fd
// only appends, and only from the file that fd holds; the lines are
// counted only where the last byte is no line end.
int unended_last_line(const std::string& path, int fd, off_t size) {
  if (size == 0) return 0;
  const int in = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return 0;
  struct stat held {};
  struct stat opened {};
  int lines = 0;
  char last = '\n';
  if (::fstat(fd, &held) == 0 && ::fstat(in, &opened) == 0 && same_file(held, opened) &&
      ::pread(in, &last, 1, size - 1) == 1 && last != '\n') {
    char buffer[65536];
    off_t at = 0;
    for (ssize_t n; at < size && (n = ::pread(in, buffer, sizeof buffer, at)) > 0; at += n) {
      const ssize_t used = std::min<off_t>(n, size - at);
      for (ssize_t i = 0; i < used; ++i) lines += buffer[i] == '\n';
    }
    if (at < size) last = '\n';  // not read whole
  }
  ::close(in);
  return last == '\n' ? 0 : lines + 1;
}

}  // namespace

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
    case LockedOpen::Outcome::kLinked:  // only where links are not followed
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
  // A last line without its line end (cut short by a full disk, or edited
  // by hand) is ended first: the text joined onto it would spoil both.
  const int unended = unended_last_line(path_, fd_, size_before_);
  if (unended > 0) data.push_back('\n');
  data.append(text);
  // One write of everything: another writer that does not lock still
  // never splits it.
  if (const int error = write_all(calls_, name_, fd_, data.data(), data.size()); error != 0)
    fail(error);
  if (calls_.fsync(name_, fd_) != 0) fail(errno);
  const int fd = fd_;
  fd_ = -1;
  if (calls_.close(name_, fd) != 0) fail(errno);
  if (unended > 0)
    console_.write_line("NOTE:  Line " + std::to_string(unended) + " of \"" + name_ +
                        "\" had no line end (it was cut short, or edited by hand): the run's "
                        "line starts on a line of its own after it. Check that line: it may be "
                        "incomplete.");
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
