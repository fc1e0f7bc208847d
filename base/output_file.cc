#include "base/output_file.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/leftover_notes.h"
#include "base/platform.h"

namespace dorek {

namespace {

namespace fs = std::filesystem;

// Large enough that a report goes to the system in a few writes.
constexpr size_t kBufferSize = 64 * 1024;

// What a temporary's name adds to its target's.
constexpr std::string_view kTemporaryMark = ".incomplete";
constexpr size_t kUniqueLength = 6;

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

int lock_without_waiting(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  return locked;
}

// What a look at a temporary found.
enum class Leftover {
  kGone,      // removed, or not there
  kHeld,      // its writer runs and holds its lock: left as it is
  kUnseen,    // a file that cannot be opened or locked to see (another
              // user's): left as it is, for it may be a running writer's
  kNotAFile,  // a link or something else that no writer makes: left as it is
};

struct TemporaryLook {
  Leftover found = Leftover::kGone;
  // kUnseen: the step that failed ("opened", "locked") and its error.
  const char* step = nullptr;
  int error_number = 0;
};

// Looks at the temporary at path and, with remove, removes it when no
// writer holds its lock: a program that was killed left it. The lock is
// held while the file is removed, and only the file that was locked is
// removed, not one made under the name since.
TemporaryLook look_at_temporary(const std::string& path, bool remove) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  int fd = ::open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_WRONLY | kFlags);
  TemporaryLook look;
  if (fd < 0) {
    const int error = errno;
    struct stat own {};
    if (error == ENOENT) return look;
    look.found = ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) ? Leftover::kUnseen
                                                                          : Leftover::kNotAFile;
    look.step = "opened";
    look.error_number = error;
    return look;
  }
  if (lock_without_waiting(fd) == 0) {
    struct stat locked {};
    struct stat named {};
    if (remove && ::fstat(fd, &locked) == 0 && ::lstat(path.c_str(), &named) == 0 &&
        same_file(locked, named))
      ::unlink(path.c_str());
    look.found = Leftover::kGone;
  } else if (errno == EWOULDBLOCK) {
    look.found = Leftover::kHeld;
  } else {
    look.found = Leftover::kUnseen;
    look.step = "locked";
    look.error_number = errno;
  }
  ::close(fd);
  return look;
}

std::string unique_temporary_name(const std::string& target) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string unique(kUniqueLength, ' ');
  for (char& c : unique) c = kChars[pick(device)];
  return target + std::string(kTemporaryMark) + "-" + unique;
}

// A new temporary of target, locked: "target.incomplete-XXXXXX" of this
// call's own, or target + fixed_suffix in place of one that a killed run
// left there. -1 with errno set when the folder does not take one (EBUSY:
// a running writer holds the fixed name); unseen then tells of a file at
// the fixed name that cannot be opened or locked to see, left as it is.
int create_temporary(const std::string& target, std::string_view fixed_suffix,
                     std::string& temporary, TemporaryLook& unseen) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fixed_suffix.empty()) {
      temporary = unique_temporary_name(target);
    } else {
      temporary = target + std::string(fixed_suffix);
      const TemporaryLook look = look_at_temporary(temporary, true);
      switch (look.found) {
        case Leftover::kGone:
          break;
        case Leftover::kHeld:
          errno = EBUSY;
          return -1;
        case Leftover::kUnseen:
          unseen = look;
          errno = look.error_number;
          return -1;
        case Leftover::kNotAFile:
          // A link: no writer makes one, it is no temporary of a running
          // writer of this file.
          ::unlink(temporary.c_str());
          break;
      }
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the creation and the lock a clean-up may have taken the
    // file for a leftover: it goes, and another is made.
    struct stat mine {};
    struct stat named {};
    if (lock_without_waiting(fd) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) continue;
      ::unlink(temporary.c_str());
      errno = error;
      return -1;
    }
    if (::fstat(fd, &mine) == 0 && ::lstat(temporary.c_str(), &named) == 0 &&
        same_file(mine, named))
      return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

// The reason of a fixed temporary that may be a running writer's.
std::string unseen_temporary_reason(const std::string& temporary, const TemporaryLook& look) {
  return "Its temporary file \"" + temporary + "\" may be a running program's (it cannot be " +
         look.step + ": " + std::system_category().message(look.error_number) + ")";
}

// Whether the process may replace files of other users in a sticky
// folder (CAP_FOWNER, which root has unless it was dropped).
bool may_replace_files_of_others() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

constexpr std::string_view kNotOwnReason =
    "Operation not permitted: it belongs to another user, in a folder where only a file's owner "
    "may replace it";

