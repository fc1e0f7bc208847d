/*
 * Tests OutputFile and the whole-file helpers in a scratch folder. They check that data reach the
 * target only at the commit, and that permissions, links and fixed suffixes are handled. They also
 * check that a failure at any step, injected through FailingFileCalls, prints one message, throws
 * OutputFailure with status 1 and leaves the old content with no temporary beside it.
 * folder_entries shows after each case whether anything was left over.
 */
#include "base/output_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/failing_file_calls.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  // Only the permission bits, so 0640 compares without the file type bits.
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
  // Nineteen characters of prefix plus six of the temporary's own make 25.
  EXPECT_EQ(temporary.substr(0, 19), "run.fit.incomplete-");
  EXPECT_EQ(temporary.size(), 25u);
  EXPECT_EQ(fs::path(out.temporary()).parent_path(), tmp.path());
  // 200000 bytes is more than three 64 KiB buffers, so some writes happen during the << and the
  // rest at finish().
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
  EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"run.fit"});
  EXPECT_EQ(console.output(), "");
}

TEST(OutputFile, ANewFileGetsTheUmasksPermissions) {
  const testing::ScopedTempDir tmp;
  // umask 022 is set for the creation and restored afterwards, so the expected 0644 does not
  // depend on the runner's own mask.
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
  // A relative link, so its target is resolved from the folder that holds run.fit.
  fs::create_symlink("store/real.fit", tmp.path() / "run.fit");
  StringConsole console;
  OutputFile out;
  out.open(tmp.file("run.fit"), console);
  // The temporary lies in store, beside the link's target, not beside the link.
  EXPECT_EQ(fs::path(out.temporary()).parent_path(), tmp.path() / "store");
  out << "new\n";
  out.commit();
  // The link itself is kept; only the file it points to was replaced.
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "run.fit"));
  EXPECT_EQ(read_file(tmp.path() / "store" / "real.fit"), "new\n");
}

TEST(OutputFile, AFixedSuffixNamesTheTemporaryAndReplacesALeftover) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bio");
  // A leftover that no writer holds, so open() may replace it.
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
  // The leftover was taken over and renamed, leaving only the report.
  EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"run.bio"});
}

// A temporary under the fixed name that a running writer still holds (a
// second writer of the same file, through a link) is not taken over: the
// second stops, and the first goes on and puts its file in place.
TEST(OutputFile, AFixedTemporaryThatAWriterHoldsIsNotReplaced) {
  const testing::ScopedTempDir tmp;
  const std::string name = tmp.file("run.bio");
  // Both names end at run.bio, so both writers want run.bio.incomplete.
  fs::create_symlink("run.bio", tmp.path() / "other.bio");
  StringConsole console;
  OutputFile first, second;
  first.open(name, console, ".incomplete");
  first << "the first run's trials\n";
  // The second writer finds the temporary held by the first and stops with EBUSY.
  EXPECT_THROW(second.open(tmp.file("other.bio"), console, ".incomplete"), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + tmp.file("other.bio") +
                                  "\": Device or resource busy.\n");
  first.commit();
  EXPECT_EQ(read_file(name), "the first run's trials\n");
  // The second writer's stop removed nothing of the first's, and the link stays.
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"other.bio", "run.bio"}));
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
  // Each end leaves the object to its destructor, which discards a file that was not committed.
  for (size_t k = 0; k < ends.size(); ++k) {
    try {
      OutputFile out;
      out.open(name, console);
      out << lines_of(1000);
      ends[k](out);
    } catch (const ProgramStop&) {
    }
    EXPECT_EQ(read_file(name), "old\n") << k;
    EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"run.det"}) << k;
  }
  // A discarded stream writes nothing more, and no exception.
  OutputFile out;
  out.open(name, console);
  out.discard();
  out << "more";
  // Nothing is thrown because stop_writing() cleared the exception mask before setting badbit.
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
    // The injected fault hits only this output, at the given step and after the given number of
    // bytes.
    FailingFileCalls calls("run.fit", c.step, c.after, c.error);
    StringConsole console;
    OutputFile out(calls);
    out.open(name, console);
    bool stopped_in_write = false;
    int status = 0;
    try {
      try {
        // Only the 300000-byte case outgrows the 64 KiB buffer and so fails inside the <<; the
        // others keep everything buffered until commit() finishes the file.
        out << lines_of(c.size);
      } catch (const OutputFailure&) {
        // Marks the stop as coming from the write, then rethrows it to the common checks below.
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
    // The temporary was removed in every case, whichever step failed.
    EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"run.fit"}) << c.what;
    EXPECT_FALSE(out.is_open()) << c.what;
    out.discard();  // what a run does after a stop: nothing left to do
  }
}

TEST(OutputFile, OtherOutputsAreWrittenAsUsual) {
  const testing::ScopedTempDir tmp;
  // The fault is set for writes to a .prn output, so run.fit is untouched and failures() stays 0.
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
  // No temporary can be created in a missing folder, so the stop comes at open() with ENOENT.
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
  // The target check before the rename finds the folder and stops with EISDIR.
  EXPECT_THROW(out.commit(), OutputFailure);
  EXPECT_EQ(console.output(),
            "FATAL: Cannot write output file \"" + name + "\": Is a directory.\n");
  EXPECT_TRUE(fs::is_directory(name));
  // The temporary was removed and the folder left as it was.
  EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"run.bot"});
}

TEST(WriteWholeFile, ReplacesAndKeepsPermissions) {
  const testing::ScopedTempDir tmp;
  const fs::path name = tmp.path() / "out.d7inp";
  // Longer than the new text, so any surviving tail of it would show in the comparison.
  write_file(name, "a much longer old content\n");
  ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
  std::string error;
  ASSERT_TRUE(write_whole_file(name.string(), "new\n", error)) << error;
  EXPECT_EQ(read_file(name), "new\n");
  EXPECT_EQ(mode_of(name), 0640u);
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            std::vector<std::string>{"out.d7inp"});  // no temporary left
}

TEST(WriteWholeFile, FailureLeavesNothing) {
  const testing::ScopedTempDir tmp;
  std::string error;
  // A missing folder gives ENOENT's text in error.
  EXPECT_FALSE(write_whole_file((tmp.path() / "missing" / "out.d7inp").string(), "new\n", error));
  EXPECT_EQ(error, "No such file or directory");
  // Nothing at all was left in the scratch folder.
  EXPECT_TRUE(testing::folder_entries(tmp.path()).empty());
}

TEST(WholeFile, WritesOrGivesTheReason) {
  const testing::ScopedTempDir tmp;
  std::string error;
  EXPECT_TRUE(write_whole_file(tmp.file("a.d7inp"), "text\n", error));
  EXPECT_EQ(read_file(tmp.file("a.d7inp")), "text\n");
  EXPECT_FALSE(write_whole_file(tmp.file("none/a.d7inp"), "text\n", error));
  EXPECT_EQ(error, "No such file or directory");
  StringConsole console;
  // write_output_file prints the message and throws instead of returning false.
  EXPECT_THROW(write_output_file(console, tmp.file("none/b.prb"), "x"), OutputFailure);
  EXPECT_EQ(console.output(), "FATAL: Cannot write output file \"" + tmp.file("none/b.prb") +
                                  "\": No such file or directory.\n");
  // Only the file that was written remains; neither failure left a temporary.
  EXPECT_EQ(testing::folder_entries(tmp.path()), std::vector<std::string>{"a.d7inp"});
}

}  // namespace
}  // namespace dorek
