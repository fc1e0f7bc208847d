#include "base/leftover_notes.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// The notes as the user reads them, with who owns the file and what to do.
std::vector<std::string> notes(const std::string& path, const std::string& owner,
                               const std::string& who, const std::string& removal) {
  return {"NOTE:  \"" + path + "\" belongs to " + owner +
              ": a dorek7 or dorekp run that is still working may be using it, or one that was "
              "killed outright left it behind.",
          "NOTE:  Make sure that no dorek7 or dorekp process of " + owner +
              " is working on these files (ps -u " + who + " -f), then " + removal +
              " and run again."};
}

// The owner by name, by number where the system knows no name for the
// user, and nothing where no file is; removed by the run's user where it
// may, else by the owner or the system's administrator (another user's
// file in a sticky folder, the notes made as the other user).
TEST(LeftoverNotes, NameTheOwnerAndHowToClearTheFile) {
  const testing::ScopedTempDir tmp;
  const std::string missing = tmp.file("run.bio.incomplete");
  EXPECT_EQ(file_owner(missing), "");
  EXPECT_EQ(leftover_notes(missing), std::vector<std::string>{});

  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "the test's user has no name";
  const std::string own = me->pw_name;
  const std::string mine = tmp.file("run.bot.lock");
  testing::write_file(mine, "");
  ASSERT_EQ(::chmod(mine.c_str(), 0), 0);
  EXPECT_EQ(file_owner(mine), "user " + own);
  EXPECT_EQ(leftover_notes(mine), notes(mine, "user " + own, own, "remove \"" + mine + "\""));

  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of other users";
  constexpr uid_t kNoName = 54321;  // no such user on these machines
  ASSERT_EQ(::getpwuid(kNoName), nullptr);
  ASSERT_EQ(::chown(mine.c_str(), kNoName, kNoName), 0);
  EXPECT_EQ(file_owner(mine), "uid 54321");
  EXPECT_EQ(leftover_notes(mine), notes(mine, "uid 54321", "54321", "remove \"" + mine + "\""));

  for (const mode_t folder : {01777, 0777}) {
    const testing::SharedTempDir shared(folder);
    if (!shared.reachable())
      GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
    const std::string lock = shared.file("run.prj.lock");
    testing::write_file(lock, "");
    ASSERT_EQ(::chmod(lock.c_str(), 0600), 0);
    const std::string removal =
        folder == 01777 ? "have user root or the system's administrator remove \"" + lock + "\""
                        : "remove \"" + lock + "\"";
    const std::vector<std::string> expected = notes(lock, "user root", "root", removal);
    EXPECT_EQ(testing::run_as_other_user([&] { return leftover_notes(lock) == expected; }),
              std::optional<bool>(true))
        << std::oct << folder;
  }
}

// The stop on an output's lock file: the notes follow the message only
// where a file stands at the name that the run may not open; a folder
// that is not there or takes no file is the message alone.
TEST(LeftoverNotes, FollowTheStopOnALockFileThatCannotBeOpened) {
  const testing::ScopedTempDir tmp;
  const std::string lock = tmp.file("run.bio.lock");
  testing::write_file(lock, "");
  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "the test's user has no name";
  const std::string own = me->pw_name;
  const struct {
    const char* what;
    std::string lock;
    int error_number;
    bool notes;
  } cases[] = {
      {"a file that may not be opened", lock, EACCES, true},
      {"a folder that takes no file", tmp.file("run.bot.lock"), EACCES, false},
      {"a folder that is not there", tmp.file("gone/run.det.lock"), ENOENT, false},
  };
  for (const auto& c : cases) {
    StringConsole console;
    EXPECT_THROW(lock_file_failure(console, c.lock, c.error_number), OutputFailure) << c.what;
    std::string expected = output_failure_message(c.lock, c.error_number) + "\n";
    if (c.notes)
      for (const std::string& line : notes(c.lock, "user " + own, own, "remove \"" + c.lock + "\""))
        expected += line + "\n";
    EXPECT_EQ(console.output(), expected) << c.what;
  }
}

}  // namespace
}  // namespace dorek
