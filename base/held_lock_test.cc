#include "base/held_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include "testing/test_files.h"

namespace dorek {
namespace {

// The lines of the system's table of locks that make a file's lock held:
// an flock holder's, never a waiter's or a lock of another kind or file.
TEST(FlockIsHeld, ReadsTheHoldersOfTheTable) {
  const struct {
    const char* what;
    const char* table;
    bool held;
  } cases[] = {
      {"empty table", "", false},
      {"holder", "1: FLOCK  ADVISORY  WRITE 27054 fe:00:10953147 0 EOF\n", true},
      {"holder among others",
       "1: POSIX  ADVISORY  WRITE 1 fe:00:5 0 EOF\n2: FLOCK  ADVISORY  WRITE 27054 "
       "fe:00:10953147 0 EOF\n3: FLOCK  ADVISORY  WRITE 2 fe:00:7 0 EOF",
       true},
      {"waiter only", "1: -> FLOCK  ADVISORY  WRITE 27054 fe:00:10953147 0 EOF\n", false},
      {"POSIX lock", "1: POSIX  ADVISORY  WRITE 27054 fe:00:10953147 0 EOF\n", false},
      {"another inode", "1: FLOCK  ADVISORY  WRITE 27054 fe:00:109531470 0 EOF\n", false},
      {"another device", "1: FLOCK  ADVISORY  WRITE 27054 fe:01:10953147 0 EOF\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(flock_is_held_in(c.table, 0xfe, 0, 10953147), c.held);
  }
}

// A lock this process holds shows as held, and no longer once released;
// a file that is not there has no lock.
TEST(FlockIsHeld, SeesALockWithoutTakingIt) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bio.lock");
  EXPECT_EQ(flock_is_held(name), false);
  testing::write_file(name, "");
  EXPECT_EQ(flock_is_held(name), false);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(flock_is_held(name), true);
  // The query took nothing: another open file of it still can't be locked.
  const int other = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  ::close(fd);
  EXPECT_EQ(flock_is_held(name), false);
}

}  // namespace
}  // namespace dorek
