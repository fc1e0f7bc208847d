#include "projection/bio_in_progress.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "base/lock_mark.h"
#include "base/output_lock.h"
#include "testing/failing_file_calls.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// What holds the lock of a .bio file.
enum class Lock {
  kNone,      // no lock file
  kRunning,   // a running bootstrap's, with the holder's mark, as dorek7 holds it
  kKilled,    // a lock file that a bootstrap killed outright left, held by nobody
  kUnmarked,  // a running bootstrap's that could set no mark (some network
              // file systems): the lock taken without the mark, and the sign
              // that it could set none
  kEarlier,   // an empty lock file, held by nobody, as a bootstrap killed
              // under an earlier build left it (without any sign)
};

// The note on the .bio file of a folder of its own, with the lock of its
// bootstrap as asked and its temporary when asked; the folder is {DIR} in
// it.
std::string note_beside(Lock lock, bool temporary, FileCalls& calls) {
  const testing::ScopedTempDir tmp;
  const std::string bio = tmp.file("trial.bio");
  const std::vector<std::string> outputs = {tmp.file("trial.bot"), bio};
  if (temporary) testing::write_file(tmp.path() / "trial.bio.incomplete", "");
  OutputLocks locks;
  OutputLock unmarked;
  testing::NoLockCalls no_marks(false);
  LockMark no_mark;
  int error = 0;
  switch (lock) {
    case Lock::kNone:
      break;
    case Lock::kRunning:
      EXPECT_FALSE(locks.acquire(outputs).refused());
      break;
    case Lock::kKilled:
      testing::leave_locks_of_a_killed_run(outputs);
      break;
    case Lock::kUnmarked:
      EXPECT_EQ(unmarked.acquire(output_lock_name(bio), error), OutputLock::Outcome::kHeld);
      no_mark = LockMark(unmarked.fd(), output_lock_name(bio), no_marks);
      break;
    case Lock::kEarlier:
      testing::write_file(output_lock_name(bio), "");
      break;
  }
  return testing::replace_all(bio_being_written_note(bio, calls), tmp.path().string(), "{DIR}");
}

// What stands beside a .bio file that is not there, and the note dorekp
// writes after its "not found": a running bootstrap's lock of its outputs
// or of its temporary, a temporary left by a run that did not end, or
// nothing. A lock file without the mark of a running bootstrap and with
// the sign of a holder that could set none (a bootstrap on a file system
// that takes no such mark) leaves it untold whether a bootstrap still
// runs, as where the mark cannot be seen; an empty lock file that nobody
// holds, as a bootstrap killed under an earlier build left it, is a
// bootstrap that did not end.
TEST(BioBeingWritten, NamesARunningBootstrapOrWhatALostOneLeft) {
  const char* const unmarked_left =
      "NOTE:  A bootstrap run left it half written under the temporary name "
      "\"{DIR}/trial.bio.incomplete\"; whether that run still writes it cannot be told, for its "
      "lock file \"{DIR}/trial.bio.lock\" is there without the mark that a running bootstrap sets "
      "on it (some network file systems take no such mark): if no bootstrap of it is running, run "
      "the bootstrap again; if one is, wait for it to end, then run dorekp again.";
  const struct {
    const char* what;
    Lock lock;
    bool temporary;    // trial.bio.incomplete is there
    const char* note;  // {DIR}: the folder
  } cases[] = {
      {"nothing beside it", Lock::kNone, false, ""},
      {"a bootstrap in its first fit", Lock::kRunning, false,
       "NOTE:  A bootstrap run is still writing it (it holds the lock file "
       "\"{DIR}/trial.bio.lock\"): wait for that run to end, then run dorekp again."},
      {"a bootstrap writing its trials", Lock::kRunning, true,
       "NOTE:  A bootstrap run is still writing it (it holds the lock file "
       "\"{DIR}/trial.bio.lock\"): wait for that run to end, then run dorekp again."},
      {"a killed bootstrap's temporary", Lock::kNone, true,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"a killed bootstrap's temporary and lock file", Lock::kKilled, true,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"a killed bootstrap's lock file alone", Lock::kKilled, false, ""},
      {"an earlier build's killed bootstrap's temporary and lock file", Lock::kEarlier, true,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"an earlier build's killed bootstrap's lock file alone", Lock::kEarlier, false, ""},
      {"an unmarked bootstrap in its first fit", Lock::kUnmarked, false,
       "NOTE:  A bootstrap run may still be writing it; whether one does cannot be told, for its "
       "lock file \"{DIR}/trial.bio.lock\" is there without the mark that a running bootstrap "
       "sets on it (some network file systems take no such mark): if one is running, wait for it "
       "to end, then run dorekp again."},
      {"an unmarked bootstrap writing its trials", Lock::kUnmarked, true, unmarked_left},
  };
  for (const auto& c : cases)
    EXPECT_EQ(note_beside(c.lock, c.temporary, system_file_calls()), c.note) << c.what;
}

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
    Lock lock;
    bool temporary;
    const char* note;
  } cases[] = {
      {"nothing beside it", Lock::kNone, false, ""},
      {"a bootstrap in its first fit", Lock::kRunning, false,
       "NOTE:  A bootstrap run may still be writing it; whether one does cannot be told, for the "
       "mark on its lock file \"{DIR}/trial.bio.lock\" cannot be seen here (Invalid argument): "
       "if one is running, wait for it to end, then run dorekp again."},
      {"a bootstrap writing its trials", Lock::kRunning, true, unseen_left},
      {"a killed bootstrap's temporary and lock file", Lock::kKilled, true, unseen_left},
      {"a killed bootstrap's temporary alone", Lock::kNone, true,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
  };
  testing::NoLockCalls calls(true);  // every look at a lock fails
  for (const auto& c : cases) EXPECT_EQ(note_beside(c.lock, c.temporary, calls), c.note) << c.what;
}

}  // namespace
}  // namespace dorek
