#include "projection/bio_in_progress.h"

#include "base/lock_mark.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "shared_output/bio_layout.h"

namespace dorek {

std::string bio_being_written_note(const std::string& bio_name) {
  const std::string lock = output_lock_name(bio_name);
  if (marked_held(lock))
    return "NOTE:  A bootstrap run is still writing it (it holds the lock file \"" + lock +
           "\"): wait for that run to end, then run dorekp again.";
  // A bootstrap holds the lock of its outputs for as long as its temporary
  // lives: a temporary without it is a stopped or killed run's.
  const std::string temporary = link_target(bio_name) + std::string(kPartialBioSuffix);
  if (!file_exists(temporary)) return {};
  return "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
         "under the temporary name \"" +
         temporary + "\": run the bootstrap again.";
}

}  // namespace dorek
