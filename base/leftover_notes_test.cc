#include "base/leftover_notes.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

using testing::replace_all;

// The notes as the user reads them: {PATH} the file, {OWNER} whose it is,
// {WHO} the owner as ps takes it, {REMOVAL} what to do with it.
constexpr std::string_view kNotes =
    "NOTE:  \"{PATH}\" belongs to {OWNER}: a dorek7 or dorekp run that is still working may be "
    "using it, or one that was killed outright left it behind.\n"
    "NOTE:  Make sure that no dorek7 or dorekp process of {OWNER} is working on these files (ps -u "
    "{WHO} -f), then {REMOVAL} and run again.\n";

std::string notes_of(const std::string& path, const std::string& owner, const std::string& who,
                     const std::string& removal) {
  std::string text = replace_all(std::string(kNotes), "{REMOVAL}", removal);
  text = replace_all(text, "{OWNER}", owner);
  text = replace_all(text, "{WHO}", who);
  return replace_all(text, "{PATH}", path);
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The owner by name, by number where the system knows no name for the
// user, and nothing where no file is; removed by the run's user where it
// may, else by the owner or the system's administrator: another user's
// file in a sticky folder, seen by a third user, or by root that lacks the
// capability to act on the files of others (as in some containers), which
// the system refuses such a removal too.
TEST(LeftoverNotes, NameTheOwnerAndHowToClearTheFile) {
  {
    const testing::ScopedTempDir tmp;
    const std::string missing = tmp.file("run.bio.incomplete");
    EXPECT_EQ(file_owner(missing), "");
    EXPECT_EQ(leftover_notes(missing), std::vector<std::string>{});
  }
  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "the test's user has no name";
  const std::string own = me->pw_name;
  constexpr uid_t kNoName = 54321;  // no such user on these machines
  ASSERT_EQ(::getpwuid(kNoName), nullptr);
  using Seen = testing::Runner;
  const std::string remove = "remove \"{PATH}\"";
  const struct {
    const char* what;
    mode_t folder;
    uid_t folder_owner;  // 0: the test's user
    uid_t file_owner;    // 0: the test's user
    Seen seen;
    std::string owner, who, removal;
  } cases[] = {
      {"the user's own", 0755, 0, 0, Seen::kTestProcess, "user " + own, own, remove},
      {"a uid without a name", 0755, 0, kNoName, Seen::kTestProcess, "uid 54321", "54321", remove},
      {"root's, in a folder that anyone may write", 0777, 0, 0, Seen::kOtherUser, "user root",
       "root", remove},
      {"root's, in a sticky folder", 01777, 0, 0, Seen::kOtherUser, "user root", "root",
       "have user root or the system's administrator remove \"{PATH}\""},
      {"another's, in another's sticky folder, root without the capability", 01777,
       testing::kOtherUser, kNoName, Seen::kRootWithoutFowner, "uid 54321", "54321",
       "have uid 54321 or the system's administrator remove \"{PATH}\""},
      {"another's, in another's folder, root without the capability", 0777, testing::kOtherUser,
       kNoName, Seen::kRootWithoutFowner, "uid 54321", "54321", remove},
  };
  for (const auto& c : cases) {
    const bool root_only = c.file_owner != 0 || c.seen != Seen::kTestProcess;
    if (root_only && !testing::can_become_other_user()) {
      std::fprintf(stderr, "skipped (needs root): %s\n", c.what);
      continue;
    }
    const testing::SharedTempDir shared(c.folder);
    if (c.seen == Seen::kOtherUser && !shared.reachable())
      GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
    const std::string path = shared.file("run.prj.lock");
    testing::write_file(path, "");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    if (c.file_owner != 0) {
      ASSERT_EQ(::chown(path.c_str(), c.file_owner, c.file_owner), 0);
    }
    if (c.folder_owner != 0) {
      ASSERT_EQ(::chown(shared.path().c_str(), c.folder_owner, c.folder_owner), 0);
    }
    const std::string expected = notes_of(path, c.owner, c.who, c.removal);
    const auto notes_as_expected = [&] {
      const std::string notes = joined(leftover_notes(path));
      if (notes != expected) std::fprintf(stderr, "%s", notes.c_str());
      return notes == expected;
    };
    if (c.seen == Seen::kTestProcess) {
      EXPECT_EQ(file_owner(path), c.owner) << c.what;
    }
    EXPECT_EQ(testing::run_as(c.seen, notes_as_expected), std::optional<bool>(true)) << c.what;
  }
}

}  // namespace
}  // namespace dorek
