#include "projection/bio_in_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "testing/test_files.h"

namespace dorek {
namespace {

// What stands beside a .bio file that is not there, and the note dorekp
// writes after its "not found": a running bootstrap's lock of its outputs
// or of its temporary, a temporary left by a run that did not end, or
// nothing. The locks are held here as a running dorek7 holds them.
TEST(BioBeingWritten, NamesARunningBootstrapOrWhatALostOneLeft) {
  const struct {
    const char* what;
    const char* file;  // made beside trial.bio; empty: none
    bool locked;
    const char* note;  // {DIR}: the folder
  } cases[] = {
      {"nothing beside it", "", false, ""},
      {"a bootstrap in its first fit", "trial.bio.lock", true,
       "NOTE:  A bootstrap run is still writing it (it holds the lock file "
       "\"{DIR}/trial.bio.lock\"): wait for that run to end, then run dorekp again."},
      {"a bootstrap writing its trials", "trial.bio.incomplete", true,
       "NOTE:  A bootstrap run is still writing it (under the temporary name "
       "\"{DIR}/trial.bio.incomplete\"): wait for that run to end, then run dorekp again."},
      {"a killed bootstrap's temporary", "trial.bio.incomplete", false,
       "NOTE:  A bootstrap run that did not end (it was stopped or killed) left it half written "
       "under the temporary name \"{DIR}/trial.bio.incomplete\": run the bootstrap again."},
      {"a killed bootstrap's lock file alone", "trial.bio.lock", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    int fd = -1;
    if (*c.file) {
      testing::write_file(tmp.path() / c.file, "");
      fd = ::open(tmp.file(c.file).c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      if (c.locked) {
        ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      }
    }
    EXPECT_EQ(bio_being_written_note(tmp.file("trial.bio")),
              testing::replace_all(c.note, "{DIR}", tmp.path().string()));
    if (fd >= 0) ::close(fd);
  }
}

}  // namespace
}  // namespace dorek
