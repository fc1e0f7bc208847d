#include "base/same_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

// Two names of one file: the same name, a symbolic link (or a chain of
// them, or a folder link above it) and a hard link, compared by device and
// inode; and where no file is there yet, the path that a file made at the
// name would have. Other files, or names that would make two files, are
// not one.
TEST(SameFile, ThroughLinksOrAtOnePath) {
  const testing::ScopedTempDir tmp;
  write_file(tmp.file("run.fit"), "report\n");
  write_file(tmp.file("other.fit"), "report\n");
  fs::create_directory(tmp.path() / "sub");
  fs::create_symlink("run.fit", tmp.path() / "link.sum");
  fs::create_symlink("link.sum", tmp.path() / "chain.sum");
  fs::create_symlink("../run.fit", tmp.path() / "sub" / "up.sum");
  fs::create_directory_symlink(".", tmp.path() / "here");
  fs::create_hard_link(tmp.path() / "run.fit", tmp.path() / "hard.sum");
  fs::create_symlink("run.fit.lock", tmp.path() / "lock.sum");  // no lock file yet
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"run.fit", "run.fit", true},       {"link.sum", "run.fit", true},
      {"run.fit", "chain.sum", true},     {"sub/up.sum", "run.fit", true},
      {"here/run.fit", "run.fit", true},  {"hard.sum", "run.fit", true},
      {"lock.sum", "run.fit.lock", true}, {"sub/../new.sum", "new.sum", true},
      {"other.fit", "run.fit", false},    {"link.sum", "other.fit", false},
      {"lock.sum", "run.fit", false},     {"new.sum", "run.fit", false},
      {"new.sum", "sub/new.sum", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_file(tmp.file(c.a), tmp.file(c.b)), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_file(tmp.file(c.b), tmp.file(c.a)), c.same) << c.b << " " << c.a;
  }
}

}  // namespace
}  // namespace dorek
