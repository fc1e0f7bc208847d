#include "base/input_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// What stands at a name that a program would read, and what the rule
// makes of it: nothing there (ENOENT, or a "folder" that is a file) is
// the programs' "not found"; anything else names the system's reason.
TEST(InputOpenError, TellsAMissingFileFromOneThatCannotBeRead) {
  const testing::ScopedTempDir tmp;
  testing::write_file(tmp.path() / "run.ctl", "DOREKP-V4\n");
  const struct {
    const char* what;
    std::string name;
    int error;
    bool missing;
  } cases[] = {
      {"a file that can be read", tmp.file("run.ctl"), 0, false},
      {"nothing there", tmp.file("none.ctl"), ENOENT, true},
      {"a file taken for a folder", tmp.file("run.ctl/x.ctl"), ENOTDIR, true},
      {"a folder that is not there", tmp.file("none/x.ctl"), ENOENT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(input_open_error(c.name), c.error);
    if (c.error != 0) {
      EXPECT_EQ(is_missing_file_error(c.error), c.missing);
    }
  }
  EXPECT_FALSE(is_missing_file_error(EACCES));
  EXPECT_FALSE(is_missing_file_error(ELOOP));
}

TEST(InputOpenError, TheNoteNamesTheFileAndTheReason) {
  EXPECT_EQ(input_open_note("/home/me/stock/first.d7inp", EACCES),
            "NOTE:  The file \"/home/me/stock/first.d7inp\" cannot be opened for reading: "
            "Permission denied.");
  EXPECT_EQ(input_open_failure("x.fit", EACCES),
            "x.fit cannot be opened for reading: Permission denied");
}

// A file of mode 000, and one in a folder that may not be searched, as
// another user than their owner finds them (root, who runs the tests, is
// stopped by no mode).
TEST(InputOpenError, AFileClosedToTheUserIsNoMissingFile) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const testing::SharedTempDir shared(0777);
  ASSERT_TRUE(shared.reachable()) << shared.path();
  testing::write_file(shared.path() / "closed.d7inp", "DOREK-V7\n");
  fs::permissions(shared.path() / "closed.d7inp", fs::perms::none);
  fs::create_directory(shared.path() / "sub");
  testing::write_file(shared.path() / "sub" / "first.d7inp", "DOREK-V7\n");
  fs::permissions(shared.path() / "sub", fs::perms::none);
  for (const std::string& name : {shared.file("closed.d7inp"), shared.file("sub/first.d7inp")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testing::run_as_other_user([&] { return input_open_error(name) == EACCES; }), true);
  }
  fs::permissions(shared.path() / "sub", fs::perms::owner_all);
}

}  // namespace
}  // namespace dorek
