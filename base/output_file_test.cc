#include "base/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

// The names in the folder, sorted.
std::vector<std::string> entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// Text of n bytes in lines, so a cut shows.
std::string lines_of(size_t n) {
  std::string text;
  while (text.size() < n) text += "line " + std::to_string(text.size()) + "\n";
  text.resize(n);
  return text;
}

TEST(OutputFile, WritesUnderATemporaryAndRenamesWhenComplete) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.fit");
  write_file(name, "the report of an earlier run\n");
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  StringConsole console;
  OutputFile out;
  out.open(name, console);
  EXPECT_TRUE(out.is_open());
  // The temporary lies beside the report with a name of its own.
  const std::string temporary = fs::path(out.temporary()).filename().string();
  EXPECT_EQ(temporary.substr(0, 19), "run.fit.incomplete-");
  EXPECT_EQ(temporary.size(), 25u);
  EXPECT_EQ(fs::path(out.temporary()).parent_path(), tmp.path());
  const std::string text = lines_of(200000);  // several buffers
  out << text;
  // Until the commit the name holds the old file.
  EXPECT_EQ(read_file(name), "the report of an earlier run\n");
  out.finish();
  EXPECT_FALSE(out.is_open());
  EXPECT_TRUE(out.is_complete());
  EXPECT_EQ(read_file(name), "the report of an earlier run\n");
  out.commit();
  EXPECT_TRUE(out.is_committed());
  EXPECT_EQ(read_file(name), text);
  EXPECT_EQ(mode_of(name), 0640u);  // a replaced file keeps its permissions
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"run.fit"});
  EXPECT_EQ(console.output(), "");
}

TEST(OutputFile, ANewFileGetsTheUmasksPermissions) {
  const testing::ScopedTempDir tmp;
  const mode_t mask = ::umask(022);
  StringConsole console;
  {
    OutputFile out;
    out.open(tmp.file("new.prn"), console);
    out << "x\n";
    out.commit();
  }
  ::umask(mask);
  EXPECT_EQ(mode_of(tmp.file("new.prn")), 0644u);
}

TEST(OutputFile, ALinkIsFollowedAndItsTargetReplaced) {
  const testing::ScopedTempDir tmp;
  fs::create_directories(tmp.path() / "store");
  write_file(tmp.path() / "store" / "real.fit", "old\n");
  fs::create_symlink("store/real.fit", tmp.path() / "run.fit");
  StringConsole console;
  OutputFile out;
  out.open(tmp.file("run.fit"), console);
  EXPECT_EQ(fs::path(out.temporary()).parent_path(), tmp.path() / "store");
  out << "new\n";
  out.commit();
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "run.fit"));
  EXPECT_EQ(read_file(tmp.path() / "store" / "real.fit"), "new\n");
}

TEST(OutputFile, AFixedSuffixNamesTheTemporaryAndReplacesALeftover) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bio");
  write_file(name + ".incomplete", "left by a killed run\n");
  StringConsole console;
  OutputFile out;
  out.open(name, console, ".incomplete");
  EXPECT_EQ(out.temporary(), name + ".incomplete");
  out << "trials\n";
  out.finish();
  EXPECT_EQ(read_file(name + ".incomplete"), "trials\n");
  out.commit();
  EXPECT_EQ(read_file(name), "trials\n");
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"run.bio"});
}

// A temporary under the fixed name that a running writer still holds (a
// second writer of the same file, through a link) is not taken over: the
// second stops, and the first goes on and puts its file in place.
TEST(OutputFile, AFixedTemporaryThatAWriterHoldsIsNotReplaced) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bio");
  fs::create_symlink("run.bio", tmp.path() / "other.bio");
  StringConsole console;
  OutputFile first, second;
  first.open(name, console, ".incomplete");
  first << "the first run's trials\n";
  EXPECT_THROW(second.open(tmp.file("other.bio"), console, ".incomplete"), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + tmp.file("other.bio") +
                                  "\": Device or resource busy.\n");
  first.commit();
  EXPECT_EQ(read_file(name), "the first run's trials\n");
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"other.bio", "run.bio"}));
}

