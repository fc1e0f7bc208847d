#include "base/file_calls.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>

#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// The copy that keeps an earlier file where the file system can neither
// swap nor link: its bytes and permissions; a name that is taken, a file
// that is not there and something that is no regular file fail, and leave
// nothing made.
TEST(FileCalls, ACopyKeepsTheBytesAndPermissions) {
  const testing::ScopedTempDir tmp;
  const std::string text(200000, 'x');
  testing::write_file(tmp.file("run.prj"), text + "end\n");
  ASSERT_EQ(::chmod(tmp.file("run.prj").c_str(), 0640), 0);
  fs::create_directory(tmp.path() / "folder");
  testing::write_file(tmp.file("taken"), "taken\n");
  FileCalls& calls = system_file_calls();
  ASSERT_EQ(calls.copy("run.prj", tmp.file("run.prj"), tmp.file("copy")), 0);
  EXPECT_EQ(testing::read_file(tmp.file("copy")), text + "end\n");
  struct stat st {};
  ASSERT_EQ(::stat(tmp.file("copy").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  const struct {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"run.prj", "taken", EEXIST},
      {"gone", "none", ENOENT},
      {"folder", "none", EINVAL},
  };
  for (const auto& c : cases) {
    errno = 0;
    EXPECT_EQ(calls.copy(c.from, tmp.file(c.from), tmp.file(c.to)), -1) << c.from;
    EXPECT_EQ(errno, c.error) << c.from;
  }
  EXPECT_EQ(testing::read_file(tmp.file("taken")), "taken\n");
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"copy", "folder", "run.prj", "taken"}));
}

// Calls whose writes take at most three bytes at a time, every other one
// interrupted by a signal before it takes any (EINTR); from the byte
// given on they take nothing, or fail with the error given.
class GrudgingWrites : public FileCalls {
 public:
  GrudgingWrites(size_t stop_at, int error) : stop_at_(stop_at), error_(error) {}
  ssize_t write(const std::string& name, int fd, const char* data, size_t size) override {
    if (interrupt_ = !interrupt_; interrupt_) {
      errno = EINTR;
      return -1;
    }
    if (taken_ >= stop_at_) {
      if (error_ == 0) return 0;
      errno = error_;
      return -1;
    }
    const ssize_t n = FileCalls::write(name, fd, data, std::min<size_t>(size, 3));
    if (n > 0) taken_ += static_cast<size_t>(n);
    return n;
  }

 private:
  size_t stop_at_;
  int error_;
  size_t taken_ = 0;
  bool interrupt_ = false;
};

// All of a buffer reaches the file through interrupted and short writes;
// a write that fails gives its error, and one that takes nothing without
// an error gives EIO rather than repeat forever.
TEST(FileCalls, WriteAllGoesOnUntilEveryByteIsWrittenOrAWriteFails) {
  const testing::ScopedTempDir tmp;
  const std::string text = "a line of the report\nand another\n";
  const struct {
    const char* what;
    size_t stop_at;
    int error;
    int result;
    size_t written;
  } cases[] = {
      {"every byte", text.size(), ENOSPC, 0, text.size()},
      {"a full disk", 7, ENOSPC, ENOSPC, 9},
      {"a write that takes nothing", 10, 0, EIO, 12},
  };
  for (const auto& c : cases) {
    const std::string name = tmp.file("run.fit");
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    GrudgingWrites calls(c.stop_at, c.error);
    EXPECT_EQ(write_all(calls, name, fd, text.data(), text.size()), c.result) << c.what;
    ::close(fd);
    EXPECT_EQ(testing::read_file(name), text.substr(0, c.written)) << c.what;
  }
}

}  // namespace
}  // namespace dorek
