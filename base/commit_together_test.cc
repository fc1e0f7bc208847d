#include "base/commit_together.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/leftover_temporaries.h"
#include "testing/failing_file_calls.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::write_file;
using Step = FailingFileCalls::Step;

// The file systems that the commit meets: one that swaps two files in one
// step, one that cannot (EINVAL) but makes hard links, and one that can do
// neither (EPERM), as FAT and exFAT, where only a copy of the earlier file
// can be kept.
enum class FileSystem { kSwaps, kLinks, kCopies };

FailingFileCalls::Lacks lacks_of(FileSystem fs) {
  return {.swap = fs != FileSystem::kSwaps, .link = fs == FileSystem::kCopies};
}

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0);
  return st.st_mode & 07777;
}

// The names in the folder that are kept copies of an earlier file.
std::vector<std::string> kept_copies(const fs::path& dir) {
  std::vector<std::string> kept;
  for (const std::string& name : testing::folder_entries(dir))
    if (name.find(".earlier-") != std::string::npos) kept.push_back(name);
  return kept;
}

// Puts text in place together under each of the names, through calls.
void commit_text(std::span<const std::string> names, const std::string& text,
                 FileCalls& calls = system_file_calls()) {
  StringConsole console;
  std::vector<std::unique_ptr<OutputFile>> files;
  std::vector<OutputFile*> outputs;
  for (const std::string& name : names) {
    files.push_back(std::make_unique<OutputFile>(calls));
    files.back()->open(name, console);
    *files.back() << text;
    outputs.push_back(files.back().get());
  }
  commit_together(outputs);
}

// Outputs put in place together: all of them new, or, when one cannot be
// finished or one of the renames fails, all of them as they were: the
// files already replaced are put back (kept meanwhile under a name of
// their own, swapped with the new file, or by a second name, or as a copy
// made before the first rename), with their permissions, and a new file
// where there was none goes again. No kept file is left either way.
TEST(CommitTogether, AllOrNone) {
  const struct {
    const char* what;
    const char* target;  // the output whose step fails; none: nothing fails
    Step step;
    FileSystem file_system;
    bool det_there;  // an earlier .det file
  } cases[] = {
      {"nothing fails", "", Step::kWrite, FileSystem::kSwaps, true},
      {"nothing fails, no swap", "", Step::kWrite, FileSystem::kLinks, true},
      {"nothing fails, neither swap nor link", "", Step::kWrite, FileSystem::kCopies, true},
      {"the .det file's sync", "run.det", Step::kSync, FileSystem::kSwaps, true},
      {"the first rename", "run.bio", Step::kRename, FileSystem::kSwaps, true},
      {"the report's rename, the last", "run.bot", Step::kRename, FileSystem::kSwaps, true},
      {"the .det file's rename", "run.det", Step::kRename, FileSystem::kSwaps, true},
      {"the report's rename, no swap", "run.bot", Step::kRename, FileSystem::kLinks, true},
      {"the report's rename, no .det before", "run.bot", Step::kRename, FileSystem::kSwaps, false},
      {"the report's rename, no swap, no .det before", "run.bot", Step::kRename, FileSystem::kLinks,
       false},
      // FAT, exFAT: the .bio and .det files are put back from their copies.
      {"the report's rename, neither swap nor link", "run.bot", Step::kRename, FileSystem::kCopies,
       true},
      {"the .det file's rename, neither swap nor link", "run.det", Step::kRename,
       FileSystem::kCopies, true},
      {"the report's rename, neither swap nor link, no .det before", "run.bot", Step::kRename,
       FileSystem::kCopies, false},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string names[] = {tmp.file("run.bio"), tmp.file("run.det"), tmp.file("run.bot")};
    std::vector<std::string> before;
    for (const std::string& name : names) {
      if (!c.det_there && name == names[1]) continue;
      write_file(name, "earlier\n");
      ASSERT_EQ(::chmod(name.c_str(), 0640), 0);
      before.push_back(fs::path(name).filename().string());
    }
    std::sort(before.begin(), before.end());
    const bool fail = *c.target != '\0';
    FailingFileCalls used(fail ? c.target : "no output's name", c.step, 0, EPERM);
    used.set_lacks(lacks_of(c.file_system));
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
      for (const std::string& name : before) {
        EXPECT_EQ(read_file(tmp.path() / name), "earlier\n") << c.what << ": " << name;
        EXPECT_EQ(mode_of(tmp.path() / name), 0640u) << c.what << ": " << name;
      }
    } else {
      commit_together(outputs);
      EXPECT_EQ(console.output(), "") << c.what;
      EXPECT_EQ(testing::folder_entries(tmp.path()),
                (std::vector<std::string>{"run.bio", "run.bot", "run.det"}))
          << c.what;
      for (const std::string& name : names) EXPECT_EQ(read_file(name), "new\n") << c.what;
    }
  }
}

