#include "base/commit_together.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "base/output_checks.h"
#include "base/output_temporary.h"
#include "base/platform.h"
#include "base/stop_signals.h"

namespace dorek {

namespace output_detail {

namespace {

std::string error_text(int error_number) { return std::system_category().message(error_number); }

}  // namespace

// What the commit of one output keeps of the file that its rename replaces,
// until every output of the set is in place.
struct KeptEarlier {
  enum class How {
    kNone,        // the output takes no part (not finished)
    kNothing,     // no file was there: a put-back removes the new one
    kSwapped,     // the kept name is reserved, for the earlier file swapped out
    kSecondName,  // the kept name is a second name of the earlier file
    kCopied,      // the kept name holds a copy of the earlier file
    kLost,        // nothing could be kept: the earlier file cannot be put back
  };
  How how = How::kNone;
  std::string name;  // the kept copy (kSwapped, kSecondName, kCopied)
  bool committed = false;
  // The committed file itself, which only a put-back replaces or removes.
  dev_t device = 0;
  ino_t inode = 0;
};

class Commits {
 public:
  using How = KeptEarlier::How;

  // With the stop signals held: checks that each finished output can
  // replace its file and keeps each earlier file, all before the first
  // rename; then commits each in order. A failure puts back the files
  // already replaced and passes on.
  static void put_in_place(std::span<OutputFile* const> outputs, std::vector<KeptEarlier>& kept) {
    for (OutputFile* out : outputs) {
      if (out->state_ != OutputFile::State::kFinished) continue;
      std::string reason;
      if (const int error = replace_refusal(out->target_, reason); error != 0)
        out->fail(error, reason);
    }
    kept.assign(outputs.size(), {});
    size_t done = 0;
    try {
      for (size_t i = 0; i < outputs.size(); ++i) keep_earlier(*outputs[i], kept[i]);
      for (; done < outputs.size(); ++done) move_in_place(*outputs[done], kept[done]);
    } catch (...) {
      for (size_t i = outputs.size(); i > 0; --i) {
        if (kept[i - 1].committed) {
          put_back(*outputs[i - 1], kept[i - 1]);
        } else {
          drop_kept(*outputs[i - 1], kept[i - 1]);
        }
      }
      throw;
    }
  }

  // The commits stay: the earlier files go, and so do the copies that
  // commits cut short left of these outputs before.
  static void keep(std::span<OutputFile* const> outputs, std::vector<KeptEarlier>& kept) noexcept {
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (!kept[i].committed) continue;
      drop_kept(*outputs[i], kept[i]);
      remove_kept_copies(outputs[i]->target_);
    }
  }

 private:
  // Keeps the file at the output's target under a name of its own
  // (kKeptMark) before any output of the set is renamed, so that a rename
  // that fails later finds every earlier file to put back. Swapped in one
  // step where the file system can, else by a second name, else by a copy:
  // a hard link cannot be made to another user's file that the run may
  // write but not read (nor can a copy be), and some file systems cannot
  // swap (FAT and exFAT can neither swap nor link, but can copy). Where
  // none of them can be had the console says so now, before the first
  // rename, and the commit goes on without it.
  static void keep_earlier(OutputFile& out, KeptEarlier& kept) {
    if (out.state_ != OutputFile::State::kFinished) return;
    if (const std::string kind = special_file_kind(out.target_); !kind.empty()) out.refuse(kind);
    struct stat earlier {};
    if (::lstat(out.target_.c_str(), &earlier) != 0) {
      kept.how = How::kNothing;
      return;
    }
    // Whether the file system swaps is found on the new file and an empty
    // one made under the kept name, swapped there and back; the empty
    // file holds the name until the rename.
    const int swap_error = make_kept(out, kept, [&](const std::string& name) {
      const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd < 0) return -1;
      ::close(fd);
      if (out.calls_.exchange(out.name_, out.temporary_, name) == 0) return 0;
      const int error = errno;
      ::unlink(name.c_str());
      errno = error;
      return -1;
    });
    if (swap_error == 0) {
      kept.how = How::kSwapped;
      if (out.calls_.exchange(out.name_, out.temporary_, kept.name) != 0) {
        // Not swapped back: the new file waits under the kept name.
        ::unlink(out.temporary_.c_str());
        out.temporary_ = kept.name;
      }
      return;
    }
    if (swap_error != EINVAL && swap_error != ENOSYS && swap_error != ENOTSUP) out.fail(swap_error);
    const int link_error = make_kept(out, kept, [&](const std::string& name) {
      return out.calls_.link(out.name_, out.target_, name);
    });
    if (link_error == 0) {
      kept.how = How::kSecondName;
      return;
    }
    const int copy_error = make_kept(out, kept, [&](const std::string& name) {
      return out.calls_.copy(out.name_, out.target_, name);
    });
    if (copy_error == 0) {
      kept.how = How::kCopied;
      return;
    }
    kept.how = How::kLost;
    kept.name.clear();
    out.console_->write_line(
        "NOTE: The earlier file \"" + out.name_ +
        "\" cannot be kept until every output is in place (swap: " + error_text(swap_error) +
        "; second name: " + error_text(link_error) + "; copy: " + error_text(copy_error) +
        "): should a later rename fail, it is not put back.");
  }

