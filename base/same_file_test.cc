#include "base/same_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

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