// Where no earlier file can be kept (no swap, no second name, and a copy
// that fails: a file that cannot be read), the console says so for each
// before the first rename, and the commit goes on. A rename that then
// fails puts back what it can and names each output that stays new.
TEST(CommitTogether, NothingKeptIsSaidBeforeTheFirstRename) {
  for (const bool last_fails : {false, true}) {
    const testing::ScopedTempDir tmp;
    const std::string bio = tmp.file("run.bio"), bot = tmp.file("run.bot");
    write_file(bio, "earlier\n");
    write_file(bot, "earlier\n");
    FailingFileCalls used(last_fails ? "run.bot" : "no output's name", Step::kRename, 0, EPERM);
    used.set_lacks({.swap = true, .link = true, .copy_error = EACCES});
    OutputFile bio_out(used), bot_out(used);
    StringConsole console;
    bio_out.open(bio, console);
    bot_out.open(bot, console);
    bio_out << "new\n";
    bot_out << "new\n";
    OutputFile* outputs[] = {&bio_out, &bot_out};
    std::string expected;
    for (const std::string& name : {bio, bot})
      expected += "NOTE: The earlier file \"" + name +
                  "\" cannot be kept until every output is in place (swap: Invalid argument; "
                  "second name: Operation not permitted; copy: Permission denied): should a "
                  "later rename fail, it is not put back.\n";
    if (last_fails) {
      EXPECT_THROW(commit_together(outputs), OutputFailure);
      expected += "FATAL: Cannot write output file \"" + bot + "\": Operation not permitted.\n";
      expected += "NOTE:  \"" + bio + "\" stays new: its earlier file could not be kept.\n";
    } else {
      commit_together(outputs);
    }
    EXPECT_EQ(console.output(), expected) << last_fails;
    EXPECT_EQ(read_file(bio), "new\n");
    EXPECT_EQ(read_file(bot), last_fails ? "earlier\n" : "new\n");
    bio_out.discard();
    bot_out.discard();
    EXPECT_EQ(testing::folder_entries(tmp.path()),
              (std::vector<std::string>{"run.bio", "run.bot"}));
  }
}

// Calls that fail the rename of one output into its place as another
// stand-in does, and besides fail to put back the earlier file of another
// (a rename from its kept copy), as a device that fails would.
class PutBackFails : public FailingFileCalls {
 public:
  PutBackFails(std::string target, std::string not_put_back)
      : FailingFileCalls(std::move(target), Step::kRename, 0, EPERM),
        not_put_back_(std::move(not_put_back)) {}
  int rename(const std::string& name, const std::string& from, const std::string& to) override {
    if (name.ends_with(not_put_back_) && from.find(".earlier-") != std::string::npos) {
      errno = EIO;
      return -1;
    }
    return FailingFileCalls::rename(name, from, to);
  }

 private:
  std::string not_put_back_;
};

