#include "base/output_lock.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <barrier>
#include <cerrno>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/leftover_notes.h"
#include "base/lock_mark.h"
#include "base/output_failure.h"
#include "testing/other_user.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

TEST(OutputLock, OneHolderAtATime) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.fit.lock");
  int error = 0;
  OutputLock first, second;
  EXPECT_EQ(first.acquire(name, error), OutputLock::Outcome::kHeld);
  EXPECT_TRUE(first.held());
  EXPECT_TRUE(fs::exists(name));
  // Another holder, in this process or another, waits for nothing.
  EXPECT_EQ(second.acquire(name, error), OutputLock::Outcome::kBusy);
  EXPECT_FALSE(second.held());
  first.release();
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(second.acquire(name, error), OutputLock::Outcome::kHeld);
  {
    OutputLock third;
    EXPECT_EQ(third.acquire(name, error), OutputLock::Outcome::kBusy);
  }
  second.release();
}

TEST(OutputLock, ALockFileLeftBehindIsTakenOver) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bot.lock");
  testing::write_file(name, "");  // a holder killed outright leaves it
  int error = 0;
  {
    OutputLock lock;
    EXPECT_EQ(lock.acquire(name, error), OutputLock::Outcome::kHeld);
  }  // released with the object
  EXPECT_FALSE(fs::exists(name));
  OutputLock lock;
  EXPECT_EQ(lock.acquire(tmp.file("gone/run.bot.lock"), error), OutputLock::Outcome::kFailed);
  EXPECT_EQ(error, ENOENT);
}

// A link at the lock name: one that leads nowhere or to something other
// than a regular file is a kind that the programs refuse before any work
// (lock_file_kind); one to a regular file is none.
TEST(OutputLock, TheKindOfALinkAtTheName) {
  const testing::ScopedTempDir tmp;
  testing::write_file(tmp.file("real.lock"), "");
  fs::create_symlink("real.lock", tmp.path() / "linked.lock");
  fs::create_symlink("nowhere.lock", tmp.path() / "dangling.lock");
  fs::create_symlink(tmp.path(), tmp.path() / "folder.lock");
  const struct {
    const char* name;
    const char* kind;
  } kinds[] = {
      {"real.lock", ""},
      {"missing.lock", ""},
      {"linked.lock", ""},
      {"dangling.lock", "a dangling symbolic link"},
      {"folder.lock", "a symbolic link to a directory"},
  };
  for (const auto& k : kinds) EXPECT_EQ(lock_file_kind(tmp.file(k.name)), k.kind) << k.name;
}

