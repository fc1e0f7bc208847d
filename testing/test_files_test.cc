#include "testing/test_files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace dorek::testing {
namespace {

namespace fs = std::filesystem;

TEST(ScopedTempDir, OwnFolderRemovedAtTheEnd) {
  fs::path first, second;
  {
    const ScopedTempDir a;
    const ScopedTempDir b;
    first = a.path();
    second = b.path();
    EXPECT_NE(first, second);
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    EXPECT_EQ(first, fs::canonical(first));
    // Under the build tree, named after the test and the process.
    EXPECT_EQ(first.parent_path(), fs::canonical(fs::path(DOREK_BINARY_DIR) / "test-tmp"));
    EXPECT_NE(first.filename().string().find("ScopedTempDir.OwnFolderRemovedAtTheEnd-" +
                                             std::to_string(::getpid()) + "-"),
              std::string::npos);
    write_file(a.path() / "sub" / "f.txt", "text");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(TestFiles, WriteReadSplit) {
  const ScopedTempDir dir;
  write_file(dir.file("a.txt"), "one\r\ntwo\n\nlast");
  EXPECT_EQ(read_file(dir.file("a.txt")), "one\r\ntwo\n\nlast");
  EXPECT_EQ(split_lines(read_file(dir.file("a.txt"))),
            (std::vector<std::string>{"one\r", "two", "", "last"}));
  EXPECT_EQ(split_lines(""), std::vector<std::string>{});
  EXPECT_EQ(read_file(dir.file("missing.txt")), "");
}

}  // namespace
}  // namespace dorek::testing
