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

// What a holder that set its mark writes into its lock file: a lock file
// that holds something was marked by its holder.
constexpr char kMarkedSign[] = "marked by the run that holds this lock\n";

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
  // After the mark, never before: a sign without a mark would tell a look
  // that the holder is gone. A write that fails leaves the file empty, and
  // a look then cannot tell, which is true.
  [[maybe_unused]] const ssize_t written = ::write(fd, kMarkedSign, sizeof kMarkedSign - 1);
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
  } else if (range.l_type != F_UNLCK) {
    look.found = MarkLook::Found::kMarked;
  } else {
    // No mark now: gone with its holder when the holder wrote that it had
    // set one, else perhaps never set.
    look.found = st.st_size > 0 ? MarkLook::Found::kNoMark : MarkLook::Found::kUnmarked;
  }
  ::close(fd);
  return look;
}

bool marked_held(const std::string& lock_name) {
  return look_at_mark(lock_name).found == MarkLook::Found::kMarked;
}

}  // namespace dorek
