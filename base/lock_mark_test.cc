#include "base/lock_mark.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/output_lock.h"
#include "testing/failing_file_calls.h"
#include "testing/other_user.h"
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
    LockMark mark(lock.fd(), name);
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
  const int folder = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  EXPECT_FALSE(LockMark(folder, tmp.path().string()).set());
  ::close(folder);
  EXPECT_FALSE(marked_held(tmp.path().string()));
}

// Without a mark on it, a lock file tells a holder that is gone from one
// that could set no mark (a file system that takes none) by the sign that
// a holder writes into it as it takes the lock: a killed run's lock file
// holds the sign of its mark and is seen as held by no one, and so is an
// empty one, which no holder signed (a run of an earlier build left it);
// the sign of a holder that could set no mark, held or left, leaves it
// untold. A new holder empties the file it takes over, so a killed run's
// sign does not speak for it.
TEST(LockMark, ALockFileWithTheSignOfAHolderWithoutAMarkLeavesTheHolderUntold) {
  const testing::ScopedTempDir tmp;
  const std::string bio = tmp.file("run.bio"), lock = output_lock_name(bio);
  testing::leave_locks_of_a_killed_run({tmp.file("run.bot"), bio});
  ASSERT_TRUE(fs::exists(lock));
  EXPECT_GT(fs::file_size(lock), 0u);
  EXPECT_EQ(look_at_mark(lock).found, MarkLook::Found::kNoMark);

  int error = 0;
  testing::NoLockCalls no_marks(false);
  {
    OutputLock unmarked;  // a holder that can set no mark
    ASSERT_EQ(unmarked.acquire(lock, error), OutputLock::Outcome::kHeld);
    EXPECT_EQ(fs::file_size(lock), 0u);
    const LockMark mark(unmarked.fd(), lock, no_marks);
    EXPECT_FALSE(mark.set());
    EXPECT_GT(fs::file_size(lock), 0u);
    EXPECT_EQ(look_at_mark(lock).found, MarkLook::Found::kUnmarked);
    EXPECT_FALSE(marked_held(lock));
  }
  EXPECT_EQ(look_at_mark(lock).found, MarkLook::Found::kNoMark);  // nothing there

  // Left behind by a holder that could set no mark, killed outright.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    OutputLock unmarked;
    const bool held = unmarked.acquire(lock, error) == OutputLock::Outcome::kHeld;
    const LockMark mark(unmarked.fd(), lock, no_marks);
    ::_exit(held ? 0 : 1);  // ended before any release
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(look_at_mark(lock).found, MarkLook::Found::kUnmarked);
  EXPECT_FALSE(marked_held(lock));

  testing::write_file(lock, "");  // left by a run of an earlier build
  EXPECT_EQ(look_at_mark(lock).found, MarkLook::Found::kNoMark);
  EXPECT_FALSE(marked_held(lock));
}

// A look that cannot be made says so rather than "no mark": a file
// system that shows no such locks (the look fails, EINVAL), and a lock
// file that cannot be opened to look (another user's of mode 600, looked
// at as a third user; only where the test can act as another user). Where
// nothing is there, no holder can be.
TEST(LockMark, ALookThatCannotBeMadeIsUnseen) {
  testing::NoLockCalls no_looks(true);
  const testing::SharedTempDir shared(0777);
  const std::string name = shared.file("run.bio.lock");
  EXPECT_EQ(look_at_mark(name, no_looks).found, MarkLook::Found::kNoMark);
  testing::write_file(name, "");
  const MarkLook failed = look_at_mark(name, no_looks);
  EXPECT_EQ(failed.found, MarkLook::Found::kUnseen);
  EXPECT_EQ(failed.error_number, EINVAL);
  EXPECT_EQ(look_at_mark(name).found, MarkLook::Found::kNoMark);
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  if (!shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  ASSERT_EQ(::chmod(name.c_str(), 0600), 0);
  EXPECT_EQ(testing::run_as_other_user([&] {
              const MarkLook look = look_at_mark(name);
              return look.found == MarkLook::Found::kUnseen && look.error_number == EACCES &&
                     !marked_held(name);
            }),
            std::optional<bool>(true));
}

}  // namespace
}  // namespace dorek