// A lock name that is a link is refused, whatever it leads to, and the file
// behind it is neither emptied, written nor locked: a symbolic link to a
// file of another's (which someone who may write the folder could plant
// there), a second name of it (a hard link), a link to the lock file of
// another folder's run (left by a killed run, or held), a link that leads
// nowhere (nothing is made at its end). The stop names the lock file and
// what to do.
TEST(OutputLock, ALinkAtTheNameIsRefusedAndTheFileBehindItLeftAsItIs) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  fs::create_directory(dir / "other");
  const std::string kept = "the victim's file\n";
  testing::write_file(dir / "keep.txt", kept);
  // Another folder's runs: one killed outright, one still running.
  testing::leave_locks_of_a_killed_run({tmp.file("other/left.bot"), tmp.file("other/left.bio")});
  const std::string left_sign = testing::read_file(dir / "other" / "left.bio.lock");
  OutputLocks running;
  ASSERT_FALSE(running.acquire({tmp.file("other/live.bot"), tmp.file("other/live.bio")}).refused());
  const std::string live_sign = testing::read_file(dir / "other" / "live.bio.lock");
  const struct {
    const char* what;
    const char* behind;          // the file behind the lock name (none: nothing)
    bool hard;                   // a second name of it, else a symbolic link to it
    const char* link;            // as the symbolic link names it
    const std::string* content;  // what the file behind it holds, before and after
    int error;
    std::string reason;  // {DIR}: the folder
    const char* gone;
  } cases[] = {
      {"a symbolic link to another's file", "keep.txt", false, "keep.txt", &kept, ELOOP,
       "It is a symbolic link to \"keep.txt\", not a lock file of its own", "only the link goes"},
      {"a hard link to another's file", "keep.txt", true, "", &kept, EMLINK,
       "It is one of 2 names (hard links) of one file, not a lock file of its own",
       "only that name goes"},
      {"a link to a killed run's lock file in another folder", "other/left.bio.lock", false,
       "other/left.bio.lock", &left_sign, ELOOP,
       "It is a symbolic link to \"other/left.bio.lock\", not a lock file of its own",
       "only the link goes"},
      {"a link to a running run's lock file in another folder", "other/live.bio.lock", false,
       "{DIR}/other/live.bio.lock", &live_sign, ELOOP,
       "It is a symbolic link to \"{DIR}/other/live.bio.lock\", not a lock file of its own",
       "only the link goes"},
      {"a hard link to a killed run's lock file in another folder", "other/left.bio.lock", true, "",
       &left_sign, EMLINK,
       "It is one of 2 names (hard links) of one file, not a lock file of its own",
       "only that name goes"},
      {"a link that leads nowhere", nullptr, false, "nowhere.lock", nullptr, ELOOP,
       "It is a symbolic link to \"nowhere.lock\", not a lock file of its own",
       "only the link goes"},
  };
  const std::string lock = tmp.file("b.bio.lock");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string link = testing::replace_all(c.link, "{DIR}", dir.string());
    if (c.hard)
      fs::create_hard_link(dir / c.behind, lock);
    else
      fs::create_symlink(link, lock);
    int error = 0;
    OutputLock refused;
    EXPECT_EQ(refused.acquire(lock, error), OutputLock::Outcome::kFailed);
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(refused.held());
    OutputLocks run;
    const OutputLocks::Refusal refusal = run.acquire({tmp.file("b.bot"), tmp.file("b.bio")});
    EXPECT_EQ(refusal.outcome, OutputLock::Outcome::kFailed);
    EXPECT_EQ(refusal.lock, lock);
    EXPECT_EQ(refusal.error_number, c.error);
    EXPECT_FALSE(run.held());
    StringConsole console;
    EXPECT_THROW(lock_file_failure(console, lock, refusal.error_number), OutputFailure);
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + lock +
                  "\": " + testing::replace_all(c.reason, "{DIR}", dir.string()) +
                  ".\nNOTE:  The run writes nothing, and the file behind it stays as it is (a run "
                  "empties its lock file and writes into it): remove \"" +
                  lock + "\" (" + c.gone + ") and run again.\n");
    // The lock name and the file behind it as they were; the run's own
    // lock file is gone again.
    if (c.behind != nullptr) {
      EXPECT_EQ(testing::read_file(dir / c.behind), *c.content);
      EXPECT_EQ(fs::hard_link_count(dir / c.behind), c.hard ? 2u : 1u);
    } else {
      EXPECT_FALSE(fs::exists(dir / "nowhere.lock"));
    }
    EXPECT_EQ(fs::is_symlink(lock), !c.hard);
    EXPECT_FALSE(fs::exists(dir / "b.bot.lock"));
    fs::remove(lock);
  }
  // The other folder's runs keep their locks: the killed run's is free,
  // the running run's held and marked.
  EXPECT_TRUE(marked_held(tmp.file("other/live.bio.lock")));
  EXPECT_FALSE(marked_held(tmp.file("other/left.bio.lock")));
  int error = 0;
  OutputLock busy;
  EXPECT_EQ(busy.acquire(tmp.file("other/live.bio.lock"), error), OutputLock::Outcome::kBusy);
}

