#include "base/lock_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/locked_open.h"

namespace dorek {

namespace {

// The whole file, whatever its length now or later.
struct flock whole_file(short type) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;
  range.l_pid = 0;  // as open file description locks require
  return range;
}

}  // namespace

LockMark::LockMark(const std::string& lock_name) {
  // Written by its holder, so open for writing: a write lock needs it.
  const int fd = ::open(lock_name.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  struct flock range = whole_file(F_WRLCK);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

LockMark::~LockMark() {
  if (fd_ >= 0) ::close(fd_);  // the mark goes with the open file description
}

LockMark& LockMark::operator=(LockMark&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

MarkLook look_at_mark(const std::string& lock_name, FileCalls& calls) {
  MarkLook look;
  const int fd = open_to_look(lock_name, O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) look = {MarkLook::Found::kUnseen, errno};
    return look;
  }
  struct flock range = whole_file(F_WRLCK);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    look = {MarkLook::Found::kUnseen, errno};
  } else if (!S_ISREG(st.st_mode)) {
    look.found = MarkLook::Found::kNoMark;
  } else if (calls.look_at_lock(lock_name, fd, range) != 0) {
    look = {MarkLook::Found::kUnseen, errno};
  } else {
    look.found = range.l_type != F_UNLCK ? MarkLook::Found::kMarked : MarkLook::Found::kNoMark;
  }
  ::close(fd);
  return look;
}

bool marked_held(const std::string& lock_name) {
  return look_at_mark(lock_name).found == MarkLook::Found::kMarked;
}

}  // namespace dorek
