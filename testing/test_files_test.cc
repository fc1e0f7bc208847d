/*
 * Checks the file helpers. Each ScopedTempDir gets its own empty, canonical folder, named after
 * the test and process or after an mkdtemp template, and removes it with its contents.
 * someone_waits_for_lock sees a blocked flock on that file only. Whole files round-trip byte for
 * byte.
 */
#include "testing/test_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "testing/program_run.h"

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
    // A file in a subfolder shows that the destructor removes a folder that is not empty.
    write_file(a.path() / "sub" / "f.txt", "text");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(second));
}

TEST(ScopedTempDir, FromATemplateHasItsLength) {
  const std::string pattern = (fs::temp_directory_path() / "dorek-length-XXXXXX").string();
  fs::path first;
  {
    const ScopedTempDir a(pattern);
    const ScopedTempDir b(pattern);
    first = a.path();
    EXPECT_NE(first, b.path());
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_TRUE(fs::is_empty(first));
    // mkdtemp fills the six X's in place, so the path keeps the template's length after the
    // canonical temp folder.
    EXPECT_EQ(first.string().size(), fs::canonical(fs::temp_directory_path()).string().size() +
                                         std::string_view("/dorek-length-XXXXXX").size());
    // "dorek-length-" plus the six filled characters is 19 long, so it starts 19 from the end.
    EXPECT_EQ(first.string().rfind("dorek-length-"), first.string().size() - 19);
    write_file(a.path() / "sub" / "f.txt", "text");
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_THROW(ScopedTempDir("/nonexistent-folder/x-XXXXXX"), std::runtime_error);
}

TEST(TestFiles, SomeoneWaitsForLock) {
  const ScopedTempDir dir;
  const std::string name = dir.file("shared.sum");
  write_file(name, "");
  write_file(dir.file("other.sum"), "");
  // holder takes the exclusive lock first, so the thread's flock blocks and shows as a waiter.
  const int holder = ::open(name.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  EXPECT_FALSE(someone_waits_for_lock(name));
  std::thread waiter([&] {
    const int fd = ::open(name.c_str(), O_RDONLY);
    ::flock(fd, LOCK_EX);
    ::close(fd);
  });
  EXPECT_TRUE(wait_until([&] { return someone_waits_for_lock(name); }));
  // The match is by device and inode, so a waiter on shared.sum does not count for other.sum.
  EXPECT_FALSE(someone_waits_for_lock(dir.file("other.sum")));
  ::close(holder);
  waiter.join();
  EXPECT_FALSE(someone_waits_for_lock(name));
  // A missing file fails stat and counts as no waiter.
  EXPECT_FALSE(someone_waits_for_lock(dir.file("missing.sum")));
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
