#include "base/commit_together.h"

#include <fcntl.h>
#include <gtest/gtest.h>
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
      EXPECT_EQ(testing::folder_entries(tmp.path()), before) << c.what;
      for (const std::string& name : before)
        EXPECT_EQ(read_file(tmp.path() / name), "earlier\n") << c.what << ": " << name;
    } else {
      commit_together(outputs);
      EXPECT_EQ(testing::folder_entries(tmp.path()),
                (std::vector<std::string>{"run.bio", "run.bot", "run.det"}))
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

}  // namespace
}  // namespace dorek
