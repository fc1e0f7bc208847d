#include "projection/bio_in_progress.h"

#include <optional>

#include "base/held_lock.h"
#include "base/output_file.h"
#include "base/output_lock.h"
#include "base/platform.h"
#include "shared_output/bio_layout.h"

namespace dorek {

std::string bio_being_written_note(const std::string& bio_name) {
  const std::string lock = output_lock_name(bio_name);
  const std::string temporary = link_target(bio_name) + std::string(kPartialBioSuffix);
  const std::string wait = "): wait for that run to end, then run dorekp again.";
  const std::optional<bool> lock_held = flock_is_held(lock);
  if (lock_held.value_or(false))
    return "NOTE:  A bootstrap run is still writing it (it holds the lock file \"" + lock + "\"" +
           wait;
  const bool temporary_there = file_exists(temporary);
  if (!temporary_there) return {};
  const std::optional<bool> temporary_held = flock_is_held(temporary);
  if (temporary_held.value_or(true))
    return "NOTE:  A bootstrap run is still writing it (under the temporary name \"" + temporary +
           "\"" + wait;
  return "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
         "under the temporary name \"" +
         temporary + "\": run the bootstrap again.";
}

}  // namespace dorek
