#include "projection/bio_in_progress.h"

#include <gtest/gtest.h>

#include "base/output_lock.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// What stands beside a .bio file that is not there, and the note dorekp
// writes after its "not found": a running bootstrap's lock of its outputs
// or of its temporary, a temporary left by a run that did not end, or
// nothing. The lock is held here as a running dorek7 holds it, with the
// holder's mark.
TEST(BioBeingWritten, NamesARunningBootstrapOrWhatALostOneLeft) {
  const struct {
    const char* what;
    bool running;      // a bootstrap holds the locks of its outputs
    bool temporary;    // trial.bio.incomplete is there
    bool lock_left;    // a lock file that nobody holds is there
    const char* note;  // {DIR}: the folder
  } cases[] = {
      {"nothing beside it", false, false, false, ""},
      {"a bootstrap in its first fit", true, false, false,
       "NOTE:  A bootstrap run is still writing it (it holds the lock file "
       "\"{DIR}/trial.bio.lock\"): wait for that run to end, then run dorekp again."},
      {"a bootstrap writing its trials", true, true, false,
       "NOTE:  A bootstrap run is still writing it (it holds the lock file "
       "\"{DIR}/trial.bio.lock\"): wait for that run to end, then run dorekp again."},
      {"a killed bootstrap's temporary", false, true, false,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"a killed bootstrap's temporary and lock file", false, true, true,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"a killed bootstrap's lock file alone", false, false, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    const std::string bio = tmp.file("trial.bio");
    if (c.temporary) testing::write_file(tmp.path() / "trial.bio.incomplete", "");
    if (c.lock_left) testing::write_file(tmp.path() / "trial.bio.lock", "");
    OutputLocks locks;
    if (c.running) {
      ASSERT_FALSE(locks.acquire({tmp.file("trial.bot"), bio}).refused());
    }
    EXPECT_EQ(bio_being_written_note(bio),
              testing::replace_all(c.note, "{DIR}", tmp.path().string()));
  }
}

}  // namespace
}  // namespace dorek
