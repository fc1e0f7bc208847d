#include "base/lock_mark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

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

// What a holder writes into its lock file once it has set its mark, or
// found that it could set none. Of different lengths, so that a look tells
// them apart by the file's size, even where it may only write the file.
constexpr std::string_view kMarkedSign = "marked by the run that holds this lock\n";
constexpr std::string_view kUnmarkedSign =
    "held by a run that could set no mark on this lock (the file system takes none)\n";
static_assert(kMarkedSign.size() != kUnmarkedSign.size());

}  // namespace

LockMark::LockMark(int held_fd, const std::string& lock_name, FileCalls& calls) {
  // The same open file description as the lock's, which is open for
  // writing, as a write lock needs.
  const int fd = ::fcntl(held_fd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return;
  struct flock range = whole_file(F_WRLCK);
  struct stat st {};
  const bool marked =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && calls.set_lock(lock_name, fd, range) == 0;
  // After the mark, never before: a sign of a mark without one would tell
  // a look that the holder is gone. A write that fails leaves the file
  // empty, and a look then takes the holder for gone.
  const std::string_view sign = marked ? kMarkedSign : kUnmarkedSign;
  [[maybe_unused]] const ssize_t written = ::pwrite(fd, sign.data(), sign.size(), 0);
  if (!marked) {
    ::close(fd);
    return;
  }
  fd_ = fd;
}

LockMark::~LockMark() { remove(); }

LockMark& LockMark::operator=(LockMark&& other) noexcept {
  if (this != &other) {
    remove();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void LockMark::remove() noexcept {
  if (fd_ < 0) return;
  // Taken off here: the lock's descriptor keeps the open file description,
  // which the mark would otherwise go with.
  struct flock range = whole_file(F_UNLCK);
  ::fcntl(fd_, F_OFD_SETLK, &range);
  ::close(fd_);
  fd_ = -1;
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
    // No mark now: gone with its holder, unless the holder wrote that it
    // could set none.
    look.found = st.st_size == static_cast<off_t>(kUnmarkedSign.size()) ? MarkLook::Found::kUnmarked
                                                                        : MarkLook::Found::kNoMark;
  }
  ::close(fd);
  return look;
}

bool marked_held(const std::string& lock_name) {
  return look_at_mark(lock_name).found == MarkLook::Found::kMarked;
}

}  // namespace dorek
