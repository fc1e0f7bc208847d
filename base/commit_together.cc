#include "base/commit_together.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/output_checks.h"
#include "base/output_temporary.h"
#include "base/platform.h"
#include "base/stop_signals.h"

namespace dorek {

// The kept copies of an OutputFile committed as one of a set.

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
        std::string second = output_detail::unique_name(target_, output_detail::kTemporaryMark);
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

}  // namespace dorek