// 0 when a rename could replace the file at target (the end of a name's
// links), or nothing is there; else the error number of the failure, with
// reason set where the system's text alone would not say why. The rename
// itself needs no write permission on the file: one that the process may
// not write is left as it would be if it were opened for writing. In a
// sticky folder only the file's owner, the folder's or a privileged
// process may replace it.
int replace_refusal(const std::string& target, std::string& reason) {
  struct stat file {};
  if (::lstat(target.c_str(), &file) != 0) return 0;
  if (::access(target.c_str(), W_OK) != 0) return errno;
  const fs::path path(target);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return 0;
  const uid_t me = ::geteuid();
  if (file.st_uid == me || folder.st_uid == me || may_replace_files_of_others()) return 0;
  reason = kNotOwnReason;
  return EPERM;
}

bool is_unique_part(std::string_view text) {
  if (text.size() != kUniqueLength) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

std::string link_target(const std::string& name) {
  fs::path p(name);
  std::error_code ec;
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(p, ec)); ++hops) {
    const fs::path next = fs::read_symlink(p, ec);
    if (ec) break;
    p = next.is_absolute() ? next : p.parent_path() / next;
  }
  return p.string();
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat at {};
  struct stat bt {};
  if (::stat(a.c_str(), &at) == 0 && ::stat(b.c_str(), &bt) == 0) return same_file(at, bt);
  std::error_code ec_a, ec_b;
  const fs::path resolved_a = fs::weakly_canonical(fs::absolute(link_target(a)), ec_a);
  const fs::path resolved_b = fs::weakly_canonical(fs::absolute(link_target(b)), ec_b);
  return !ec_a && !ec_b && resolved_a == resolved_b;
}

ssize_t FileCalls::write(const std::string&, int fd, const char* data, size_t size) {
  return ::write(fd, data, size);
}
int FileCalls::fsync(const std::string&, int fd) { return ::fsync(fd); }
int FileCalls::close(const std::string&, int fd) { return ::close(fd); }
int FileCalls::rename(const std::string&, const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str());
}
int FileCalls::exchange(const std::string&, const std::string& from, const std::string& to) {
  return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_EXCHANGE);
}

FileCalls& system_file_calls() {
  static FileCalls calls;  // no state: the system's calls
  return calls;
}

std::string OutputFailure::reason() const {
  return reason_.empty() ? std::system_category().message(error_number_) : reason_;
}

namespace {

std::string failure_message(const std::string& name, const std::string& reason) {
  return "FATAL: Cannot write output file \"" + name + "\": " + reason + ".";
}

}  // namespace

std::string output_failure_message(const std::string& name, int error_number) {
  return failure_message(name, std::system_category().message(error_number));
}

void output_failure(Console& console, const std::string& name, int error_number) {
  console.write_line(output_failure_message(name, error_number));
  throw OutputFailure(error_number);
}

namespace {

// The same with the program's own reason.
[[noreturn]] void output_failure(Console& console, const std::string& name, int error_number,
                                 const std::string& reason) {
  console.write_line(failure_message(name, reason));
  throw OutputFailure(error_number, reason);
}

// The stop on a fixed temporary that cannot be opened or locked to see,
// with the notes on what to do if a killed run left it.
[[noreturn]] void unseen_temporary_failure(Console& console, const std::string& name,
                                           const std::string& temporary,
                                           const TemporaryLook& look) {
  const std::string reason = unseen_temporary_reason(temporary, look);
  console.write_line(failure_message(name, reason));
  write_leftover_notes(console, temporary);
  throw OutputFailure(look.error_number, reason);
}

}  // namespace

std::string not_regular_reason(const std::string& kind) {
  return "It is " + kind + ", not a regular file";
}

namespace {

[[noreturn]] void not_regular_failure(Console& console, const std::string& name,
                                      const std::string& kind) {
  // A directory's is the system's own reason, as a rename would give it.
  if (kind.ends_with("a directory")) output_failure(console, name, EISDIR);
  output_failure(console, name, EINVAL, not_regular_reason(kind));
}

}  // namespace