// A link that another user planted under a lock file's name in a sticky
// folder of that user's (where only a file's owner may remove it): the run
// of the file's owner, root without the right to act on the files of
// others here, is refused, its file behind the link left as it is, and the
// note says to have the link's owner or the administrator remove it. Only
// where the test can act as another user.
TEST(OutputLock, ALinkThatAnotherUserPlantedIsNamedWithWhoMayRemoveIt) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const testing::SharedTempDir shared(01777);
  if (!shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const std::string keep = shared.file("keep.txt"), lock = shared.file("b.bio.lock");
  testing::write_file(keep, "the victim's file\n");
  ASSERT_EQ(testing::run_as_other_user([&] { return ::symlink("keep.txt", lock.c_str()) == 0; }),
            std::optional<bool>(true));
  ASSERT_EQ(::chown(shared.path().c_str(), testing::kOtherUser, testing::kOtherUser), 0);
  const std::string owner = file_owner(lock, Links::kNotFollowed);
  EXPECT_NE(owner, file_owner(keep));
  const std::string expected =
      "FATAL: Cannot write output file \"" + lock +
      "\": It is a symbolic link to \"keep.txt\", not a lock file of its own.\n"
      "NOTE:  The run writes nothing, and the file behind it stays as it is (a run empties its "
      "lock file and writes into it): have " +
      owner + " or the system's administrator remove \"" + lock +
      "\" (only the link goes) and run again.\n";
  EXPECT_EQ(testing::run_as_root_without_fowner([&] {
              OutputLocks run;
              const OutputLocks::Refusal refusal =
                  run.acquire({shared.file("b.bot"), shared.file("b.bio")});
              StringConsole console;
              try {
                lock_file_failure(console, refusal.lock, refusal.error_number);
              } catch (const OutputFailure&) {
              }
              return refusal.error_number == ELOOP && console.output() == expected;
            }),
            std::optional<bool>(true));
  EXPECT_EQ(testing::read_file(keep), "the victim's file\n");
  EXPECT_TRUE(fs::is_symlink(lock));
  EXPECT_FALSE(fs::exists(shared.path() / "b.bot.lock"));
}

// The stop on an output's lock file that cannot be made or locked: the
// notes on a leftover (base/leftover_notes.h) follow the message only where
// a file stands at the name that the run may not open; a folder that is not
// there or takes no file is the message alone.
TEST(OutputLock, TheStopOnALockFileThatCannotBeOpened) {
  const testing::ScopedTempDir tmp;
  const std::string lock = tmp.file("run.bio.lock");
  testing::write_file(lock, "");
  const struct {
    const char* what;
    std::string lock;
    int error_number;
    const char* reason;
    bool notes;
  } cases[] = {
      {"a file that may not be opened", lock, EACCES, "Permission denied", true},
      {"a folder that takes no file", tmp.file("run.bot.lock"), EACCES, "Permission denied", false},
      {"a folder that is not there", tmp.file("gone/run.det.lock"), ENOENT,
       "No such file or directory", false},
  };
  for (const auto& c : cases) {
    StringConsole console;
    EXPECT_THROW(lock_file_failure(console, c.lock, c.error_number), OutputFailure) << c.what;
    std::string expected =
        "FATAL: Cannot write output file \"" + c.lock + "\": " + c.reason + ".\n";
    if (c.notes) {
      const std::vector<std::string> notes = leftover_notes(c.lock);
      EXPECT_EQ(notes.size(), 2u) << c.what;
      for (const std::string& line : notes) expected += line + "\n";
    }
    EXPECT_EQ(console.output(), expected) << c.what;
  }
}

