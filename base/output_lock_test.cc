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

}  // namespace
}  // namespace dorek