// A put-back that fails names the kept copy of the earlier file; it stays
// through the next run's clean-up and through a commit that fails, and
// goes once a commit of that output has put a new file in place.
TEST(CommitTogether, AnEarlierFileNotPutBackIsKeptUntilALaterCommit) {
  for (const FileSystem file_system :
       {FileSystem::kSwaps, FileSystem::kLinks, FileSystem::kCopies}) {
    const testing::ScopedTempDir tmp;
    const std::string names[] = {tmp.file("run.bio"), tmp.file("run.det"), tmp.file("run.bot")};
    for (const std::string& name : names) write_file(name, "earlier\n");
    PutBackFails used("run.bot", "run.det");
    used.set_lacks(lacks_of(file_system));
    StringConsole console;
    {
      OutputFile bio(used), det(used), bot(used);
      OutputFile* outputs[] = {&bio, &det, &bot};
      for (int i = 0; i < 3; ++i) {
        outputs[i]->open(names[i], console);
        *outputs[i] << "new\n";
      }
      EXPECT_THROW(commit_together(outputs), OutputFailure);
    }
    const std::vector<std::string> kept = kept_copies(tmp.path());
    ASSERT_EQ(kept.size(), 1u) << int(file_system);
    const std::string kept_path = tmp.file(kept[0]);
    EXPECT_TRUE(kept[0].starts_with("run.det.earlier-")) << kept[0];
    EXPECT_EQ(console.output(),
              "FATAL: Cannot write output file \"" + names[2] +
                  "\": Operation not permitted.\n"
                  "NOTE:  The earlier file of \"" +
                  names[1] + "\" could not be put back (Input/output error): it is kept as \"" +
                  kept_path + "\"; move it back to \"" + names[1] +
                  "\" to have the earlier outputs whole.\n")
        << int(file_system);
    EXPECT_EQ(read_file(names[0]), "earlier\n");
    EXPECT_EQ(read_file(names[1]), "new\n");
    EXPECT_EQ(read_file(names[2]), "earlier\n");
    EXPECT_EQ(read_file(kept_path), "earlier\n");

    // The next run's clean-up, then a commit whose output fails.
    remove_leftover_temporaries({names[0], names[1], names[2]});
    {
      FailingFileCalls failing("run.bio", Step::kSync);
      OutputFile det(failing), bio(failing);
      OutputFile* outputs[] = {&det, &bio};
      det.open(names[1], console);
      bio.open(names[0], console);
      EXPECT_THROW(commit_together(outputs), OutputFailure);
    }
    EXPECT_EQ(kept_copies(tmp.path()), kept) << int(file_system);
    EXPECT_EQ(read_file(kept_path), "earlier\n");

    // A commit of the other outputs leaves it; one of the .det file takes it.
    for (const bool with_det : {false, true}) {
      OutputFile bio, det;
      std::vector<OutputFile*> outputs = {&bio};
      bio.open(names[0], console);
      bio << "later\n";
      if (with_det) {
        det.open(names[1], console);
        det << "later\n";
        outputs.push_back(&det);
      }
      commit_together(outputs);
      EXPECT_EQ(kept_copies(tmp.path()).size(), with_det ? 0u : 1u) << int(file_system);
    }
    EXPECT_EQ(testing::folder_entries(tmp.path()),
              (std::vector<std::string>{"run.bio", "run.bot", "run.det"}));
  }
}

