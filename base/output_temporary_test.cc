#include "base/output_temporary.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek::output_detail {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// What a look at a temporary finds, and what it leaves: a file that no
// writer holds any more goes (with remove), one that a writer holds stays,
// and so does anything that no writer makes (a link); nothing there is
// gone already.
TEST(OutputTemporary, ALookTellsALeftoverFromARunningWritersFile) {
  enum class At { kNothing, kLeftover, kHeld, kLink };
  const struct {
    const char* what;
    At at;
    bool remove;
    Leftover found;
    bool stays;
  } cases[] = {
      {"nothing", At::kNothing, true, Leftover::kGone, false},
      {"a killed writer's, removed", At::kLeftover, true, Leftover::kGone, false},
      {"a killed writer's, only looked at", At::kLeftover, false, Leftover::kGone, true},
      {"a running writer's", At::kHeld, true, Leftover::kHeld, true},
      {"a link", At::kLink, true, Leftover::kNotAFile, true},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string path = tmp.file("run.bio.incomplete");
    int holder = -1;
    if (c.at == At::kLeftover || c.at == At::kHeld) write_file(path, "trials\n");
    if (c.at == At::kHeld) {
      holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    if (c.at == At::kLink) {
      write_file(tmp.file("elsewhere"), "trials\n");
      fs::create_symlink("elsewhere", path);
    }
    const TemporaryLook look = look_at_temporary(path, c.remove);
    EXPECT_EQ(look.found, c.found) << c.what;
    std::error_code ec;
    EXPECT_EQ(fs::exists(fs::symlink_status(path, ec)), c.stays) << c.what;
    if (c.at == At::kLink) {
      EXPECT_EQ(read_file(tmp.file("elsewhere")), "trials\n");
    }
    if (holder >= 0) ::close(holder);
  }
}

// One that cannot be opened to see (another user's of mode 600, looked at
// as a third user) may be a running writer's: it stays, and the look says
// which step failed and why. Only where the test can act as another user.
TEST(OutputTemporary, OneThatCannotBeOpenedIsUnseenAndStays) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const testing::SharedTempDir shared(0777);
  if (!shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const std::string path = shared.file("run.bio.incomplete");
  write_file(path, "trials\n");
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(testing::run_as_other_user([&] {
              const TemporaryLook look = look_at_temporary(path, true);
              return look.found == Leftover::kUnseen && std::string(look.step) == "opened" &&
                     look.error_number == EACCES &&
                     unseen_temporary_reason(path, look) ==
                         "Its temporary file \"" + path +
                             "\" may be a running program's (it cannot be opened: Permission "
                             "denied)";
            }),
            std::optional<bool>(true));
  EXPECT_EQ(read_file(path), "trials\n");
}

// The names of a target's own: unique_name draws six letters or digits
// after the mark, and files_named_after finds the regular files of that
// form beside the target (and, with bare, the mark alone), nothing else,
// and none of the files spared (a run's own, named in that form or led to
// through a link).
TEST(OutputTemporary, NamesOfItsOwnBesideTheTarget) {
  const testing::ScopedTempDir tmp;
  const std::string target = tmp.file("run.bot");
  const std::string drawn = unique_name(target, kKeptMark);
  ASSERT_EQ(drawn.size(), target.size() + std::string(".earlier-").size() + 6);
  EXPECT_TRUE(drawn.starts_with(target + ".earlier-"));
  EXPECT_TRUE(std::all_of(drawn.end() - 6, drawn.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c));
  })) << drawn;
  for (const char* name :
       {"run.bot.earlier", "run.bot.earlier-a8Bx2Q", "run.bot.earlier-Zz0000",
        "run.bot.earlier-toolong1", "run.bot.earlier-sh", "run.bot.earlier-ab.def",
        "other.bot.earlier-abcdef", "run.bot.incomplete-abcdef", "xrun.bot.earlier-abcdef"})
    write_file(tmp.path() / name, "x");
  fs::create_symlink("run.bot", tmp.path() / "run.bot.earlier-Link01");
  fs::create_directory(tmp.path() / "run.bot.earlier-Fold01");
  write_file(tmp.path() / "run.bot.earlier-Sum001", "a summary line\n");
  write_file(tmp.path() / "run.bot.earlier-Inp001", "an input\n");
  fs::create_symlink("run.bot.earlier-Inp001", tmp.path() / "run.d7inp");
  const std::vector<std::string> spared = {tmp.file("run.bot.earlier-Sum001"),
                                           tmp.file("run.d7inp")};
  const auto found = [&](bool bare) {
    std::vector<std::string> names;
    for (const std::string& path : files_named_after(target, kKeptMark, bare, spared))
      names.push_back(fs::path(path).filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  EXPECT_EQ(found(false),
            (std::vector<std::string>{"run.bot.earlier-Zz0000", "run.bot.earlier-a8Bx2Q"}));
  EXPECT_EQ(found(true), (std::vector<std::string>{"run.bot.earlier", "run.bot.earlier-Zz0000",
                                                   "run.bot.earlier-a8Bx2Q"}));
  EXPECT_EQ(files_named_after(tmp.file("gone/run.bot"), kKeptMark, true, {}),
            std::vector<std::string>{});
}

// A checked name is found again from a look at the file that bears it,
// and only from that file: not from a file that a user named in the same
// form, one of another target, nor the same file once it has changed.
TEST(OutputTemporary, ACheckedNameTellsTheFileItWasMadeFor) {
  const testing::ScopedTempDir tmp;
  const std::string target = tmp.file("run.prj");
  write_file(tmp.file("earlier"), "earlier report\n");
  struct stat earlier {};
  ASSERT_EQ(::lstat(tmp.file("earlier").c_str(), &earlier), 0);
  const std::string kept = checked_name(target, kKeptMark, earlier, 0);
  ASSERT_TRUE(kept.starts_with(target + ".earlier-")) << kept;
  EXPECT_NE(checked_name(target, kKeptMark, earlier, 1), kept);
  EXPECT_NE(checked_name(tmp.file("run.prb"), kKeptMark, earlier, 0),
            tmp.file("run.prb") + kept.substr(target.size()));
  fs::rename(tmp.file("earlier"), kept);
  struct stat seen {};
  ASSERT_EQ(::lstat(kept.c_str(), &seen), 0);
  EXPECT_TRUE(bears_checked_name(kept, target, kKeptMark, seen));
  EXPECT_TRUE(
      bears_checked_name(checked_name(target, kKeptMark, seen, 7), target, kKeptMark, seen));
  EXPECT_FALSE(bears_checked_name(kept, tmp.file("run.prb"), kKeptMark, seen));
  EXPECT_FALSE(bears_checked_name(target + ".incomplete" + kept.substr(target.size() + 8), target,
                                  kKeptMark, seen));
  const std::string user_named = target + ".earlier-Bio001";
  write_file(user_named, "earlier report\n");
  struct stat users {};
  ASSERT_EQ(::lstat(user_named.c_str(), &users), 0);
  EXPECT_FALSE(bears_checked_name(user_named, target, kKeptMark, users));
  testing::write_file(kept, "earlier report, changed\n");
  ASSERT_EQ(::lstat(kept.c_str(), &seen), 0);
  EXPECT_FALSE(bears_checked_name(kept, target, kKeptMark, seen));
}

// A temporary under a fixed name takes the place of what a killed writer
// left there (a file no writer holds, a link) and is locked from the
// start; one that a running writer holds is not taken (EBUSY).
TEST(OutputTemporary, AFixedNameTakesTheLeftoversPlaceNotAWritersFile) {
  const testing::ScopedTempDir tmp;
  const std::string target = tmp.file("run.bio");
  const std::string fixed = target + ".incomplete";
  write_file(tmp.file("elsewhere"), "kept\n");
  for (const bool link : {false, true}) {
    if (link) {
      fs::create_symlink("elsewhere", fixed);
    } else {
      write_file(fixed, "left by a killed run\n");
    }
    std::string temporary;
    TemporaryLook unseen;
    const int fd = create_temporary(target, ".incomplete", temporary, unseen);
    ASSERT_GE(fd, 0) << link;
    EXPECT_EQ(temporary, fixed);
    EXPECT_FALSE(fs::is_symlink(fixed)) << link;
    EXPECT_EQ(read_file(fixed), "") << link;
    EXPECT_EQ(look_at_temporary(fixed, true).found, Leftover::kHeld) << link;
    std::string second;
    errno = 0;
    EXPECT_EQ(create_temporary(target, ".incomplete", second, unseen), -1) << link;
    EXPECT_EQ(errno, EBUSY) << link;
    EXPECT_EQ(unseen.found, Leftover::kGone) << link;
    ::close(fd);
    fs::remove(fixed);
  }
  EXPECT_EQ(read_file(tmp.file("elsewhere")), "kept\n");
  EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"elsewhere"});
}

}  // namespace
}  // namespace dorek::output_detail