  // Makes a kept copy's name with make (0, or -1 with errno set), drawing
  // a new name while one is taken; 0, or the error number of the failure.
  template <typename Make>
  static int make_kept(const OutputFile& out, KeptEarlier& kept, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
      kept.name = unique_name(out.target_, kKeptMark);
      if (make(kept.name) == 0) return 0;
      if (errno != EEXIST) return errno;
    }
    return EEXIST;
  }

  // The rename of the output over its target (for a swapped one, the swap
  // with the earlier file, which then lies under the kept name).
  static void move_in_place(OutputFile& out, KeptEarlier& kept) {
    if (out.state_ != OutputFile::State::kFinished) return;
    if (const std::string kind = special_file_kind(out.target_); !kind.empty()) out.refuse(kind);
    struct stat mine {};
    if (::fstat(out.lock_fd_, &mine) != 0) out.fail(errno);
    // The new file takes the kept name, then is swapped with the earlier
    // file: only between these two calls does a kept name hold a new file.
    if (kept.how == How::kSwapped && out.temporary_ != kept.name) {
      if (out.calls_.rename(out.name_, out.temporary_, kept.name) != 0) out.fail(errno);
      out.temporary_ = kept.name;
    }
    const int moved = kept.how == How::kSwapped
                          ? out.calls_.exchange(out.name_, out.temporary_, out.target_)
                          : out.calls_.rename(out.name_, out.temporary_, out.target_);
    if (moved != 0) out.fail(errno);
    out.state_ = OutputFile::State::kCommitted;
    out.release_lock();
    kept.committed = true;
    kept.device = mine.st_dev;
    kept.inode = mine.st_ino;
  }

  // Puts the earlier file back in place of the committed one (none was
  // there: the new file goes). An earlier file that cannot be put back
  // stays under the kept name, which the console names; a later run's
  // clean-up leaves it. Never fails.
  static void put_back(OutputFile& out, KeptEarlier& kept) noexcept {
    struct stat there {};
    const bool still_mine = ::lstat(out.target_.c_str(), &there) == 0 &&
                            there.st_dev == kept.device && there.st_ino == kept.inode;
    out.state_ = OutputFile::State::kClosed;
    kept.committed = false;
    Console& console = *out.console_;
    try {
      switch (kept.how) {
        case How::kNone:
          return;
        case How::kNothing:
          if (still_mine) ::unlink(out.target_.c_str());
          return;
        case How::kLost:
          console.write_line("NOTE:  \"" + out.name_ +
                             "\" stays new: its earlier file could not be kept.");
          return;
        case How::kSwapped:
        case How::kSecondName:
        case How::kCopied:
          break;
      }
      const int error = !still_mine                                                 ? EEXIST
                        : out.calls_.rename(out.name_, kept.name, out.target_) == 0 ? 0
                                                                                    : errno;
      if (error == 0) {
        kept.name.clear();
        return;
      }
      console.write_line("NOTE:  The earlier file of \"" + out.name_ +
                         "\" could not be put back (" +
                         (still_mine ? error_text(error) : "another file is in its place") +
                         "): it is kept as \"" + kept.name + "\"; move it back to \"" +
                         out.target_ + "\" to have the earlier outputs whole.");
      kept.name.clear();  // it stays
    } catch (...) {
      // A console that fails to take the line: the kept file stays all the same.
      kept.name.clear();
    }
  }

  // Removes the copies of the file at target that earlier commits, cut
  // short, kept beside it: once this one has put a new file in place they
  // are of no use. The output's lock keeps every other run of these
  // outputs away meanwhile. Never fails.
  static void remove_kept_copies(const std::string& target) noexcept {
    namespace fs = std::filesystem;
    const fs::path path(target);
    const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const std::string own = path.filename().string() + std::string(kKeptMark) + "-";
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      std::error_code ignored;
      if (entry.starts_with(own) && is_unique_part(std::string_view(entry).substr(own.size())) &&
          fs::is_regular_file(it->symlink_status(ignored)))
        found.push_back(it->path());
    }
    for (const fs::path& p : found) ::unlink(p.c_str());
  }

  // Removes what this commit kept of an output (not the new file that
  // waits under the kept name of one not renamed, which the output
  // removes as it is discarded). Never fails.
  static void drop_kept(const OutputFile& out, KeptEarlier& kept) noexcept {
    const bool kept_file =
        kept.how == How::kSecondName || kept.how == How::kCopied ||
        (kept.how == How::kSwapped && (kept.committed || out.temporary_ != kept.name));
    if (kept_file && !kept.name.empty()) ::unlink(kept.name.c_str());
    kept.name.clear();
  }
};

}  // namespace output_detail

void commit_together(std::span<OutputFile* const> outputs) {
  for (OutputFile* out : outputs) out->finish();
  const StopSignalsHeld held;
  std::vector<output_detail::KeptEarlier> kept;
  output_detail::Commits::put_in_place(outputs, kept);
  output_detail::Commits::keep(outputs, kept);
}

void commit_together(std::span<OutputFile* const> outputs, SharedFileAppend& record,
                     std::string_view header, std::string_view text) {
  for (OutputFile* out : outputs) out->finish();
  // Waiting for the lock is still open to a stop; from the append to the
  // last rename the run is not cut in two.
  record.lock();
  const StopSignalsHeld held;
  std::vector<output_detail::KeptEarlier> kept;
  try {
    record.append(header, text);
    output_detail::Commits::put_in_place(outputs, kept);
  } catch (...) {
    record.undo();
    throw;
  }
  record.keep();
  output_detail::Commits::keep(outputs, kept);
}

}  // namespace dorek
