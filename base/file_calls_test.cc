#include "base/file_calls.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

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

}  // namespace
}  // namespace dorek