namespace output_detail {

FileBuffer::FileBuffer() : storage_(kBufferSize) { setp(nullptr, nullptr); }

void FileBuffer::attach(int fd, FileCalls& calls, const std::string& name, OutputFile& owner) {
  fd_ = fd;
  error_ = 0;
  calls_ = &calls;
  name_ = &name;
  owner_ = &owner;
  setp(storage_.data(), storage_.data() + storage_.size());
}

bool FileBuffer::drain() {
  const char* p = pbase();
  size_t left = static_cast<size_t>(pptr() - pbase());
  while (left > 0) {
    const ssize_t n = calls_->write(*name_, fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing but reports no error would repeat forever.
      error_ = n < 0 ? errno : EIO;
      return false;
    }
    // A short write goes on with the rest; a disk that is full then says so.
    p += n;
    left -= static_cast<size_t>(n);
  }
  setp(storage_.data(), storage_.data() + storage_.size());
  return true;
}

FileBuffer::int_type FileBuffer::overflow(int_type c) {
  if (fd_ < 0) return traits_type::eof();
  if (!drain()) owner_->fail(error_, true);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FileBuffer::sync() {
  if (fd_ < 0) return -1;
  if (!drain()) owner_->fail(error_, true);
  return 0;
}

}  // namespace output_detail

OutputFile::OutputFile(FileCalls& calls) : std::ostream(&buffer), calls_(calls) {
  setstate(badbit);  // writes nothing until opened
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::open(const std::string& name, Console& console, std::string_view fixed_suffix) {
  discard();
  console_ = &console;
  name_ = name;
  target_ = link_target(name);
  temporary_.clear();
  if (const std::string kind = special_file_kind(name_); !kind.empty()) refuse(kind);
  std::string reason;
  if (const int error = replace_refusal(target_, reason); error != 0) fail(error, reason);
  TemporaryLook unseen;
  const int fd = create_temporary(target_, fixed_suffix, temporary_, unseen);
  if (fd < 0) {
    const int error = errno;
    const std::string unseen_name = temporary_;
    temporary_.clear();
    if (unseen.found == Leftover::kUnseen) {
      close_and_remove();
      stop_writing();
      unseen_temporary_failure(console, name_, unseen_name, unseen);
    }
    fail(error, reason);
  }
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  state_ = State::kOpen;
  buffer.attach(fd, calls_, name_, *this);
  lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ < 0) fail(errno);
  clear();
  exceptions(badbit);  // a failing write throws its OutputFailure through the stream
}

void OutputFile::finish() {
  if (state_ != State::kOpen) return;
  if (!buffer.drain()) fail(buffer.error());
  if (bad()) fail(EIO);
  const int fd = buffer.fd();
  if (calls_.fsync(name_, fd) != 0) fail(errno);
  buffer.detach();
  if (calls_.close(name_, fd) != 0) fail(errno);
  state_ = State::kFinished;
  stop_writing();
}

void OutputFile::commit() {
  if (state_ == State::kOpen) finish();
  if (state_ != State::kFinished) return;
  // Something put in its place meanwhile is not replaced either.
  if (const std::string kind = special_file_kind(target_); !kind.empty()) refuse(kind);
  if (calls_.rename(name_, temporary_, target_) != 0) fail(errno);
  state_ = State::kCommitted;
  release_lock();
}

void OutputFile::commit_keeping_earlier() {
  if (state_ == State::kOpen) finish();
  if (state_ != State::kFinished) return;
  if (const std::string kind = special_file_kind(target_); !kind.empty()) refuse(kind);
  struct stat mine {};
  if (::fstat(lock_fd_, &mine) != 0) fail(errno);
  earlier_.clear();
  struct stat earlier {};
  none_earlier_ = ::lstat(target_.c_str(), &earlier) != 0;
  if (!none_earlier_) {
    // Swapped in one step, the earlier file then lies under the
    // temporary's name.
    if (calls_.exchange(name_, temporary_, target_) == 0) {
      earlier_ = temporary_;
    } else if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
      fail(errno);
    } else {
      // A file system that cannot swap: a second name for the earlier
      // file, made before the rename (none can be made: it cannot be put
      // back).
      for (int attempt = 0; attempt < 100 && earlier_.empty(); ++attempt) {
        std::string second = unique_temporary_name(target_);
        if (::link(target_.c_str(), second.c_str()) == 0) {
          earlier_ = std::move(second);
        } else if (errno != EEXIST) {
          break;
        }
      }
    }
  }
  if (earlier_ != temporary_ && calls_.rename(name_, temporary_, target_) != 0) {
    const int error = errno;
    if (!earlier_.empty()) ::unlink(earlier_.c_str());
    earlier_.clear();
    fail(error);
  }
  state_ = State::kCommitted;
  committed_device_ = mine.st_dev;
  committed_inode_ = mine.st_ino;
  release_lock();
}

