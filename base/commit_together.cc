#include "base/commit_together.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "base/output_temporary.h"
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
    kNotInSet,       // the output takes no part (not finished)
    kNoEarlierFile,  // no file was there: a put-back removes the new one
    kSwapped,        // the earlier file is swapped out as the output takes its place
    kSecondName,     // the kept name is a second name of the earlier file
    kCopied,         // the kept name holds a copy of the earlier file
    kNotKept,        // nothing could be kept: the earlier file cannot be put back
  };
  How how = How::kNotInSet;
  // Where the earlier file is kept: kSecondName and kCopied from the start,
  // kSwapped once the swap is made; empty while none is.
  std::string name;
  bool committed = false;
};

class Commits {
 public:
  using How = KeptEarlier::How;
  using Keeping = OutputFile::Keeping;

  // With the stop signals held: checks that each finished output can
  // replace its file and keeps each earlier file, all before the first
  // rename; then commits each in order. A failure puts back the files
  // already replaced and passes on.
  static void put_in_place(std::span<OutputFile* const> outputs, std::vector<KeptEarlier>& kept) {
    for (OutputFile* out : outputs)
      if (out->is_finished()) out->check_replaceable();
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
          drop_kept(kept[i - 1]);
        }
      }
      throw;
    }
  }

  // Once every output is in place: removes the earlier files kept, and the
  // copies that commits cut short left of these outputs before.
  static void remove_kept_files(std::span<OutputFile* const> outputs,
                                std::vector<KeptEarlier>& kept,
                                const std::vector<std::string>& spared) noexcept {
    for (size_t i = 0; i < outputs.size(); ++i) {
      if (!kept[i].committed) continue;
      drop_kept(kept[i]);
      remove_kept_copies(outputs[i]->target(), spared);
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
  // rename, and the commit goes on without it. The name is checked
  // (checked_name): the clean-up after a later commit removes only copies
  // that it can tell a commit made, never a file that a user named so.
  static void keep_earlier(OutputFile& out, KeptEarlier& kept) {
    if (!out.is_finished()) return;
    out.check_regular_target();
    struct stat earlier {};
    if (::lstat(out.target().c_str(), &earlier) != 0) {
      kept.how = How::kNoEarlierFile;
      return;
    }
    const int swap_error = out.keep_earlier(Keeping::kSwap, kept.name) == 0 ? 0 : errno;
    if (swap_error == 0) {
      kept.how = How::kSwapped;
      return;
    }
    if (swap_error != EINVAL && swap_error != ENOSYS && swap_error != ENOTSUP) out.fail(swap_error);
    const int link_error = out.keep_earlier(Keeping::kSecondName, kept.name) == 0 ? 0 : errno;
    if (link_error == 0) {
      kept.how = How::kSecondName;
      return;
    }
    const int copy_error = out.keep_earlier(Keeping::kCopy, kept.name) == 0 ? 0 : errno;
    if (copy_error == 0) {
      kept.how = How::kCopied;
      return;
    }
    kept.how = How::kNotKept;
    kept.name.clear();
    out.console().write_line(
        "NOTE: The earlier file \"" + out.name() +
        "\" cannot be kept until every output is in place (swap: " + error_text(swap_error) +
        "; second name: " + error_text(link_error) + "; copy: " + error_text(copy_error) +
        "): should a later rename fail, it is not put back.");
  }

  // The rename of the output over its target (for a swapped one, the swap
  // with the earlier file, which then lies under the kept name).
  static void move_in_place(OutputFile& out, KeptEarlier& kept) {
    if (!out.is_finished()) return;
    if (kept.how == How::kSwapped) {
      out.commit_swapping(kept.name);
    } else {
      out.commit();
    }
    kept.committed = true;
  }

  // Puts the earlier file back in place of the committed one (none was
  // there: the new file goes). An earlier file that cannot be put back
  // stays under the kept name, which the console names; a later run's
  // clean-up leaves it. Never fails.
  static void put_back(OutputFile& out, KeptEarlier& kept) noexcept {
    kept.committed = false;
    try {
      switch (kept.how) {
        case How::kNotInSet:
          return;
        case How::kNoEarlierFile:
          out.take_back("");
          return;
        case How::kNotKept:
          out.console().write_line("NOTE:  \"" + out.name() +
                                   "\" stays new: its earlier file could not be kept.");
          return;
        case How::kSwapped:
        case How::kSecondName:
        case How::kCopied:
          break;
      }
      const int error = out.take_back(kept.name);
      if (error == 0) {
        kept.name.clear();
        return;
      }
      out.console().write_line(
          "NOTE:  The earlier file of \"" + out.name() + "\" could not be put back (" +
          (error == EEXIST ? "another file is in its place" : error_text(error)) +
          "): it is kept as \"" + kept.name + "\"; move it back to \"" + out.target() +
          "\" to have the earlier outputs whole.");
      kept.name.clear();  // it stays
    } catch (...) {
      // A console that fails to take the line: the kept file stays all the same.
      kept.name.clear();
    }
  }

  // Removes the copies of the file at target that earlier commits, cut
  // short, kept beside it: once this one has put a new file in place they
  // are of no use. Only those whose names are checked for the files they
  // hold, and none of the files spared. The output's lock keeps every
  // other run of these outputs away meanwhile. Never fails.
  static void remove_kept_copies(const std::string& target,
                                 const std::vector<std::string>& spared) noexcept {
    try {
      for (const std::string& copy : files_named_after(target, kKeptMark, false, spared)) {
        struct stat file {};
        if (::lstat(copy.c_str(), &file) == 0 && bears_checked_name(copy, target, kKeptMark, file))
          ::unlink(copy.c_str());
      }
    } catch (...) {
      // No room for the list: the copies stay for a later commit.
    }
  }

  // Removes what this commit kept of an output (not the new file that
  // waits under the name reserved for a swap not made, which the output
  // removes as it is discarded). Never fails.
  static void drop_kept(KeptEarlier& kept) noexcept {
    if (!kept.name.empty()) ::unlink(kept.name.c_str());
    kept.name.clear();
  }
};

}  // namespace output_detail

void commit_together(std::span<OutputFile* const> outputs, const std::vector<std::string>& spared) {
  for (OutputFile* out : outputs) out->finish();
  const StopSignalsHeld held;
  std::vector<output_detail::KeptEarlier> kept;
  output_detail::Commits::put_in_place(outputs, kept);
  output_detail::Commits::remove_kept_files(outputs, kept, spared);
}

void commit_together(std::span<OutputFile* const> outputs, SharedFileAppend& record,
                     std::string_view header, std::string_view text,
                     const std::vector<std::string>& spared) {
  std::vector<std::string> own = spared;
  own.push_back(record.name());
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
  output_detail::Commits::remove_kept_files(outputs, kept, own);
}

}  // namespace dorek
