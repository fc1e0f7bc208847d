#include "base/output_lock.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

TEST(OutputLock, OneHolderAtATime) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.fit.lock");
  int error = 0;
  OutputLock first, second;
  EXPECT_EQ(first.acquire(name, error), OutputLock::Outcome::kHeld);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(fs::exists(name));
  // Another holder, in this process or another, waits for nothing.
  EXPECT_EQ(second.acquire(name, error), OutputLock::Outcome::kBusy);
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(second.acquire(name, error), OutputLock::Outcome::kHeld);
  {
    OutputLock third;
    EXPECT_EQ(third.acquire(name, error), OutputLock::Outcome::kBusy);
  }
  second.release();
}

TEST(OutputLock, ALockFileLeftBehindIsTakenOver) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bot.lock");
  testing::write_file(name, "");  // a holder killed outright leaves it
  int error = 0;
  {
    OutputLock lock;
    EXPECT_EQ(lock.acquire(name, error), OutputLock::Outcome::kHeld);
  }  // released with the object
  EXPECT_FALSE(fs::exists(name));
  OutputLock lock;
  EXPECT_EQ(lock.acquire(tmp.file("gone/run.bot.lock"), error), OutputLock::Outcome::kFailed);
  EXPECT_EQ(error, ENOENT);
}

// A link at the lock name: one to a regular file is locked through; one
// that leads nowhere is refused (lock_file_kind says so, and acquire
// fails) and nothing is made at its target.
TEST(OutputLock, ALinkAtTheName) {
  const testing::ScopedTempDir tmp;
  testing::write_file(tmp.file("real.lock"), "");
  fs::create_symlink("real.lock", tmp.path() / "linked.lock");
  fs::create_symlink("nowhere.lock", tmp.path() / "dangling.lock");
  fs::create_symlink(tmp.path(), tmp.path() / "folder.lock");
  const struct {
    const char* name;
    const char* kind;
  } kinds[] = {
      {"real.lock", ""},
      {"missing.lock", ""},
      {"linked.lock", ""},
      {"dangling.lock", "a dangling symbolic link"},
      {"folder.lock", "a symbolic link to a directory"},
  };
  for (const auto& k : kinds) EXPECT_EQ(lock_file_kind(tmp.file(k.name)), k.kind) << k.name;

  int error = 0;
  OutputLock through, again;
  EXPECT_EQ(through.acquire(tmp.file("linked.lock"), error), OutputLock::Outcome::kHeld);
  EXPECT_EQ(again.acquire(tmp.file("real.lock"), error), OutputLock::Outcome::kBusy);
  through.release();
  OutputLock dangling;
  EXPECT_EQ(dangling.acquire(tmp.file("dangling.lock"), error), OutputLock::Outcome::kFailed);
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs::exists(tmp.path() / "nowhere.lock"));
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "dangling.lock"));
}

}  // namespace
}  // namespace dorek
