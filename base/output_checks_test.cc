#include "base/output_checks.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// A temporary under the fixed name that may be another running writer's:
// one whose lock is held, and one that cannot be opened to see (another
// user's of mode 600 in a folder that both may write: the check runs as
// that user when the test runs as root, else the file is the test's own
// with mode 000), and the user's own of mode 000 (as root: the other
// user's, the check run as that user). The check before any work and the
// opening of the file stop naming it, with notes that name its owner and
// say how to clear it, and leave it as it is; one that a killed run left
// passes the check and stays for the clean-up.
TEST(OutputChecks, AFixedTemporaryThatMayBeARunningWritersStopsTheRunAndStays) {
  const bool root = testing::can_become_other_user();
  const testing::SharedTempDir shared(0777);
  if (root && !shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  enum class Kind { kHeld, kUnopenable, kOwnUnopenable, kLeftover };
  const char* const unopenable =
      "Its temporary file \"{TEMP}\" may be a running "
      "program's (it cannot be opened: Permission denied)";
  const struct {
    const char* what;
    Kind kind;
    const char* reason;  // empty: no stop
  } cases[] = {
      {"held by a running writer", Kind::kHeld, "Device or resource busy"},
      {"another user's", Kind::kUnopenable, unopenable},
      {"the user's own of mode 000", Kind::kOwnUnopenable, unopenable},
      {"left by a killed run", Kind::kLeftover, ""},
  };
  // The user who owns the file: the test's own, or the other user's when
  // the test runs as root and the file is that user's own.
  const struct passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr) << "the test's user has no name";
  const std::string own_name = me->pw_name;
  const auto owner = [&](Kind kind) -> std::string {
    if (root) return kind == Kind::kOwnUnopenable ? "nobody" : "root";
    return own_name;
  };
  for (const auto& c : cases) {
    const std::string name = shared.file("run.bio");
    const std::string temporary = name + ".incomplete";
    write_file(temporary, "another run's trials\n");
    int holder = -1;
    if (c.kind == Kind::kHeld) {
      holder = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    }
    if (c.kind == Kind::kUnopenable) {
      ASSERT_EQ(::chmod(temporary.c_str(), root ? 0600 : 0), 0);
    }
    if (c.kind == Kind::kOwnUnopenable) {
      if (root) {
        ASSERT_EQ(::chown(temporary.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
      }
      ASSERT_EQ(::chmod(temporary.c_str(), 0), 0);
    }
    std::string expected;
    if (*c.reason != '\0')
      expected = "FATAL: Cannot write output file \"" + name +
                 "\": " + testing::replace_all(c.reason, "{TEMP}", temporary) + ".\n";
    if (c.kind == Kind::kUnopenable || c.kind == Kind::kOwnUnopenable) {
      const std::string user = owner(c.kind);
      expected += "NOTE:  \"" + temporary + "\" belongs to user " + user +
                  ": a dorek7 or dorekp run that is still working may be using it, or one that "
                  "was killed outright left it behind.\n"
                  "NOTE:  Make sure that no dorek7 or dorekp process of user " +
                  user + " is working on these files (ps -u " + user + " -f), then remove \"" +
                  temporary + "\" and run again.\n";
    }
    // Both the check and the opening; true when each did as expected.
    const auto check = [&] {
      bool as_expected = true;
      StringConsole console;
      try {
        check_fixed_temporary(name, ".incomplete", console);
        as_expected = expected.empty();
      } catch (const OutputFailure&) {
        as_expected = !expected.empty();
      }
      as_expected = as_expected && console.output() == expected;
      if (expected.empty()) return as_expected;
      console.clear();
      OutputFile out;
      try {
        out.open(name, console, ".incomplete");
        as_expected = false;
      } catch (const OutputFailure&) {
      }
      if (console.output() != expected) std::fprintf(stderr, "%s", console.output().c_str());
      return as_expected && console.output() == expected;
    };
    const std::optional<bool> done =
        (c.kind == Kind::kUnopenable || c.kind == Kind::kOwnUnopenable) && root
            ? testing::run_as_other_user(check)
            : std::optional<bool>(check());
    EXPECT_EQ(done, std::optional<bool>(true)) << c.what;
    if (holder >= 0) ::close(holder);
    ::chmod(temporary.c_str(), 0600);
    EXPECT_EQ(read_file(temporary), "another run's trials\n") << c.what;
    EXPECT_EQ(testing::folder_entries(shared.path()),
              std::vector<std::string>{"run.bio.incomplete"})
        << c.what;
    fs::remove(temporary);
  }
}

// The check before any work that every earlier output can be replaced, run
// as another user in a sticky folder (as the system's folder for temporary
// files is) and in one that anyone may write: a file of another user that
// anyone may write cannot be replaced in the sticky folder, one's own can,
// and so can any in the other folder; a file that the user may not write
// is refused in both; a name that leads to nothing yet passes. Through a
// link, the file at its end counts. Only where the test can act as
// another user.
TEST(OutputChecks, AFileThatARenameCouldNotReplace) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const std::string not_own =
      "Operation not permitted: it belongs to another user, in a folder where only a file's "
      "owner may replace it";
  const struct {
    const char* what;
    mode_t folder;
    bool own;            // the file belongs to the user who runs the check
    mode_t mode;         // 0: no file
    bool linked;         // the name is a link to the file
    std::string reason;  // empty: it can be replaced
  } cases[] = {
      {"another's, sticky folder", 01777, false, 0666, false, not_own},
      {"another's through a link, sticky folder", 01777, false, 0666, true, not_own},
      {"own, sticky folder", 01777, true, 0644, false, ""},
      {"no file yet, sticky folder", 01777, true, 0, false, ""},
      {"another's, open folder", 0777, false, 0666, false, ""},
      {"read-only, open folder", 0777, false, 0644, false, "Permission denied"},
      {"read-only, sticky folder", 01777, false, 0644, false, "Permission denied"},
  };
  for (const auto& c : cases) {
    const testing::SharedTempDir shared(c.folder);
    if (!shared.reachable())
      GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
    const std::string file = shared.file("run.fit");
    if (c.mode != 0) {
      write_file(file, "earlier\n");
      ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
      if (c.own) {
        ASSERT_EQ(::chown(file.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
      }
    }
    const std::string name = c.linked ? shared.file("other.fit") : file;
    if (c.linked) fs::create_symlink("run.fit", name);
    const std::string expected =
        c.reason.empty() ? ""
                         : "FATAL: Cannot write output file \"" + name + "\": " + c.reason + ".\n";
    const std::optional<bool> done = testing::run_as_other_user([&] {
      StringConsole console;
      bool stopped = false;
      try {
        check_can_replace({shared.file("new.rdat"), name}, console);
      } catch (const OutputFailure&) {
        stopped = true;
      }
      if (console.output() != expected) std::fprintf(stderr, "%s", console.output().c_str());
      return stopped == !expected.empty() && console.output() == expected;
    });
    EXPECT_EQ(done, std::optional<bool>(true)) << c.what;
    if (c.mode != 0) {
      EXPECT_EQ(read_file(file), "earlier\n") << c.what;
    }
  }
}

// The check before any work: a summary file that could not be appended
// to stops the run with the message of an output; nothing is made.
TEST(OutputChecks, ASummaryFileThatCannotBeAppendedTo) {
  const testing::ScopedTempDir tmp;
  write_file(tmp.file("there.sum"), "header\n");
  fs::create_directory(tmp.path() / "folder.sum");
  ASSERT_EQ(::mkfifo(tmp.file("pipe.sum").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* reason;  // empty: it can be appended to
  } cases[] = {
      {"there.sum", ""},
      {"new.sum", ""},
      {"gone/new.sum", "No such file or directory"},
      {"folder.sum", "Is a directory"},
      {"pipe.sum", "It is a named pipe (FIFO), not a regular file"},
  };
  for (const auto& c : cases) {
    StringConsole console;
    const std::string name = tmp.file(c.name);
    if (*c.reason == '\0') {
      check_can_append(name, console);
      EXPECT_EQ(console.output(), "") << c.name;
    } else {
      EXPECT_THROW(check_can_append(name, console), OutputFailure) << c.name;
      EXPECT_EQ(console.output(),
                "FATAL: Cannot write output file \"" + name + "\": " + c.reason + ".\n");
    }
  }
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"folder.sum", "pipe.sum", "there.sum"}));
  EXPECT_EQ(read_file(tmp.file("there.sum")), "header\n");
}

// A summary file that is one of the run's own files stops with a message
// that names both, the first of them that it is; another goes through.
TEST(OutputChecks, ASummaryFileThatIsOneOfTheRunsOwnFiles) {
  const testing::ScopedTempDir tmp;
  write_file(tmp.file("run.d7inp"), "input\n");
  fs::create_symlink("run.d7inp", tmp.path() / "input.sum");
  const std::vector<OwnFile> own = {{tmp.file("run.d7inp"), "input file"},
                                    {tmp.file("run.fit"), "output"},
                                    {tmp.file("run.fit.lock"), "lock file"}};
  StringConsole console;
  check_not_own_file(tmp.file("dorek.sum"), own, console);
  EXPECT_EQ(console.output(), "");
  EXPECT_THROW(check_not_own_file(tmp.file("input.sum"), own, console), OutputFailure);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + tmp.file("input.sum") +
                "\": It is the same file as the run's input file \"" + tmp.file("run.d7inp") +
                "\".\n"
                "NOTE:  The run writes nothing; give a summary file that is not one of its own "
                "files.\n");
  console.clear();
  EXPECT_THROW(check_not_own_file(tmp.file("run.fit.lock"), own, console), OutputFailure);
  EXPECT_NE(console.output().find("It is the same file as the run's lock file \"" +
                                  tmp.file("run.fit.lock") + "\".\n"),
            std::string::npos)
      << console.output();
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"input.sum", "run.d7inp"}));
}