// A temporary under the fixed name that may be another running writer's:
// one whose lock is held, and one that cannot be opened to see (another
// user's of mode 600 in a folder that both may write: the check runs as
// that user when the test runs as root, else the file is the test's own
// with mode 000), and the user's own of mode 000 (as root: the other
// user's, the check run as that user). The check before any work and the
// opening of the file stop naming it, with notes that name its owner and
// say how to clear it, and leave it as it is; one that a killed run left
// passes the check and stays for the clean-up.
TEST(FixedTemporary, OneThatMayBeARunningWritersStopsTheRunAndStays) {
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
    EXPECT_EQ(entries(shared.path()), std::vector<std::string>{"run.bio.incomplete"}) << c.what;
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
TEST(CheckCanReplace, AFileThatARenameCouldNotReplace) {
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

TEST(OutputFile, AnOutputNotCommittedLeavesTheOldFile) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.det");
  write_file(name, "old\n");
  StringConsole console;
  // Discarded, finished but never renamed, and unwound by an exception.
  const std::vector<std::function<void(OutputFile&)>> ends = {
      [](OutputFile& out) { out.discard(); },
      [](OutputFile& out) { out.finish(); },
      [](OutputFile&) { throw ProgramStop(1); },
  };
  for (size_t k = 0; k < ends.size(); ++k) {
    try {
      OutputFile out;
      out.open(name, console);
      out << lines_of(1000);
      ends[k](out);
    } catch (const ProgramStop&) {
    }
    EXPECT_EQ(read_file(name), "old\n") << k;
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"run.det"}) << k;
  }
  // A discarded stream writes nothing more, and no exception.
  OutputFile out;
  out.open(name, console);
  out.discard();
  out << "more";
  EXPECT_TRUE(out.bad());
}

// A file whose writes, sync or close fail, at every step of the way: the
// stop names the file and the reason, no temporary is left and the name
// keeps its old content.
TEST(OutputFile, AFailureStopsNamingTheFileAndLeavesNothingCut) {
  struct Case {
    const char* what;
    Step step;
    size_t after;  // bytes written before the failing write
    int error;
    size_t size;          // bytes the writer writes
    bool fails_in_write;  // the stop comes from a << (a full buffer), not finish
    const char* reason;
  } cases[] = {
      {"nothing goes", Step::kWrite, 0, ENOSPC, 100, false, "No space left on device"},
      {"a short write", Step::kWrite, 37, ENOSPC, 100, false, "No space left on device"},
      {"file too large", Step::kWrite, 4096, EFBIG, 10000, false, "File too large"},
      {"full during writing", Step::kWrite, 1000, ENOSPC, 300000, true, "No space left on device"},
      {"the sync", Step::kSync, 0, EIO, 5000, false, "Input/output error"},
      {"the close", Step::kClose, 0, EDQUOT, 5000, false, "Disk quota exceeded"},
  };
  for (const Case& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string name = tmp.file("run.fit");
    write_file(name, "old\n");
    FailingFileCalls calls("run.fit", c.step, c.after, c.error);
    StringConsole console;
    OutputFile out(calls);
    out.open(name, console);
    bool stopped_in_write = false;
    int status = 0;
    try {
      try {
        out << lines_of(c.size);
      } catch (const OutputFailure&) {
        stopped_in_write = true;
        throw;
      }
      out.commit();
    } catch (const OutputFailure& failure) {
      status = failure.status();
      EXPECT_EQ(failure.error_number(), c.error) << c.what;
    }
    EXPECT_EQ(status, 1) << c.what;
    EXPECT_EQ(stopped_in_write, c.fails_in_write) << c.what;
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + name + "\": " + c.reason + ".\n")
        << c.what;
    EXPECT_EQ(read_file(name), "old\n") << c.what;
    EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"run.fit"}) << c.what;
    EXPECT_FALSE(out.is_open()) << c.what;
    out.discard();  // what a run does after a stop: nothing left to do
  }
}

