#include "testing/other_user.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "testing/program_run.h"

namespace dorek::testing {
namespace {

namespace fs = std::filesystem;

// The folder lies under the system's folder for temporary files with the
// mode asked for, and goes with the object; the other user reaches it, runs
// a part and a program as that user and no other, and writes there.
TEST(OtherUser, ReachesTheSharedFolderAndRunsAsThatUser) {
  fs::path kept;
  {
    const SharedTempDir shared(01777);
    kept = shared.path();
    struct stat st {};
    ASSERT_EQ(::stat(shared.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 01777u);
    EXPECT_EQ(shared.path().parent_path(), fs::canonical(fs::temp_directory_path()));
    if (!can_become_other_user()) {
      EXPECT_FALSE(shared.reachable());
      GTEST_SKIP() << "needs root to act as user " << kOtherUser;
    }
    ASSERT_TRUE(shared.reachable()) << shared.path();
    EXPECT_EQ(run_as_other_user([] {
                return ::getuid() == kOtherUser && ::geteuid() == kOtherUser &&
                       ::getgid() == kOtherUser;
              }),
              std::optional<bool>(true));
    const std::vector<std::string> command =
        as_other_user({"/bin/sh", "-c", "id -u; id -G; echo x > made"});
    const ProgramRun run = run_binary(command.front(), {command.begin() + 1, command.end()},
                                      shared.path(), std::nullopt, std::chrono::seconds(30));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "65534\n65534\n");
    ASSERT_EQ(::stat(shared.file("made").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kOtherUser);

    // A file there is readable to that user; one in a folder open to its
    // owner alone is not, and the failure says so.
    write_file(shared.path() / "input.txt", "text\n");
    ::chmod(shared.file("input.txt").c_str(), 0644);
    EXPECT_TRUE(other_user_can_read(shared.path() / "input.txt"));
    fs::create_directory(shared.path() / "closed");
    ::chmod(shared.file("closed").c_str(), 0700);
    write_file(shared.path() / "closed" / "input.txt", "text\n");
    const ::testing::AssertionResult closed =
        other_user_can_read(shared.path() / "closed" / "input.txt");
    EXPECT_FALSE(closed);
    EXPECT_NE(std::string(closed.message()).find("cannot read"), std::string::npos)
        << closed.message();
  }
  EXPECT_FALSE(fs::exists(kept));
}

}  // namespace
}  // namespace dorek::testing