// A commit cut short between two renames leaves the earlier files of the
// outputs already replaced under kept names: the next run's clean-up
// leaves them, and so does a run that then fails, so the earlier set can
// still be made whole by hand; a later commit of those outputs removes
// them. (In a child process, which the stand-in ends.)
TEST(CommitTogether, ACommitCutShortKeepsTheEarlierFiles) {
  const testing::ScopedTempDir tmp;
  const std::string names[] = {tmp.file("run.bio"), tmp.file("run.det"), tmp.file("run.bot")};
  for (const std::string& name : names) write_file(name, "earlier\n");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ended outright (as SIGKILL would) as the rename of the .det file into
    // its place begins.
    FailingFileCalls calls("no output's name", Step::kRename);
    calls.before_each_step([](const std::string& name, const std::string& to) {
      if (name.ends_with("run.det") && to == name) ::_exit(9);
    });
    commit_text(names, "new\n", calls);
    ::_exit(0);  // not reached
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 9) << status;
  EXPECT_EQ(read_file(names[0]), "new\n");
  EXPECT_EQ(read_file(names[1]), "earlier\n");
  // The .bio file's earlier content lies under its kept name.
  remove_leftover_temporaries({names[0], names[1], names[2]});
  bool earlier_bio = false;
  for (const std::string& name : kept_copies(tmp.path()))
    earlier_bio = earlier_bio || (name.starts_with("run.bio.earlier-") &&
                                  read_file(tmp.path() / name) == "earlier\n");
  EXPECT_TRUE(earlier_bio) << testing::folder_entries(tmp.path()).size();
  // No temporary is left after the clean-up, only kept copies.
  for (const std::string& name : testing::folder_entries(tmp.path()))
    EXPECT_EQ(name.find(".incomplete"), std::string::npos) << name;
  {
    FailingFileCalls failing("run.bot", Step::kWrite);
    StringConsole console;
    OutputFile bio(failing), bot(failing);
    OutputFile* outputs[] = {&bio, &bot};
    bio.open(names[0], console);
    bot.open(names[2], console);
    bot << "x\n";
    EXPECT_THROW(commit_together(outputs), OutputFailure);
  }
  EXPECT_TRUE(!kept_copies(tmp.path()).empty());
  commit_text(names, "later\n");
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"run.bio", "run.bot", "run.det"}));
}

// A commit killed outright at any of its steps, on each file system: a
// name "NAME.earlier-XXXXXX" holds nothing but the whole earlier NAME (not
// an empty file that reserves the name, not the new file), before the
// next run's clean-up and after it; the clean-up leaves no temporary,
// every output is new or the earlier one, and the earlier file of each new
// one lies under a kept name, so the earlier set can be made whole by
// moving them back. A later commit removes them. (Each commit in a child
// process, which the stand-in ends.)
TEST(CommitTogether, AKillAtAnyStepLeavesOnlyWholeEarlierFilesUnderKeptNames) {
  const std::string outputs[] = {"run.bio", "run.det", "run.bot"};
  const auto earlier_of = [](const std::string& output) { return "earlier " + output + "\n"; };
  for (const FileSystem file_system :
       {FileSystem::kSwaps, FileSystem::kLinks, FileSystem::kCopies}) {
    for (int step = 1; step < 100; ++step) {
      SCOPED_TRACE("file system " + std::to_string(int(file_system)) + ", killed at step " +
                   std::to_string(step));
      const testing::ScopedTempDir tmp;
      std::vector<std::string> names;
      for (const std::string& output : outputs) {
        names.push_back(tmp.file(output));
        write_file(names.back(), earlier_of(output));
      }
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // Ended outright (as SIGKILL would) as the step-th step on the
        // file system begins.
        FailingFileCalls calls("no output's name", Step::kRename);
        calls.set_lacks(lacks_of(file_system));
        int steps = 0;
        calls.before_each_step([&](const std::string&, const std::string&) {
          if (++steps == step) ::_exit(9);
        });
        commit_text(names, "new\n", calls);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      if (WEXITSTATUS(status) == 0) {
        // Every step made: the commit is whole.
        for (const std::string& name : names) EXPECT_EQ(read_file(name), "new\n");
        EXPECT_EQ(testing::folder_entries(tmp.path()),
                  (std::vector<std::string>{"run.bio", "run.bot", "run.det"}));
        break;
      }
      ASSERT_EQ(WEXITSTATUS(status), 9);
      const auto kept_hold_earlier_files = [&](const char* when) {
        for (const std::string& entry : testing::folder_entries(tmp.path())) {
          const size_t mark = entry.find(".earlier-");
          if (mark == std::string::npos) continue;
          EXPECT_EQ(read_file(tmp.path() / entry), earlier_of(entry.substr(0, mark)))
              << entry << " " << when;
        }
      };
      kept_hold_earlier_files("before the clean-up");
      remove_leftover_temporaries(names);
      kept_hold_earlier_files("after the clean-up");
      for (const std::string& entry : testing::folder_entries(tmp.path()))
        EXPECT_EQ(entry.find(".incomplete"), std::string::npos) << entry;
      for (const std::string& output : outputs) {
        const std::string now = read_file(tmp.path() / output);
        EXPECT_TRUE(now == "new\n" || now == earlier_of(output)) << output << ": " << now;
        if (now != "new\n") continue;
        const std::vector<std::string> kept = kept_copies(tmp.path());
        EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const std::string& entry) {
          return entry.starts_with(output + ".earlier-");
        })) << output;
      }
      commit_text(names, "later\n");
      EXPECT_EQ(testing::folder_entries(tmp.path()),
                (std::vector<std::string>{"run.bio", "run.bot", "run.det"}));
    }
  }
}