TEST(OutputFile, OtherOutputsAreWrittenAsUsual) {
  const testing::ScopedTempDir tmp;
  FailingFileCalls calls(".prn", Step::kWrite);
  StringConsole console;
  OutputFile out(calls);
  out.open(tmp.file("run.fit"), console);
  out << "report\n";
  out.commit();
  EXPECT_EQ(read_file(tmp.file("run.fit")), "report\n");
  EXPECT_EQ(calls.failures(), 0);
}

TEST(OutputFile, AFolderThatTakesNoFileOrANameThatIsAFolder) {
  const testing::ScopedTempDir tmp;
  StringConsole console;
  OutputFile out;
  const std::string missing = tmp.file("gone/run.fit");
  EXPECT_THROW(out.open(missing, console), OutputFailure);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + missing + "\": No such file or directory.\n");
  // A folder made where the file goes after the file was opened: the
  // rename fails and the folder stays.
  console.clear();
  const std::string name = tmp.file("run.bot");
  out.open(name, console);
  out << "x\n";
  fs::create_directory(name);
  EXPECT_THROW(out.commit(), OutputFailure);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + name + "\": Is a directory.\n");
  EXPECT_TRUE(fs::is_directory(name));
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"run.bot"});
}

// A file system that cannot swap two files in one step (EINVAL), whose
// outputs otherwise fail as FailingFileCalls makes them.
class NoSwapFileCalls : public FailingFileCalls {
 public:
  using FailingFileCalls::FailingFileCalls;
  int exchange(const std::string&, const std::string&, const std::string&) override {
    errno = EINVAL;
    return -1;
  }
};

// Outputs put in place together: all of them new, or, when one cannot be
// finished or one of the renames fails, all of them as they were: the
// files already replaced are put back (kept meanwhile under a temporary's
// name: swapped with the new file, or, on a file system that cannot swap,
// by a second name), and a new file where there was none goes again. No
// kept file is left either way.
TEST(CommitTogether, AllOrNone) {
  const struct {
    const char* what;
    const char* target;  // the output whose step fails; none: nothing fails
    Step step;
    bool swaps;      // the file system can swap two files in one step
    bool det_there;  // an earlier .det file
  } cases[] = {
      {"nothing fails", "", Step::kWrite, true, true},
      {"nothing fails, no swap", "", Step::kWrite, false, true},
      {"the .det file's sync", "run.det", Step::kSync, true, true},
      {"the first rename", "run.bio", Step::kRename, true, true},
      {"the report's rename, the last", "run.bot", Step::kRename, true, true},
      {"the .det file's rename", "run.det", Step::kRename, true, true},
      {"the report's rename, no swap", "run.bot", Step::kRename, false, true},
      {"the report's rename, no .det before", "run.bot", Step::kRename, true, false},
      {"the report's rename, no swap, no .det before", "run.bot", Step::kRename, false, false},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string names[] = {tmp.file("run.bio"), tmp.file("run.det"), tmp.file("run.bot")};
    std::vector<std::string> before;
    for (const std::string& name : names) {
      if (!c.det_there && name == names[1]) continue;
      write_file(name, "earlier\n");
      before.push_back(fs::path(name).filename().string());
    }
    std::sort(before.begin(), before.end());
    const bool fail = *c.target != '\0';
    const char* target = fail ? c.target : "no output's name";
    FailingFileCalls swapping(target, c.step, 0, EPERM);
    NoSwapFileCalls not_swapping(target, c.step, 0, EPERM);
    FileCalls& used = c.swaps ? static_cast<FileCalls&>(swapping) : not_swapping;
    OutputFile bio(used), det(used), bot(used);
    OutputFile* outputs[] = {&bio, &det, &bot};
    StringConsole console;
    for (int i = 0; i < 3; ++i) {
      outputs[i]->open(names[i], console);
      *outputs[i] << "new\n";
    }
    if (fail) {
      EXPECT_THROW(commit_together(outputs), OutputFailure) << c.what;
      for (OutputFile* out : outputs) out->discard();
      EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + tmp.file(c.target) +
                                      "\": Operation not permitted.\n")
          << c.what;
      EXPECT_EQ(entries(tmp.path()), before) << c.what;
      for (const std::string& name : before)
        EXPECT_EQ(read_file(tmp.path() / name), "earlier\n") << c.what << ": " << name;
    } else {
      commit_together(outputs);
      EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"run.bio", "run.bot", "run.det"}))
          << c.what;
      for (const std::string& name : names) EXPECT_EQ(read_file(name), "new\n") << c.what;
    }
  }
}