// The locks of a run's outputs: one beside each file that they lead to.
// A run whose outputs share a file with a running run's is refused
// whichever of its outputs leads there, naming that output and the lock,
// and holds nothing afterwards; the report is named when the other holds
// the report's lock too, though a companion's lock comes first.
TEST(OutputLocks, OneForEachFileThatTheOutputsLeadTo) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  fs::create_directory(dir / "store");
  fs::create_symlink("run.prb", dir / "other.prb");      // a companion of the running run's
  fs::create_symlink("run.rdat", dir / "both.rdat");     // a companion
  fs::create_symlink("run.prj", dir / "both.prj");       // and the report
  fs::create_symlink("store/x.prb", dir / "split.prb");  // elsewhere
  fs::create_symlink(dir, dir / "store" / "up");         // a folder link
  const auto names = [&](std::initializer_list<const char*> list) {
    std::vector<std::string> v;
    for (const char* n : list) v.push_back(tmp.file(n));
    return v;
  };
  OutputLocks running;
  ASSERT_FALSE(running.acquire(names({"run.prj", "run.prb", "run.rdat"})).refused());
  for (const char* lock : {"run.prj.lock", "run.prb.lock", "run.rdat.lock"})
    EXPECT_TRUE(fs::exists(dir / lock)) << lock;
  const struct {
    const char* what;
    std::vector<std::string> outputs;  // the report first
    OutputLock::Outcome outcome;
    const char* output;  // named in the refusal
    const char* lock;
  } cases[] = {
      {"a .prb linked to the running run's", names({"other.prj", "other.prb", "other.rdat"}),
       OutputLock::Outcome::kBusy, "other.prb", "run.prb.lock"},
      {"all linked", names({"both.prj", "other.prb", "both.rdat"}), OutputLock::Outcome::kBusy,
       "both.prj", "run.prj.lock"},
      {"the running run's own", names({"run.prj", "run.prb", "run.rdat"}),
       OutputLock::Outcome::kBusy, "run.prj", "run.prj.lock"},
      {"through a folder link", names({"split.prj", "store/up/run.rdat"}),
       OutputLock::Outcome::kBusy, "store/up/run.rdat", "store/up/run.rdat.lock"},
      {"none shared", names({"split.prj", "split.prb"}), OutputLock::Outcome::kHeld, "", ""},
      // Two outputs of one run that lead to one file: locked once.
      {"one file twice", names({"split.prj", "split.prb", "store/x.prb", "store/up/split.prj"}),
       OutputLock::Outcome::kHeld, "", ""},
      {"a folder that is not there", names({"split.prj", "gone/x.rdat"}),
       OutputLock::Outcome::kFailed, "gone/x.rdat", "gone/x.rdat.lock"},
  };
  for (const auto& c : cases) {
    OutputLocks second;
    const OutputLocks::Refusal refusal = second.acquire(c.outputs);
    EXPECT_EQ(refusal.outcome, c.outcome) << c.what;
    EXPECT_EQ(refusal.refused(), c.outcome != OutputLock::Outcome::kHeld) << c.what;
    EXPECT_EQ(second.held(), !refusal.refused()) << c.what;
    if (!refusal.refused()) {
      EXPECT_TRUE(fs::exists(dir / "split.prj.lock")) << c.what;
      EXPECT_TRUE(fs::exists(dir / "store" / "x.prb.lock")) << c.what;
      second.release();
    } else {
      EXPECT_EQ(refusal.output, tmp.file(c.output)) << c.what;
      EXPECT_EQ(refusal.lock, tmp.file(c.lock)) << c.what;
    }
    if (c.outcome == OutputLock::Outcome::kFailed) {
      EXPECT_EQ(refusal.error_number, ENOENT) << c.what;
    }
    // Nothing of the second run's is left; the running run's locks stay.
    EXPECT_FALSE(fs::exists(dir / "other.prj.lock")) << c.what;
    EXPECT_FALSE(fs::exists(dir / "split.prj.lock")) << c.what;
    EXPECT_FALSE(fs::exists(dir / "store" / "x.prb.lock")) << c.what;
    for (const char* lock : {"run.prj.lock", "run.prb.lock", "run.rdat.lock"})
      EXPECT_TRUE(fs::exists(dir / lock)) << c.what << ": " << lock;
  }
  running.release();
  for (const char* lock : {"run.prj.lock", "run.prb.lock", "run.rdat.lock"})
    EXPECT_FALSE(fs::exists(dir / lock)) << lock;
  OutputLocks after;
  EXPECT_FALSE(after.acquire(names({"other.prj", "other.prb", "other.rdat"})).refused());
}

// The names of the files made in the folder that inotify_fd watches
// (IN_CREATE) since it was last read.
std::vector<std::string> files_made(int inotify_fd) {
  std::vector<std::string> made;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(inotify_fd, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) made.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  return made;
}