void OutputFile::put_back_earlier() noexcept {
  if (state_ != State::kCommitted) return;
  // Only the file that this commit put there is replaced or removed.
  struct stat there {};
  const bool still_mine = ::lstat(target_.c_str(), &there) == 0 &&
                          there.st_dev == committed_device_ && there.st_ino == committed_inode_;
  // An earlier file that cannot be put back stays under its temporary's
  // name rather than be lost.
  if (still_mine && !earlier_.empty()) {
    ::rename(earlier_.c_str(), target_.c_str());
  } else if (still_mine && none_earlier_) {
    ::unlink(target_.c_str());
  }
  earlier_.clear();
  none_earlier_ = false;
  state_ = State::kClosed;
}

void OutputFile::keep_new() noexcept {
  if (!earlier_.empty()) ::unlink(earlier_.c_str());
  earlier_.clear();
  none_earlier_ = false;
}

void OutputFile::discard() noexcept {
  close_and_remove();
  stop_writing();
}

void OutputFile::close_and_remove() noexcept {
  if (buffer.fd() >= 0) {
    ::close(buffer.fd());
    buffer.detach();
  }
  // Removed while its lock is still held, so no clean-up takes a file
  // that bears the name afterwards for it.
  if ((state_ == State::kOpen || state_ == State::kFinished) && !temporary_.empty())
    ::unlink(temporary_.c_str());
  release_lock();
  if (state_ != State::kCommitted) state_ = State::kClosed;
}

void OutputFile::release_lock() noexcept {
  if (lock_fd_ < 0) return;
  ::close(lock_fd_);
  lock_fd_ = -1;
}

void OutputFile::stop_writing() {
  exceptions(goodbit);
  setstate(badbit);
}

void OutputFile::fail(int error_number, bool in_stream) {
  close_and_remove();
  // Inside a write the stream must still pass the exception on; it marks
  // itself bad on the way.
  if (!in_stream) stop_writing();
  output_failure(*console_, name_, error_number);
}

void OutputFile::fail(int error_number, const std::string& reason) {
  if (reason.empty()) fail(error_number);
  close_and_remove();
  stop_writing();
  output_failure(*console_, name_, error_number, reason);
}

void OutputFile::refuse(const std::string& kind) {
  close_and_remove();
  stop_writing();
  not_regular_failure(*console_, name_, kind);
}

StopSignalsHeld::StopSignalsHeld() {
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaddset(&stops, signal_number);
  pthread_sigmask(SIG_BLOCK, &stops, &before_);
}

StopSignalsHeld::~StopSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

namespace output_detail {

class Commits {
 public:
  // With the stop signals held: checks that each finished output can
  // replace its file, then commits each, keeping the files replaced; a
  // failure puts back those already replaced and passes on.
  static void put_in_place(std::span<OutputFile* const> outputs) {
    for (OutputFile* out : outputs) {
      if (out->state_ != OutputFile::State::kFinished) continue;
      std::string reason;
      if (const int error = replace_refusal(out->target_, reason); error != 0)
        out->fail(error, reason);
    }
    size_t done = 0;
    try {
      for (; done < outputs.size(); ++done) outputs[done]->commit_keeping_earlier();
    } catch (...) {
      while (done > 0) outputs[--done]->put_back_earlier();
      throw;
    }
  }

  // The commits stay: the earlier files go.
  static void keep(std::span<OutputFile* const> outputs) noexcept {
    for (OutputFile* out : outputs) out->keep_new();
  }
};

}  // namespace output_detail

void commit_together(std::span<OutputFile* const> outputs) {
  for (OutputFile* out : outputs) out->finish();
  const StopSignalsHeld held;
  output_detail::Commits::put_in_place(outputs);
  output_detail::Commits::keep(outputs);
}

void commit_together(std::span<OutputFile* const> outputs, SharedFileAppend& record,
                     std::string_view header, std::string_view text) {
  for (OutputFile* out : outputs) out->finish();
  // Waiting for the lock is still open to a stop; from the append to the
  // last rename the run is not cut in two.
  record.lock();
  const StopSignalsHeld held;
  try {
    record.append(header, text);
    output_detail::Commits::put_in_place(outputs);
  } catch (...) {
    record.undo();
    throw;
  }
  record.keep();
  output_detail::Commits::keep(outputs);
}

SharedFileAppend::SharedFileAppend(std::string name, Console& console, FileCalls& calls)
    : name_(std::move(name)), path_(link_target(name_)), console_(console), calls_(calls) {}

