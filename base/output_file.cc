/*
 * Implements the whole-or-nothing output file: FileBuffer gathers stream text in a 64 KiB vector
 * and drains it through FileCalls, calling back into its OutputFile to stop the run when a write
 * fails. OutputFile moves through kClosed, kOpen, kFinished and kCommitted: open() must come
 * before any writing, finish() flushes, syncs and closes, and commit() or commit_swapping()
 * renames the temporary over the target. keep_earlier() and take_back() serve a commit of several
 * outputs. Every failure goes through close_and_remove() before the fatal stop.
 */
#include "base/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_rights.h"
#include "base/output_temporary.h"
#include "base/platform.h"

namespace dorek {

namespace {

// Large enough that a report goes to the system in a few writes.
constexpr size_t kBufferSize = 64 * 1024;

}  // namespace

namespace output_detail {

// With no put area every write would go to overflow(), which returns eof until attach(), so
// nothing reaches a descriptor before open().
FileBuffer::FileBuffer() : storage_(kBufferSize) { setp(nullptr, nullptr); }

void FileBuffer::attach(int fd, FileCalls& calls, const std::string& name, OutputFile& owner) {
  fd_ = fd;
  error_ = 0;
  calls_ = &calls;
  name_ = &name;
  owner_ = &owner;
  // The put area is the whole vector, so up to 65536 bytes collect before overflow() drains them.
  setp(storage_.data(), storage_.data() + storage_.size());
}

bool FileBuffer::drain() {
  // Writes the bytes from pbase() to pptr(); on failure the put area stays as it is and error_
  // holds the error number.
  error_ = write_all(*calls_, *name_, fd_, pbase(), static_cast<size_t>(pptr() - pbase()));
  if (error_ != 0) return false;
  setp(storage_.data(), storage_.data() + storage_.size());
  return true;
}

FileBuffer::int_type FileBuffer::overflow(int_type c) {
  if (fd_ < 0) return traits_type::eof();
  // fail_in_stream() throws, so the code below runs only after a successful drain has reset the
  // put area, which leaves room for c.
  if (!drain()) owner_->fail_in_stream(error_);
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int FileBuffer::sync() {
  if (fd_ < 0) return -1;
  // A flush of the stream lands here; a failed drain stops the run just as a failed overflow does.
  if (!drain()) owner_->fail_in_stream(error_);
  return 0;
}

}  // namespace output_detail

OutputFile::OutputFile(FileCalls& calls) : std::ostream(&buffer), calls_(calls) {
  setstate(badbit);  // writes nothing until opened
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::open(const std::string& name, Console& console, std::string_view fixed_suffix) {
  // Any earlier temporary of this object is closed and removed first, so one OutputFile can be
  // opened again.
  discard();
  console_ = &console;
  name_ = name;
  target_ = link_target(name);
  temporary_.clear();
  // refuse() throws, so a directory or other special file at the name never gets a temporary
  // beside it.
  if (const std::string kind = special_file_kind(name_); !kind.empty()) refuse(kind);
  check_replaceable();
  output_detail::TemporaryLook unseen;
  const int fd = output_detail::create_temporary(target_, fixed_suffix, temporary_, unseen);
  if (fd < 0) {
    const int error = errno;
    const std::string unseen_name = temporary_;
    // Cleared before close_and_remove() so that a name this run did not create, such as a leftover
    // it could not see into, is never unlinked.
    temporary_.clear();
    // An unseen leftover under the fixed name gets its own stop from unseen_temporary_failure();
    // any other failure stops with the saved errno.
    if (unseen.found == output_detail::Leftover::kUnseen) {
      close_and_remove();
      stop_writing();
      output_detail::unseen_temporary_failure(console, name_, unseen_name, unseen);
    }
    fail(error);
  }
  struct stat old {};
  // Only a regular earlier file lends its permission bits (0640 stays 0640); otherwise the
  // temporary keeps the mode it was created with.
  if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::fchmod(fd, old.st_mode & 07777);
  state_ = State::kOpen;
  buffer.attach(fd, calls_, name_, *this);
  // The duplicate stays open after finish() closes the buffer's descriptor, so the temporary stays
  // held until the rename or the removal.
  lock_fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (lock_fd_ < 0) fail(errno);
  // clear() must come before exceptions(badbit), since setting the mask while badbit is still set
  // would throw at once.
  clear();
  exceptions(badbit);  // a failing write throws its OutputFailure through the stream
}

void OutputFile::finish() {
  if (state_ != State::kOpen) return;
  // Bytes still in the buffer are written here; a report smaller than the buffer reaches the
  // system only now.
  if (!buffer.drain()) fail(buffer.error());
  if (bad()) fail(EIO);
  const int fd = buffer.fd();
  if (calls_.fsync(name_, fd) != 0) fail(errno);
  // Detached before the close, so that a failing close does not let close_and_remove() close the
  // same descriptor a second time.
  buffer.detach();
  if (calls_.close(name_, fd) != 0) fail(errno);
  state_ = State::kFinished;
  stop_writing();
}

void OutputFile::commit() {
  if (state_ == State::kOpen) finish();
  if (state_ != State::kFinished) return;
  put_in_place(false);
}

void OutputFile::commit_swapping(std::string& kept) {
  // Only a file kept by kSwap is finished here, its data already under temporary_, the reserved
  // name.
  if (state_ != State::kFinished) return;
  put_in_place(true);
  // The earlier file now bears the temporary's checked name, which the
  // next run's clean-up would turn into its kept name if this run ended
  // here; the rename does that now.
  kept = temporary_;
  struct stat earlier {};
  // Without a look at the earlier file no checked name can be drawn, and kept stays the
  // temporary's name.
  if (::lstat(temporary_.c_str(), &earlier) != 0) return;
  for (int attempt = 0; attempt < output_detail::kCheckedAttempts; ++attempt) {
    const std::string name =
        output_detail::checked_name(target_, output_detail::kKeptMark, earlier, attempt);
    if (calls_.rename_new(name_, temporary_, name) == 0) {
      kept = name;
      return;
    }
    // Only a taken name is retried; any other error leaves the earlier file under the temporary's
    // name.
    if (errno != EEXIST) return;
  }
}

void OutputFile::put_in_place(bool swap) {
  // Something put in its place meanwhile is not replaced either.
  check_regular_target();
  // Taken through the lock descriptor before the rename: the inode it records is the one placed at
  // the target, which take_back() compares.
  if (::fstat(lock_fd_, &placed_) != 0) fail(errno);
  const int moved = swap ? calls_.exchange(name_, temporary_, target_)
                         : calls_.rename(name_, temporary_, target_);
  if (moved != 0) fail(errno);
  state_ = State::kCommitted;
  release_lock();
}

void OutputFile::check_replaceable() {
  std::string reason;
  if (const int error = replace_refusal(target_, reason); error != 0) fail(error, reason);
}

void OutputFile::check_regular_target() {
  if (const std::string kind = special_file_kind(target_); !kind.empty()) refuse(kind);
}

int OutputFile::keep_earlier(Keeping how, std::string& kept) {
  using output_detail::checked_name;
  using output_detail::kCheckedAttempts;
  using output_detail::kKeptMark;
  using output_detail::kTemporaryMark;
  kept.clear();
  struct stat earlier {};
  // With no earlier file the result is -1 with the errno of lstat, such as ENOENT.
  if (::lstat(target_.c_str(), &earlier) != 0) return -1;
  switch (how) {
    case Keeping::kSwap:
      // An empty file reserves the name for the swap; swapped with the
      // finished file, it finds whether the file system swaps, and the
      // finished file waits under that name from now on.
      for (int attempt = 0; attempt < kCheckedAttempts; ++attempt) {
        const std::string reserved = checked_name(target_, kTemporaryMark, earlier, attempt);
        // O_EXCL makes a name already there count as taken, and the next attempt draws another.
        const int fd = ::open(reserved.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        ::close(fd);
        // After the exchange the reserved name holds the finished file and temporary_ holds the
        // empty one.
        if (calls_.exchange(name_, temporary_, reserved) != 0) {
          const int error = errno;
          ::unlink(reserved.c_str());
          // errno is restored because the unlink above may overwrite it.
          errno = error;
          return -1;
        }
        ::unlink(temporary_.c_str());  // the empty file
        temporary_ = reserved;
        return 0;
      }
      // Every attempt found its name taken, so the result falls through to EEXIST.
      break;
    case Keeping::kSecondName:
      for (int attempt = 0; attempt < kCheckedAttempts; ++attempt) {
        kept = checked_name(target_, kKeptMark, earlier, attempt);
        if (calls_.link(name_, target_, kept) == 0) return 0;
        // Any error but a taken name ends the loop; kept is cleared so that no name is given for a
        // link that was not made.
        if (errno != EEXIST) break;
      }
      kept.clear();
      return -1;
    case Keeping::kCopy: {
      // Made under a temporary's name, which takes the kept name only once
      // the copy is whole.
      std::string copy;
      int copied = -1;
      for (int attempt = 0; attempt < kCheckedAttempts && copied != 0; ++attempt) {
        copy = output_detail::unique_name(target_, kTemporaryMark);
        copied = calls_.copy(name_, target_, copy);
        if (copied != 0 && errno != EEXIST) return -1;
      }
      // Every attempt found its copy name taken.
      if (copied != 0) break;
      struct stat whole {};
      if (::lstat(copy.c_str(), &whole) == 0) {
        for (int attempt = 0; attempt < kCheckedAttempts; ++attempt) {
          kept = checked_name(target_, kKeptMark, whole, attempt);
          // rename_new never replaces, so a name that exists is left alone and the next check is
          // tried.
          if (calls_.rename_new(name_, copy, kept) == 0) return 0;
          if (errno != EEXIST) break;
        }
      }
      // The copy under its temporary name is removed, and the errno of the failing step is kept
      // for the caller.
      const int error = errno;
      ::unlink(copy.c_str());
      kept.clear();
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

int OutputFile::take_back(const std::string& earlier) noexcept {
  // Compared without following links, so only the very file that the commit placed counts.
  const bool still_placed = bears_name(placed_, target_, Links::kNotFollowed);
  // The output counts as closed from here on, whatever the outcome.
  state_ = State::kClosed;
  if (!still_placed) return EEXIST;
  if (earlier.empty()) {
    ::unlink(target_.c_str());
    return 0;
  }
  return calls_.rename(name_, earlier, target_) == 0 ? 0 : errno;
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
  // A committed file stays committed, so is_committed() still holds after a later discard.
  if (state_ != State::kCommitted) state_ = State::kClosed;
}

void OutputFile::release_lock() noexcept {
  if (lock_fd_ < 0) return;
  ::close(lock_fd_);
  lock_fd_ = -1;
}

void OutputFile::stop_writing() {
  // The mask is cleared before badbit is set, since setting badbit with the mask on would throw.
  exceptions(goodbit);
  setstate(badbit);
}

void OutputFile::fail_in_stream(int error_number) {
  // stop_writing() is left out here: clearing the exception mask would let the stream swallow the
  // OutputFailure that the buffer throws inside a <<.
  close_and_remove();
  output_failure(*console_, name_, error_number);
}

void OutputFile::fail(int error_number, const std::string& reason) {
  close_and_remove();
  stop_writing();
  output_failure(*console_, name_, error_number, reason);
}

void OutputFile::refuse(const std::string& kind) {
  close_and_remove();
  stop_writing();
  not_regular_failure(*console_, name_, kind);
}

// The quiet console takes the message; the OutputFile is destroyed before the handler runs, and
// the failing step has already removed its temporary.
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

}  // namespace dorek
