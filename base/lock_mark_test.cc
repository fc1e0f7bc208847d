#include "base/lock_mark.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "base/output_lock.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The mark is seen while its holder keeps it, and by nothing else: not on
// a lock file that a killed run left (nor on one whose flock alone is
// held), not where nothing is; the look makes nothing and leaves a lock
// free for the next to take.
TEST(LockMark, SeenWhileHeldWithoutTakingTheLock) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.prj.lock");
  EXPECT_FALSE(marked_held(name));
  EXPECT_FALSE(fs::exists(name));

  testing::write_file(name, "");  // left by a run killed outright
  EXPECT_FALSE(marked_held(name));
  int error = 0;
  OutputLock lock;
  ASSERT_EQ(lock.acquire(name, error), OutputLock::Outcome::kHeld);
  EXPECT_FALSE(marked_held(name));  // the flock lock alone is not seen
  {
    LockMark mark(name);
    EXPECT_TRUE(mark.set());
    EXPECT_TRUE(marked_held(name));
    LockMark moved = std::move(mark);
    EXPECT_FALSE(mark.set());
    EXPECT_TRUE(marked_held(name));
    // Looking took nothing: the lock is still this holder's alone.
    OutputLock other;
    EXPECT_EQ(other.acquire(name, error), OutputLock::Outcome::kBusy);
  }
  EXPECT_FALSE(marked_held(name));
  lock.release();
  EXPECT_FALSE(marked_held(name));
  EXPECT_FALSE(fs::exists(name));

  // Only a regular file bears a mark.
  EXPECT_FALSE(LockMark(tmp.path().string()).set());
  EXPECT_FALSE(marked_held(tmp.path().string()));
}

}  // namespace
}  // namespace dorek