// Outputs put in place with the line that records them in a shared file
// (a summary file): the line is appended after every output is finished
// and before the first rename. An output that cannot be finished leaves
// the shared file untouched; a line that cannot be written leaves every
// output as it was; a rename that fails takes the line back.
TEST(CommitTogether, WithTheLineThatRecordsThem) {
  enum class Fault { kNone, kOutputSync, kLineWrite, kLineClose, kRename, kLastRename };
  const struct {
    const char* what;
    Fault fault;
    bool summary_there;  // a summary file with an earlier line
    bool outputs_new, line_added, line_failed;
  } cases[] = {
      {"nothing fails", Fault::kNone, true, true, true, false},
      {"a new summary file", Fault::kNone, false, true, true, false},
      {"an output's sync", Fault::kOutputSync, true, false, false, false},
      {"an output's sync, no summary file yet", Fault::kOutputSync, false, false, false, false},
      {"the line's write", Fault::kLineWrite, true, false, false, true},
      {"the line's write, a new summary file", Fault::kLineWrite, false, false, false, true},
      {"the line's close", Fault::kLineClose, true, false, false, true},
      {"the report's rename", Fault::kRename, true, false, false, false},
      // The .bio file was in place already: it is put back.
      {"the report's rename, after the .bio file's", Fault::kLastRename, true, false, false, false},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string bio = tmp.file("run.bio"), bot = tmp.file("run.bot");
    const std::string summary = tmp.file("dorek.sum");
    write_file(bio, "earlier\n");
    write_file(bot, "earlier\n");
    if (c.summary_there) write_file(summary, "header\nearlier line\n");
    FailingFileCalls calls(c.fault == Fault::kOutputSync   ? "run.bio"
                           : c.fault == Fault::kLastRename ? "run.bot"
                                                           : "dorek.sum",
                           c.fault == Fault::kLineClose    ? Step::kClose
                           : c.fault == Fault::kOutputSync ? Step::kSync
                           : c.fault == Fault::kLastRename ? Step::kRename
                                                           : Step::kWrite,
                           4);
    FileCalls& used =
        c.fault == Fault::kNone || c.fault == Fault::kRename ? system_file_calls() : calls;
    StringConsole console;
    OutputFile bio_out(used), bot_out(used);
    bio_out.open(bio, console);
    bot_out.open(bot, console);
    bio_out << "new\n";
    bot_out << "new\n";
    // Something that is no file comes where the first output goes.
    if (c.fault == Fault::kRename) {
      fs::remove(bio);
      fs::create_directory(bio);
    }
    OutputFile* outputs[] = {&bio_out, &bot_out};
    SharedFileAppend line(summary, console, used);
    if (c.fault == Fault::kNone) {
      commit_together(outputs, line, "header\n", "run line\n");
    } else {
      EXPECT_THROW(commit_together(outputs, line, "header\n", "run line\n"), OutputFailure)
          << c.what;
    }
    EXPECT_EQ(line.failed(), c.line_failed) << c.what;
    if (c.fault != Fault::kRename) {
      EXPECT_EQ(read_file(bio), c.outputs_new ? "new\n" : "earlier\n") << c.what;
    }
    EXPECT_EQ(read_file(bot), c.outputs_new ? "new\n" : "earlier\n") << c.what;
    const std::string before = c.summary_there ? "header\nearlier line\n" : "";
    if (c.summary_there || c.line_added) {
      EXPECT_EQ(read_file(summary),
                c.line_added ? (c.summary_there ? before : "header\n") + std::string("run line\n")
                             : before)
          << c.what;
    } else {
      EXPECT_FALSE(fs::exists(summary)) << c.what;
    }
    bio_out.discard();
    bot_out.discard();
  }
}

