#include "base/file_rights.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

// What the rule says a process may do with a file, against what the
// system then lets it do: a rename over the file, and its removal (two
// files of one owner and mode, one for each). In a sticky folder only the
// file's owner, the folder's or a process that may act on the files of
// others may do either; root that lacks that capability (as in some
// containers) may not. Made as another user, as root without the
// capability, and as root; only where the test runs as root.
TEST(FileRights, ReplaceAndRemoveAsTheSystemAllows) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of other users";
  constexpr uid_t kThird = 54321;  // a user who owns a file and runs nothing
  constexpr uid_t kRoot = 0;
  using As = testing::Runner;
  const struct {
    const char* what;
    mode_t folder;
    uid_t folder_owner;
    uid_t file_owner;
    As as;
    bool allowed;
  } cases[] = {
      {"a third user's, sticky folder, another user", 01777, kRoot, kThird, As::kOtherUser, false},
      {"own, sticky folder, another user", 01777, kRoot, testing::kOtherUser, As::kOtherUser, true},
      {"a third user's, own sticky folder", 01777, testing::kOtherUser, kThird, As::kOtherUser,
       true},
      {"a third user's, open folder", 0777, kRoot, kThird, As::kOtherUser, true},
      {"a third user's, another's sticky folder, root without the capability", 01777,
       testing::kOtherUser, kThird, As::kRootWithoutFowner, false},
      {"a third user's, root's sticky folder, root without the capability", 01777, kRoot, kThird,
       As::kRootWithoutFowner, true},
      {"a third user's, another's open folder, root without the capability", 0777,
       testing::kOtherUser, kThird, As::kRootWithoutFowner, true},
      {"a third user's, another's sticky folder, root", 01777, testing::kOtherUser, kThird,
       As::kTestProcess, true},
  };
  for (const auto& c : cases) {
    const testing::SharedTempDir shared(c.folder);
    if (!shared.reachable())
      GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
    const std::string replaced = shared.file("run.fit"), removed = shared.file("run.fit.lock");
    for (const std::string& name : {replaced, removed}) {
      testing::write_file(name, "earlier\n");
      ASSERT_EQ(::chmod(name.c_str(), 0666), 0);
      ASSERT_EQ(::chown(name.c_str(), c.file_owner, c.file_owner), 0);
    }
    ASSERT_EQ(::chown(shared.path().c_str(), c.folder_owner, c.folder_owner), 0);
    const std::string made = shared.file("run.fit.incomplete-Test01");
    const auto as_the_rule_says = [&] {
      std::string reason;
      const int refusal = replace_refusal(replaced, reason);
      const bool may = may_remove(removed);
      testing::write_file(made, "new\n");
      const bool renamed = ::rename(made.c_str(), replaced.c_str()) == 0;
      const bool unlinked = ::unlink(removed.c_str()) == 0;
      const bool as_expected =
          renamed == c.allowed && unlinked == c.allowed && may == c.allowed &&
          refusal == (c.allowed ? 0 : EPERM) &&
          reason == (c.allowed ? ""
                               : "Operation not permitted: it belongs to another user, in a "
                                 "folder where only a file's owner may replace it");
      if (!as_expected)
        std::fprintf(stderr, "rename %d, unlink %d, may_remove %d, replace_refusal %d (%s)\n",
                     renamed, unlinked, may, refusal, reason.c_str());
      return as_expected;
    };
    EXPECT_EQ(testing::run_as(c.as, as_the_rule_says), std::optional<bool>(true)) << c.what;
  }
}

}  // namespace
}  // namespace dorek