// Outputs put in place with the line that records them in a shared file
// (a summary file): the line is appended after every output is finished
// and before the first rename. An output that cannot be finished leaves
// the shared file untouched; a line that cannot be written leaves every
// output as it was; a rename that fails takes the line back, and so does a
// refusal before any rename (something that is no file where an output
// goes).
TEST(CommitTogether, WithTheLineThatRecordsThem) {
  const struct {
    const char* what;
    const char* target;  // whose step fails ("dorek.sum": the line's); none: nothing fails
    Step step;
    bool folder_at_bio;  // a folder where the .bio file goes, made after it was opened
    bool summary_there;  // a summary file with an earlier line
    bool outputs_new, line_added, line_failed;
  } cases[] = {
      {"nothing fails", "", Step::kWrite, false, true, true, true, false},
      {"a new summary file", "", Step::kWrite, false, false, true, true, false},
      {"an output's sync", "run.bio", Step::kSync, false, true, false, false, false},
      {"an output's sync, no summary file yet", "run.bio", Step::kSync, false, false, false, false,
       false},
      {"the line's write", "dorek.sum", Step::kWrite, false, true, false, false, true},
      {"the line's write, a new summary file", "dorek.sum", Step::kWrite, false, false, false,
       false, true},
      {"the line's close", "dorek.sum", Step::kClose, false, true, false, false, true},
      {"a folder where the .bio file goes: refused before any rename", "", Step::kWrite, true, true,
       false, false, false},
      // The .bio file was in place already: it is put back.
      {"the report's rename, after the .bio file's", "run.bot", Step::kRename, false, true, false,
       false, false},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const std::string bio = tmp.file("run.bio"), bot = tmp.file("run.bot");
    const std::string summary = tmp.file("dorek.sum");
    write_file(bio, "earlier\n");
    write_file(bot, "earlier\n");
    if (c.summary_there) write_file(summary, "header\nearlier line\n");
    const bool fails = *c.target != '\0' || c.folder_at_bio;
    FailingFileCalls calls(*c.target != '\0' ? c.target : "no output's name", c.step, 4);
    StringConsole console;
    OutputFile bio_out(calls), bot_out(calls);
    bio_out.open(bio, console);
    bot_out.open(bot, console);
    bio_out << "new\n";
    bot_out << "new\n";
    if (c.folder_at_bio) {
      fs::remove(bio);
      fs::create_directory(bio);
    }
    OutputFile* outputs[] = {&bio_out, &bot_out};
    SharedFileAppend line(summary, console, calls);
    if (fails) {
      EXPECT_THROW(commit_together(outputs, line, "header\n", "run line\n"), OutputFailure)
          << c.what;
    } else {
      commit_together(outputs, line, "header\n", "run line\n");
    }
    EXPECT_EQ(line.failed(), c.line_failed) << c.what;
    if (c.folder_at_bio) {
      EXPECT_TRUE(fs::is_directory(bio)) << c.what;
    } else {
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