// A stop signal that comes while the signals are held takes effect only
// once they are let go: the work in between is done. (In a child process,
// which the signal ends.)
TEST(StopSignalsHeld, AStopWaitsUntilTheyAreLetGo) {
  const testing::ScopedTempDir tmp;
  const std::string marker = tmp.file("done");
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    ::unlink(marker.c_str());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      {
        const StopSignalsHeld held;
        ::kill(::getpid(), signal_number);
        const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT, 0644);
        ::close(fd);
      }
      ::_exit(0);  // not reached: the signal ends the child as it is let go
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    EXPECT_TRUE(fs::exists(marker)) << signal_number;
  }
}

TEST(WriteWholeFile, ReplacesAndKeepsPermissions) {
  const testing::ScopedTempDir tmp;
  const fs::path name = tmp.path() / "out.d7inp";
  write_file(name, "a much longer old content\n");
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(write_whole_file(name.string(), "new\n", error)) << error;
  EXPECT_EQ(read_file(name), "new\n");
  EXPECT_EQ(mode_of(name), 0640u);
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"out.d7inp"});  // no temporary left
}

TEST(WriteWholeFile, FailureLeavesNothing) {
  const testing::ScopedTempDir tmp;
  std::string error;
  EXPECT_FALSE(write_whole_file((tmp.path() / "missing" / "out.d7inp").string(), "new\n", error));
  EXPECT_EQ(error, "No such file or directory");
  EXPECT_TRUE(entries(tmp.path()).empty());
}

TEST(WholeFile, WritesOrGivesTheReason) {
  const testing::ScopedTempDir tmp;
  std::string error;
  EXPECT_TRUE(write_whole_file(tmp.file("a.d7inp"), "text\n", error));
  EXPECT_EQ(read_file(tmp.file("a.d7inp")), "text\n");
  EXPECT_FALSE(write_whole_file(tmp.file("none/a.d7inp"), "text\n", error));
  EXPECT_EQ(error, "No such file or directory");
  StringConsole console;
  EXPECT_THROW(write_output_file(console, tmp.file("none/b.prb"), "x"), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + tmp.file("none/b.prb") +
                                  "\": No such file or directory.\n");
  EXPECT_EQ(entries(tmp.path()), std::vector<std::string>{"a.d7inp"});
}

TEST(SharedFile, TheHeaderOnlyWhenEmptyAndAFailedLineCutOff) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  StringConsole console;
  append_to_shared_file(name, "header\n", "run 1\n", console);
  append_to_shared_file(name, "header\n", "run 2\n", console);
  EXPECT_EQ(read_file(name), "header\nrun 1\nrun 2\n");
  // An empty file gets the header, as a new one does.
  write_file(tmp.file("empty.sum"), "");
  append_to_shared_file(tmp.file("empty.sum"), "header\n", "run\n", console);
  EXPECT_EQ(read_file(tmp.file("empty.sum")), "header\nrun\n");
  EXPECT_EQ(console.output(), "");

  struct Case {
    Step step;
    size_t after;
    int error;
    const char* reason;
  } cases[] = {
      {Step::kWrite, 0, ENOSPC, "No space left on device"},
      {Step::kWrite, 4, ENOSPC, "No space left on device"},  // part of the line went
      {Step::kSync, 0, EIO, "Input/output error"},
      {Step::kClose, 0, EIO, "Input/output error"},
  };
  for (const Case& c : cases) {
    FailingFileCalls calls("dorek.sum", c.step, c.after, c.error);
    console.clear();
    EXPECT_THROW(append_to_shared_file(name, "header\n", "run 3\n", console, calls), OutputFailure);
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + name + "\": " + c.reason + ".\n");
    // Also a close that fails after the line went in whole takes it back.
    EXPECT_EQ(read_file(name), "header\nrun 1\nrun 2\n");
  }
  // The header of a new file fails with the line, and the file that the
  // call made goes again: a disk that is full leaves no empty file.
  for (const Step step : {Step::kWrite, Step::kSync, Step::kClose}) {
    FailingFileCalls calls("new.sum", step, 3);
    EXPECT_THROW(append_to_shared_file(tmp.file("new.sum"), "header\n", "run\n", console, calls),
                 OutputFailure);
    EXPECT_FALSE(fs::exists(tmp.file("new.sum")));
  }
  // An empty file that was there stays.
  FailingFileCalls calls("empty.sum", Step::kWrite);
  write_file(tmp.file("empty.sum"), "");
  EXPECT_THROW(append_to_shared_file(tmp.file("empty.sum"), "header\n", "run\n", console, calls),
               OutputFailure);
  EXPECT_EQ(read_file(tmp.file("empty.sum")), "");
}

