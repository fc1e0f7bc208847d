#include "base/same_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// The folder that a file lies in, as a path names it.
TEST(SameFile, TheFolderOfAPath) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {
      {"run.fit", "."},  {"store/run.fit", "store"}, {"/work/a/run.fit", "/work/a"},
      {"/run.fit", "/"}, {"../run.fit", ".."},       {"./run.fit", "."},
  };
  for (const auto& c : cases) EXPECT_EQ(folder_of(c.path), c.folder) << c.path;
}

// A file held open bears its name until another file takes the name or
// the name goes; through a link only when links are followed.
TEST(SameFile, AFileHeldBearsItsNameUntilItIsReplacedOrRemoved) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum"), link = tmp.file("my.sum");
  write_file(name, "header\n");
  fs::create_symlink("dorek.sum", link);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat held {};
  EXPECT_TRUE(bears_name(fd, name, Links::kNotFollowed, held));
  EXPECT_EQ(held.st_size, 7);
  EXPECT_TRUE(bears_name(fd, link, Links::kFollowed));
  EXPECT_FALSE(bears_name(fd, link, Links::kNotFollowed));
  EXPECT_TRUE(bears_name(held, name, Links::kFollowed));
  write_file(tmp.file("new.sum"), "header\n");
  ASSERT_EQ(::rename(tmp.file("new.sum").c_str(), name.c_str()), 0);
  EXPECT_FALSE(bears_name(fd, name, Links::kNotFollowed));
  EXPECT_FALSE(bears_name(held, link, Links::kFollowed));
  ASSERT_EQ(::unlink(name.c_str()), 0);
  EXPECT_FALSE(bears_name(fd, name, Links::kFollowed));
  ::close(fd);
}

}  // namespace
}  // namespace dorek
