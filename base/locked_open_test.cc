#include "base/locked_open.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using Outcome = LockedOpen::Outcome;

// What stands at the name before the call, and what the call finds.
TEST(LockedOpen, WhatStandsAtTheName) {
  enum class At { kNothing, kFile, kHeldFile, kDevice, kDanglingLink, kFolder };
  const struct {
    const char* what;
    At at;
    Outcome outcome;
    bool created;
    off_t size;
    int error;  // kFailed: the error number
  } cases[] = {
      {"nothing: made", At::kNothing, Outcome::kLocked, true, 0, 0},
      {"a file: opened", At::kFile, Outcome::kLocked, false, 8, 0},
      {"a file that another holds", At::kHeldFile, Outcome::kBusy, false, 0, 0},
      {"a link to a device", At::kDevice, Outcome::kNotRegular, false, 0, 0},
      {"a link that leads to nothing", At::kDanglingLink, Outcome::kFailed, false, 0, ENOENT},
      {"a folder", At::kFolder, Outcome::kFailed, false, 0, EISDIR},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string name = tmp.file("run.fit.lock");
    int holder = -1;
    switch (c.at) {
      case At::kNothing:
        break;
      case At::kFile:
      case At::kHeldFile:
        testing::write_file(name, "earlier\n");
        if (c.at == At::kHeldFile) {
          holder = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
          ASSERT_EQ(::flock(holder, LOCK_EX), 0);
        }
        break;
      case At::kDevice:
        fs::create_symlink("/dev/null", name);
        break;
      case At::kDanglingLink:
        fs::create_symlink("nowhere", name);
        break;
      case At::kFolder:
        fs::create_directory(name);
        break;
    }
    const LockedOpen opened = open_locked(name, O_WRONLY, false);
    EXPECT_EQ(opened.outcome, c.outcome) << c.what;
    if (c.outcome == Outcome::kLocked) {
      EXPECT_GE(opened.fd, 0) << c.what;
      EXPECT_EQ(opened.created, c.created) << c.what;
      EXPECT_EQ(opened.size, c.size) << c.what;
      ::close(opened.fd);
    } else {
      EXPECT_EQ(opened.fd, -1) << c.what;
    }
    if (c.outcome == Outcome::kFailed) {
      EXPECT_EQ(opened.error_number, c.error) << c.what;
    }
    // Nothing is made at the end of a link.
    EXPECT_FALSE(fs::exists(tmp.path() / "nowhere")) << c.what;
    if (holder >= 0) ::close(holder);
  }
}

// A caller that waits for the lock of a file that its holder removes as it
// lets go takes the lock on a new file at the name, never on the removed
// one.
TEST(LockedOpen, AFileRemovedByItsHolderIsPassedBy) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  const LockedOpen first = open_locked(name, O_WRONLY | O_APPEND, true);
  ASSERT_EQ(first.outcome, Outcome::kLocked);
  LockedOpen second;
  std::thread waiting([&] { second = open_locked(name, O_WRONLY | O_APPEND, true); });
  EXPECT_TRUE(testing::wait_until([&] { return testing::someone_waits_for_lock(name); }));
  ::unlink(name.c_str());
  ::close(first.fd);
  waiting.join();
  ASSERT_EQ(second.outcome, Outcome::kLocked);
  EXPECT_TRUE(second.created);
  struct stat mine {};
  struct stat named {};
  ASSERT_EQ(::fstat(second.fd, &mine), 0);
  ASSERT_EQ(::stat(name.c_str(), &named), 0);
  EXPECT_EQ(mine.st_ino, named.st_ino);
  ::close(second.fd);
}

// A look opens a file that may be written but not read (mode 200, as a
// lock file or a temporary can be left) for writing, and can lock it; one
// that may be neither is not opened. As another user where the test runs
// as root, who could open either.
TEST(LockedOpen, ALookOpensAFileThatMayOnlyBeWritten) {
  const bool root = testing::can_become_other_user();
  const testing::SharedTempDir shared(0777);
  if (root && !shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const std::string written = shared.file("run.fit.lock"), closed = shared.file("run.bot.lock");
  for (const std::string& name : {written, closed}) {
    testing::write_file(name, "");
    if (root) {
      ASSERT_EQ(::chown(name.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
    }
  }
  ASSERT_EQ(::chmod(written.c_str(), 0200), 0);
  ASSERT_EQ(::chmod(closed.c_str(), 0), 0);
  const auto look = [&] {
    const int fd = open_to_look(written, O_NONBLOCK | O_CLOEXEC);
    const bool locked =
        fd >= 0 && (::fcntl(fd, F_GETFL) & O_ACCMODE) == O_WRONLY && lock_exclusive(fd, false) == 0;
    if (fd >= 0) ::close(fd);
    errno = 0;
    const bool refused = open_to_look(closed, O_NONBLOCK | O_CLOEXEC) == -1 && errno == EACCES;
    return locked && refused;
  };
  EXPECT_EQ(root ? testing::run_as_other_user(look) : std::optional<bool>(look()),
            std::optional<bool>(true));
}

}  // namespace
}  // namespace dorek