// A run that waits for the lock of a summary file that another run has
// just made, while that run's line fails and its file goes again: the
// waiting run's line is not lost in the removed file, it makes the file
// anew with its header.
TEST(SharedFile, ALineAfterARemovedNewFileIsKept) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  FailingFileCalls calls("dorek.sum", Step::kWrite);
  StringConsole console;
  SharedFileAppend failing(name, console, calls);
  failing.lock();
  ASSERT_TRUE(fs::exists(name));
  std::thread waiting([&] {
    StringConsole own;
    append_to_shared_file(name, "header\n", "the waiting run\n", own);
  });
  // The other run has opened the new file and waits for its lock.
  EXPECT_TRUE(testing::wait_until([&] { return testing::someone_waits_for_lock(name); }));
  EXPECT_THROW(failing.append("header\n", "the failing run\n"), OutputFailure);
  waiting.join();
  EXPECT_EQ(read_file(name), "header\nthe waiting run\n");
}

// The check before any work: a summary file that could not be appended
// to stops the run with the message of an output; nothing is made.
TEST(SharedFile, TheCheckBeforeAnyWork) {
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
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"folder.sum", "pipe.sum", "there.sum"}));
  EXPECT_EQ(read_file(tmp.file("there.sum")), "header\n");
}

// Two names of one file: the same name, a symbolic link (or a chain of
// them, or a folder link above it) and a hard link, compared by device and
// inode; and where no file is there yet, the path that a file made at the
// name would have. Other files, or names that would make two files, are
// not one.
TEST(SameFile, ThroughLinksOrAtOnePath) {
  const testing::ScopedTempDir tmp;
  write_file(tmp.file("run.fit"), "report\n");
  write_file(tmp.file("other.fit"), "report\n");
  fs::create_directory(tmp.path() / "sub");
  fs::create_symlink("run.fit", tmp.path() / "link.sum");
  fs::create_symlink("link.sum", tmp.path() / "chain.sum");
  fs::create_symlink("../run.fit", tmp.path() / "sub" / "up.sum");
  fs::create_directory_symlink(".", tmp.path() / "here");
  fs::create_hard_link(tmp.path() / "run.fit", tmp.path() / "hard.sum");
  fs::create_symlink("run.fit.lock", tmp.path() / "lock.sum");  // no lock file yet
  const struct {
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"run.fit", "run.fit", true},       {"link.sum", "run.fit", true},
      {"run.fit", "chain.sum", true},     {"sub/up.sum", "run.fit", true},
      {"here/run.fit", "run.fit", true},  {"hard.sum", "run.fit", true},
      {"lock.sum", "run.fit.lock", true}, {"sub/../new.sum", "new.sum", true},
      {"other.fit", "run.fit", false},    {"link.sum", "other.fit", false},
      {"lock.sum", "run.fit", false},     {"new.sum", "run.fit", false},
      {"new.sum", "sub/new.sum", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_file(tmp.file(c.a), tmp.file(c.b)), c.same) << c.a << " " << c.b;
    EXPECT_EQ(same_file(tmp.file(c.b), tmp.file(c.a)), c.same) << c.b << " " << c.a;
  }
}

// A summary file that is one of the run's own files stops with a message
// that names both, the first of them that it is; another goes through.
TEST(SharedFile, OneOfTheRunsOwnFilesIsRefused) {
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
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"input.sum", "run.d7inp"}));
}