// A refused run takes no lock beyond the one it was refused on, not even
// for a moment: a run that another holds back at a companion's lock
// neither makes its report's lock file nor takes over one that a killed
// run left there, for a third run that takes that lock just then would be
// refused as well. Whether the other holds the report's lock too is seen
// without taking it (the report is then named).
TEST(OutputLocks, ARefusedRunTakesNoLockToWordItsMessage) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  // z.prj's lock comes after run.prb's in the order of the lock files.
  fs::create_symlink("run.prb", dir / "z.prb");
  fs::create_symlink("run.prj", dir / "linked.prj");
  const struct {
    const char* what;
    bool left_behind;  // z.prj.lock, which a killed run left there
    bool report_held;  // the other run holds z.prj's lock too
  } cases[] = {
      {"no lock file at the report's", false, false},
      {"one that a killed run left", true, false},
      {"the other holds the report's lock too", false, true},
  };
  for (const auto& c : cases) {
    OutputLocks running;
    std::vector<std::string> held = {tmp.file("run.prj"), tmp.file("run.prb")};
    if (c.report_held) held.push_back(tmp.file("z.prj"));
    ASSERT_FALSE(running.acquire(held).refused()) << c.what;
    const std::string report_lock = tmp.file("z.prj.lock");
    if (c.left_behind) testing::write_file(report_lock, "");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.c_str(), IN_CREATE), 0);
    OutputLocks second;
    const OutputLocks::Refusal refusal = second.acquire({tmp.file("z.prj"), tmp.file("z.prb")});
    EXPECT_EQ(refusal.outcome, OutputLock::Outcome::kBusy) << c.what;
    EXPECT_EQ(refusal.output, tmp.file(c.report_held ? "z.prj" : "z.prb")) << c.what;
    EXPECT_EQ(refusal.lock, c.report_held ? report_lock : tmp.file("run.prb.lock")) << c.what;
    EXPECT_EQ(files_made(watch), std::vector<std::string>{}) << c.what;
    ::close(watch);
    EXPECT_EQ(fs::exists(report_lock), c.left_behind || c.report_held) << c.what;
    running.release();
    if (c.left_behind) fs::remove(report_lock);
  }
}

// Two runs started together whose companions lead each to the other's
// report (a.prb -> b.prj, b.prb -> a.prj) want the same two locks: one of
// them goes ahead every time, the other is refused. Each round the two
// take their locks at once and hold what they took until both have
// tried; a bounded number of rounds, each waiting for the other thread,
// never for a time.
TEST(OutputLocks, CrossedCompanionLinksLetOneRunGoAhead) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  fs::create_symlink("b.prj", dir / "a.prb");
  fs::create_symlink("a.prj", dir / "b.prb");
  const std::vector<std::string> runs[] = {{tmp.file("a.prj"), tmp.file("a.prb")},
                                           {tmp.file("b.prj"), tmp.file("b.prb")}};
  constexpr int kRounds = 4000;
  std::barrier<> start(2), tried(2), released(2);
  OutputLock::Outcome outcomes[2][kRounds];
  const auto run = [&](int r) {
    for (int round = 0; round < kRounds; ++round) {
      OutputLocks locks;
      start.arrive_and_wait();
      outcomes[r][round] = locks.acquire(runs[r]).outcome;
      tried.arrive_and_wait();
      locks.release();
      released.arrive_and_wait();
    }
  };
  std::thread other(run, 1);
  run(0);
  other.join();
  int both_refused = 0;
  for (int round = 0; round < kRounds; ++round) {
    const int held = (outcomes[0][round] == OutputLock::Outcome::kHeld) +
                     (outcomes[1][round] == OutputLock::Outcome::kHeld);
    EXPECT_LE(held, 1) << "round " << round;  // never both at once
    both_refused += held == 0;
  }
  EXPECT_EQ(both_refused, 0) << "of " << kRounds << " rounds";
}

}  // namespace
}  // namespace dorek
