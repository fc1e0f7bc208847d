#include "projection/bio_in_progress.h"

#include <system_error>

#include "base/lock_mark.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "shared_output/bio_layout.h"

namespace dorek {

std::string bio_being_written_note(const std::string& bio_name, FileCalls& calls) {
  const std::string lock = output_lock_name(bio_name);
  const MarkLook mark = look_at_mark(lock, calls);
  if (mark.found == MarkLook::Found::kMarked)
    return "NOTE:  A bootstrap run is still writing it (it holds the lock file \"" + lock +
           "\"): wait for that run to end, then run dorekp again.";
  // A bootstrap holds the lock of its outputs for as long as its temporary
  // lives: a temporary without it is a stopped or killed run's.
  const std::string temporary = link_target(bio_name) + std::string(kPartialBioSuffix);
  const bool left = file_exists(temporary);
  if (mark.found == MarkLook::Found::kUnseen || mark.found == MarkLook::Found::kUnmarked) {
    // Where the holder's mark cannot be seen, or a lock file is there whose
    // holder could set no mark (a bootstrap on a file system that takes no
    // such mark), a running bootstrap looks like a lost one: say which it
    // may be.
    const std::string unseen =
        mark.found == MarkLook::Found::kUnseen
            ? "cannot be told, for the mark on its lock file \"" + lock +
                  "\" cannot be seen here (" + std::system_category().message(mark.error_number) +
                  ")"
            : "cannot be told, for its lock file \"" + lock +
                  "\" is there without the mark that a running bootstrap sets on it (some network "
                  "file systems take no such mark)";
    if (left)
      return "NOTE:  A bootstrap run left it half written under the temporary name \"" + temporary +
             "\"; whether that run still writes it " + unseen +
             ": if no bootstrap of it is running, run the bootstrap again; if one is, wait for "
             "it to end, then run dorekp again.";
    return "NOTE:  A bootstrap run may still be writing it; whether one does " + unseen +
           ": if one is running, wait for it to end, then run dorekp again.";
  }
  if (!left) return {};
  return "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
         "under the temporary name \"" +
         temporary + "\": run the bootstrap again.";
}

}  // namespace dorek