// A file that the run never removes stops it when it is one that the run
// makes, under that name, through a link at either name or as a second
// name, and the message names the first such file made; files apart, and
// made files not there yet, go through.
TEST(OutputChecks, ASparedFileThatIsOneTheRunMakes) {
  const struct {
    const char* what;
    const char* made;  // the made file that is the input, or nullptr
    bool link;         // the input run.d7inp is a link to it
    bool hard_link;    // the input run.d7inp is a second name of it
  } cases[] = {
      {"files apart", nullptr, false, false},
      {"a made file that is the input through a link", "run.fit.lock", true, false},
      {"a made file that is a link to the input", "run.bio.incomplete", false, false},
      {"a made file that is a second name of the input", "run.prn", false, true},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string input = tmp.file("run.d7inp");
    if (c.link) {
      write_file(tmp.file(c.made), "input\n");
      fs::create_symlink(c.made, input);
    } else {
      write_file(input, "input\n");
      if (c.hard_link) fs::create_hard_link(input, tmp.file(c.made));
      if (c.made != nullptr && !c.hard_link) fs::create_symlink("run.d7inp", tmp.file(c.made));
    }
    const std::vector<OwnFile> spared = {{tmp.file("dorek.sum"), "summary file"},
                                         {input, "input file"}};
    const std::vector<std::string> made = {tmp.file("run.fit"), tmp.file("run.fit.lock"),
                                           tmp.file("run.bio.incomplete"), tmp.file("run.prn")};
    const std::vector<std::string> before = testing::folder_entries(tmp.path());
    StringConsole console;
    if (c.made == nullptr) {
      check_spared_files(spared, made, console);
      EXPECT_EQ(console.output(), "") << c.what;
    } else {
      EXPECT_THROW(check_spared_files(spared, made, console), OutputFailure) << c.what;
      EXPECT_EQ(console.output(),
                "FATAL: Cannot write output file \"" + tmp.file(c.made) +
                    "\": It is the same file as the run's input file \"" + input +
                    "\".\n"
                    "NOTE:  The run writes nothing and removes nothing: it would replace or "
                    "remove that file as it works. Give the input file a name that is none of the "
                    "run's outputs, lock files or temporaries.\n")
          << c.what;
    }
    EXPECT_EQ(testing::folder_entries(tmp.path()), before) << c.what;
  }
}

}  // namespace
}  // namespace dorek