TEST(SharedFile, WritersAtOnceNeverTearALineOrRepeatTheHeader) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("dorek.sum");
  const std::string header(300, 'h');
  constexpr int kWriters = 16, kLines = 5;
  std::vector<std::thread> writers;
  for (int w = 0; w < kWriters; ++w) {
    writers.emplace_back([&, w] {
      StringConsole console;
      for (int k = 0; k < kLines; ++k)
        append_to_shared_file(name, header + "\n",
                              std::string(280, static_cast<char>('a' + w)) + "\n", console);
    });
  }
  for (std::thread& t : writers) t.join();
  const std::vector<std::string> lines = testing::split_lines(read_file(name));
  ASSERT_EQ(lines.size(), 1u + kWriters * kLines);
  EXPECT_EQ(lines[0], header);
  std::vector<int> per_writer(kWriters, 0);
  for (size_t i = 1; i < lines.size(); ++i) {
    ASSERT_EQ(lines[i].size(), 280u) << i;
    const int w = lines[i][0] - 'a';
    ASSERT_TRUE(w >= 0 && w < kWriters) << lines[i];
    EXPECT_EQ(lines[i], std::string(280, lines[i][0])) << i;
    ++per_writer[static_cast<size_t>(w)];
  }
  EXPECT_EQ(per_writer, std::vector<int>(kWriters, kLines));
}

TEST(LeftoverTemporaries, OnlyThoseOfTheNamesGo) {
  const testing::ScopedTempDir tmp;
  for (const char* name :
       {"run.bio.incomplete", "run.bot.incomplete-a8Bx2Q", "run.det.incomplete-Zz0000", "run.bot",
        "run.bot.incomplete-toolong1", "run.bot.incomplete-sh", "other.bot.incomplete-abcdef",
        "run.bot.incomplete-ab.def"})
    write_file(tmp.path() / name, "x");
  remove_leftover_temporaries({tmp.file("run.bot"), tmp.file("run.det"), tmp.file("run.bio")});
  EXPECT_EQ(entries(tmp.path()),
            (std::vector<std::string>{"other.bot.incomplete-abcdef", "run.bot",
                                      "run.bot.incomplete-ab.def", "run.bot.incomplete-sh",
                                      "run.bot.incomplete-toolong1"}));
}

// The clean-up at a run's start takes only what a writer that no longer
// runs left: a temporary that a running writer holds stays and is put in
// place as usual. Beside the file that a link leads to too, where that
// file's temporaries lie.
TEST(LeftoverTemporaries, ThoseOfARunningWriterStay) {
  const testing::ScopedTempDir tmp;
  fs::create_directory(tmp.path() / "store");
  write_file(tmp.path() / "store" / "real.det", "earlier\n");
  fs::create_symlink("store/real.det", tmp.path() / "run.det");
  StringConsole console;
  OutputFile running, running_fixed;
  running.open(tmp.file("store/real.det"), console);
  running_fixed.open(tmp.file("store/real.bio"), console, ".incomplete");
  running << "the running writer's\n";
  running_fixed << "the running writer's\n";
  for (const char* left : {"store/real.det.incomplete-Left01", "run.det.incomplete-Left02"})
    write_file(tmp.path() / left, "left by a killed run\n");
  remove_leftover_temporaries({tmp.file("run.det"), tmp.file("store/real.bio")});
  const std::string temporary = fs::path(running.temporary()).filename().string();
  EXPECT_EQ(entries(tmp.path() / "store"),
            (std::vector<std::string>{"real.bio.incomplete", "real.det", temporary}));
  EXPECT_EQ(entries(tmp.path()), (std::vector<std::string>{"run.det", "store"}));
  running.commit();
  running_fixed.commit();
  EXPECT_EQ(read_file(tmp.path() / "run.det"), "the running writer's\n");
  EXPECT_EQ(read_file(tmp.path() / "store" / "real.bio"), "the running writer's\n");
}

}  // namespace
}  // namespace dorek