void SharedFileAppend::lock() {
  if (lock_fd_ >= 0) return;
  // Never blocks on a pipe, and appends to nothing but a regular file.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK;
  for (int attempt = 0; attempt < 100; ++attempt) {
    created_ = true;
    fd_ = ::open(path_.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    if (fd_ < 0 && errno == EEXIST) {
      created_ = false;
      fd_ = ::open(path_.c_str(), kFlags);
      if (fd_ < 0 && errno == ENOENT) continue;  // removed between the two
    }
    if (fd_ < 0) {
      created_ = false;
      fail(errno);
    }
    struct stat mine {};
    struct stat named {};
    if (::fstat(fd_, &mine) == 0 && !S_ISREG(mine.st_mode)) {
      failed_ = true;
      undo();
      not_regular_failure(console_, name_, special_file_kind(name_));
    }
    while (::flock(fd_, LOCK_EX) != 0)
      if (errno != EINTR) fail(errno);
    // A run whose line failed removes the file it created as it lets go:
    // the lock counts only on the file that still bears the name.
    if (::fstat(fd_, &mine) != 0) fail(errno);
    if (::stat(path_.c_str(), &named) != 0 || !same_file(mine, named)) {
      ::close(fd_);
      fd_ = -1;
      continue;
    }
    lock_fd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lock_fd_ < 0) fail(errno);
    size_before_ = mine.st_size;
    return;
  }
  created_ = false;
  fail(EAGAIN);
}

void SharedFileAppend::append(std::string_view header, std::string_view text) {
  lock();
  std::string data;
  if (size_before_ == 0) data = header;
  data += text;
  // One write of everything: another writer that does not lock still
  // never splits it.
  const char* p = data.data();
  size_t left = data.size();
  while (left > 0) {
    const ssize_t n = calls_.write(name_, fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail(n < 0 ? errno : EIO);
    p += n;
    left -= static_cast<size_t>(n);
  }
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
  struct stat named {};
  if (created_ && fd >= 0 && ::fstat(fd, &mine) == 0 && mine.st_size == 0 &&
      ::stat(path_.c_str(), &named) == 0 && same_file(mine, named))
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

void check_not_own_file(const std::string& name, std::span<const OwnFile> own, Console& console) {
  for (const OwnFile& file : own) {
    if (!same_file(name, file.name)) continue;
    const std::string reason =
        "It is the same file as the run's " + std::string(file.role) + " \"" + file.name + "\"";
    console.write_line(failure_message(name, reason));
    console.write_line(
        "NOTE:  The run writes nothing; give a summary file that is not one of its own files.");
    throw OutputFailure(EINVAL, reason);
  }
}

void check_can_append(const std::string& name, Console& console) {
  if (const std::string kind = special_file_kind(name); !kind.empty())
    not_regular_failure(console, name, kind);
  const std::string path = link_target(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != ENOENT) output_failure(console, name, errno);
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) output_failure(console, name, errno);
}

void check_can_replace(const std::vector<std::string>& names, Console& console) {
  for (const std::string& name : names) {
    std::string reason;
    if (const int error = replace_refusal(link_target(name), reason); error != 0) {
      if (reason.empty()) output_failure(console, name, error);
      output_failure(console, name, error, reason);
    }
  }
}

void check_fixed_temporary(const std::string& name, std::string_view fixed_suffix,
                           Console& console) {
  const std::string temporary = link_target(name) + std::string(fixed_suffix);
  const TemporaryLook look = look_at_temporary(temporary, false);
  if (look.found == Leftover::kHeld) output_failure(console, name, EBUSY);
  if (look.found == Leftover::kUnseen) unseen_temporary_failure(console, name, temporary, look);
}

bool write_whole_file(const std::string& name, std::string_view text, std::string& error) {
  StringConsole quiet;
  try {
    OutputFile file;
    file.open(name, quiet);
    file << text;
    file.commit();
  } catch (const OutputFailure& failure) {
    error = failure.reason();
    return false;
  }
  return true;
}

void write_output_file(Console& console, const std::string& name, std::string_view text) {
  OutputFile file;
  file.open(name, console);
  file << text;
  file.commit();
}

void remove_leftover_temporaries(const std::vector<std::string>& names) {
  std::vector<std::string> places;
  for (const std::string& name : names) {
    places.push_back(name);  // made there before the name became a link
    if (std::string target = link_target(name); target != name) places.push_back(target);
  }
  for (const std::string& place : places) {
    const fs::path p(place);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string own = p.filename().string() + std::string(kTemporaryMark);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      const bool leftover =
          entry == own || (entry.size() == own.size() + 1 + kUniqueLength &&
                           entry.compare(0, own.size(), own) == 0 && entry[own.size()] == '-' &&
                           is_unique_part(entry.substr(own.size() + 1)));
      std::error_code ignored;
      if (leftover && fs::is_regular_file(it->symlink_status(ignored)))
        look_at_temporary(it->path().string(), true);
    }
  }
}

}  // namespace dorek
