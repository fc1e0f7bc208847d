#include "projection/bio_in_progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "base/output_lock.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// The note on the .bio file of a folder of its own, with a running
// bootstrap's locks (held here as a running dorek7 holds them, with the
// holder's mark), its temporary and a lock file that nobody holds, as
// asked; the folder is {DIR} in it.
std::string note_beside(bool running, bool temporary, bool lock_left, FileCalls& calls) {
  const testing::ScopedTempDir tmp;
  const std::string bio = tmp.file("trial.bio");
  if (temporary) testing::write_file(tmp.path() / "trial.bio.incomplete", "");
  if (lock_left) testing::write_file(tmp.path() / "trial.bio.lock", "");
  OutputLocks locks;
  if (running) {
    EXPECT_FALSE(locks.acquire({tmp.file("trial.bot"), bio}).refused());
  }
  return testing::replace_all(bio_being_written_note(bio, calls), tmp.path().string(), "{DIR}");
}

// What stands beside a .bio file that is not there, and the note dorekp
// writes after its "not found": a running bootstrap's lock of its outputs
// or of its temporary, a temporary left by a run that did not end, or
// nothing.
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
  for (const auto& c : cases)
    EXPECT_EQ(note_beside(c.running, c.temporary, c.lock_left, system_file_calls()), c.note)
        << c.what;
}

// Calls on a file system that shows no open file description locks (some
// network and FUSE file systems): every look at a lock fails.
class NoLockLooks : public FileCalls {
 public:
  int look_at_lock(const std::string&, int, struct flock&) override {
    errno = EINVAL;
    return -1;
  }
};

// Where the holder's mark cannot be seen, a bootstrap that still runs and
// one that was killed look alike: while its lock file or temporary is
// there, the note says that which it is cannot be told and what to do in
// either case; a temporary without a lock file is a lost run's, as a
// running bootstrap always holds its lock file.
TEST(BioBeingWritten, WhereTheMarkCannotBeSeenItSaysSo) {
  const char* const unseen_left =
      "NOTE:  A bootstrap run left it half written under the temporary name "
      "\"{DIR}/trial.bio.incomplete\"; whether that run still writes it cannot be told, for the "
      "mark on its lock file \"{DIR}/trial.bio.lock\" cannot be seen here (Invalid argument): if "
      "no bootstrap of it is running, run the bootstrap again; if one is, wait for it to end, "
      "then run dorekp again.";
  const struct {
    const char* what;
    bool running;
    bool temporary;
    bool lock_left;
    const char* note;
  } cases[] = {
      {"nothing beside it", false, false, false, ""},
      {"a bootstrap in its first fit", true, false, false,
       "NOTE:  A bootstrap run may still be writing it; whether one does cannot be told, for the "
       "mark on its lock file \"{DIR}/trial.bio.lock\" cannot be seen here (Invalid argument): "
       "if one is running, wait for it to end, then run dorekp again."},
      {"a bootstrap writing its trials", true, true, false, unseen_left},
      {"a killed bootstrap's temporary and lock file", false, true, true, unseen_left},
      {"a killed bootstrap's temporary alone", false, true, false,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
  };
  NoLockLooks calls;
  for (const auto& c : cases)
    EXPECT_EQ(note_beside(c.running, c.temporary, c.lock_left, calls), c.note) << c.what;
}

}  // namespace
}  // namespace dorek
