// dorek7's outputs on a disk that fails, under runs that are stopped or
// killed part way and beside other runs: each output is complete or is the
// file that was there before, and a run that lost output ends with status 1.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/console.h"
#include "base/output_lock.h"
#include "dorek7/fitting_main.h"
#include "fitting/report/summary_file.h"
#include "testing/failing_file_calls.h"
#include "testing/fit_input.h"
#include "testing/other_user.h"
#include "testing/program_run.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileCalls;
using testing::read_file;
using testing::split_lines;
using Step = FailingFileCalls::Step;

// dorek7 on the input with the output calls given: its exit status.
int run_dorek7(const fs::path& input, Console& console, FileCalls& calls) {
  auto run = std::make_unique<FittingRun>(calls);
  try {
    run_fitting({input.string()}, *run, console);
  } catch (const ProgramStop& stop) {
    return stop.status();
  }
  return 0;
}

// Line replacements of an example input.
using Edits = std::vector<std::pair<std::string, std::string>>;

// The example with its lines edited, as dir/name.d7inp.
fs::path write_input(const fs::path& dir, const char* example, const Edits& edits,
                     const std::string& name = "run") {
  std::string text = read_file(testing::example_path(example));
  for (const auto& [from, to] : edits) {
    const size_t at = text.find("\n" + from + "\n");
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at + 1, from.size(), to);
  }
  const fs::path path = dir / (name + ".d7inp");
  testing::write_file(path, text);
  return path;
}

// A logistic fit that writes every file a fit can (R file, .prn table,
// summary line) without a Monte Carlo search; the negative verbosity asks
// no question before it replaces a report.
const Edits kLogisticFit = {{"FIT 112", "FIT -111"}, {"1 20000", "0 0"}};
// A small grid of generalized models with its .gen table.
const Edits kGrid = {{"FIT 1", "FIT -111"},
                     {"1 10000", "0 0"},
                     {"3.0 8 48", "3.0 2 8"},
                     {"pos    20     80     5     8.0", "pos    40     60     10     8.0"}};
// A logistic bootstrap of nboot trials with every file a bootstrap writes.
Edits bootstrap_of(int nboot) {
  return {{"BOT 111 500 50", "BOT -111 " + std::to_string(nboot) + " 80"}, {"1 20000", "0 0"}};
}
// The trials of a bootstrap that a test stops or kills part way: the most
// a run takes, so that it is still fitting them (for a second or more,
// also with its trials ahead on every core) when the test has seen
// the state it waits for and sends its signal.
constexpr int kLongBootstrap = 3000;

const std::vector<std::string> kFitOutputs = {"run.fit", "run.rdat", "run.prn"};
const std::vector<std::string> kGridOutputs = {"run.fit", "run.gen", "run.rdat", "run.prn"};
const std::vector<std::string> kBootOutputs = {"run.bot", "run.det", "run.bio", "run.rdatb"};

std::string old_content(const std::string& name) { return "an earlier " + name + "\n"; }
// A summary file of earlier runs: its header and one line.
const std::string kOldSummary = sum_header() + "an earlier summary line\n";
constexpr size_t kOldSummaryLines = 2;

// Files of an earlier run under every output name, and a summary file.
void write_earlier_files(const fs::path& dir, const std::vector<std::string>& outputs) {
  for (const std::string& name : outputs) testing::write_file(dir / name, old_content(name));
  testing::write_file(dir / "dorek.sum", kOldSummary);
}

std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::set<std::string> with_input_and_summary(const std::vector<std::string>& outputs) {
  std::set<std::string> names(outputs.begin(), outputs.end());
  names.insert({"run.d7inp", "dorek.sum"});
  return names;
}

// Every output in turn on a disk that fails: exit status 1, the message
// naming the file, every output of the run left as the earlier run wrote
// it and no temporary left; a bootstrap adds its "ABORTED " summary line.
// A summary file that fails at the end, as the line is appended, leaves
// the earlier outputs too (and a bootstrap adds no line to it).
TEST(OutputFailures, AFileThatCannotBeWrittenStopsAndLeavesTheEarlierFiles) {
  const struct {
    const char* what;
    const char* example;
    Edits edits;
    std::vector<std::string> outputs;
    const char* target;
    Step step;
    size_t after;  // bytes that reach the disk before a write fails
    int error;
    const char* reason;
  } cases[] = {
      {"the report of a fit", "albacore-logistic.d7inp", kLogisticFit, kFitOutputs, "run.fit",
       Step::kWrite, 5000, ENOSPC, "No space left on device"},
      {"the R file of a fit", "albacore-logistic.d7inp", kLogisticFit, kFitOutputs, "run.rdat",
       Step::kSync, 0, EIO, "Input/output error"},
      {"the .prn table", "albacore-logistic.d7inp", kLogisticFit, kFitOutputs, "run.prn",
       Step::kWrite, 0, ENOSPC, "No space left on device"},
      {"the .gen table, while the grid runs", "hake-gengrid.d7inp", kGrid, kGridOutputs, "run.gen",
       Step::kWrite, 100, EDQUOT, "Disk quota exceeded"},
      {"the report of a bootstrap", "albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs,
       "run.bot", Step::kClose, 0, EIO, "Input/output error"},
      {"the .det table", "albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs, "run.det",
       Step::kWrite, 300, ENOSPC, "No space left on device"},
      {"the .bio file", "albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs, "run.bio",
       Step::kWrite, 0, ENOSPC, "No space left on device"},
      {"the R file of a bootstrap", "albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs,
       "run.rdatb", Step::kWrite, 2000, EFBIG, "File too large"},
      {"the summary file", "albacore-logistic.d7inp", kLogisticFit, kFitOutputs, "dorek.sum",
       Step::kWrite, 10, ENOSPC, "No space left on device"},
      {"the summary file's sync", "hake-gengrid.d7inp", kGrid, kGridOutputs, "dorek.sum",
       Step::kSync, 0, EIO, "Input/output error"},
      {"the summary file of a bootstrap", "albacore-logistic-bot.d7inp", bootstrap_of(5),
       kBootOutputs, "dorek.sum", Step::kClose, 0, EIO, "Input/output error"},
      // A rename that fails once others are in place: they are put back.
      {"the rename of a fit's report, the last", "albacore-logistic.d7inp", kLogisticFit,
       kFitOutputs, "run.fit", Step::kRename, 0, EPERM, "Operation not permitted"},
      {"the rename of a grid's .prn table", "hake-gengrid.d7inp", kGrid, kGridOutputs, "run.prn",
       Step::kRename, 0, EACCES, "Permission denied"},
      {"the rename of a bootstrap's report", "albacore-logistic-bot.d7inp", bootstrap_of(5),
       kBootOutputs, "run.bot", Step::kRename, 0, EPERM, "Operation not permitted"},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    const fs::path input = write_input(dir, c.example, c.edits);
    write_earlier_files(dir, c.outputs);
    FailingFileCalls calls(c.target, c.step, c.after, c.error);
    StringConsole console;
    EXPECT_EQ(run_dorek7(input, console, calls), 1) << c.what;
    EXPECT_GT(calls.failures(), 0) << c.what;
    const std::string message = std::string("FATAL: Cannot write output file \"") +
                                (dir / c.target).string() + "\": " + c.reason + ".\n";
    EXPECT_NE(console.output().find(message), std::string::npos) << c.what << console.output();
    // No end message after a stop.
    EXPECT_EQ(console.output().find("ended normally"), std::string::npos) << c.what;

    for (const std::string& name : c.outputs)
      EXPECT_EQ(read_file(dir / name), old_content(name)) << c.what << ": " << name;
    const std::vector<std::string> summary = split_lines(read_file(dir / "dorek.sum"));
    const bool aborted_line = c.outputs == kBootOutputs && std::string(c.target) != "dorek.sum";
    ASSERT_EQ(summary.size(), kOldSummaryLines + (aborted_line ? 1 : 0)) << c.what;
    EXPECT_TRUE(read_file(dir / "dorek.sum").starts_with(kOldSummary)) << c.what;
    if (aborted_line) {
      EXPECT_NE(summary.back().find(" BOT ABORTED  SSE"), std::string::npos) << summary.back();
    }
    EXPECT_EQ(entries(dir), with_input_and_summary(c.outputs)) << c.what;
  }
}

// The same on a real limit of the system: a file-size limit (as "ulimit -f"
// sets) below the size of the report. The program is told of it by EFBIG,
// not killed by SIGXFSZ.
TEST(OutputFailures, AFileSizeLimitOfTheSystem) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path input = write_input(dir, "albacore-logistic.d7inp", kLogisticFit);
  write_earlier_files(dir, kFitOutputs);
  const testing::ProgramRun run = testing::run_binary(
      "/usr/bin/prlimit", {"--fsize=20000", testing::program_path("dorek7"), input.string()}, dir,
      std::nullopt, std::chrono::seconds(60));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.out.find("FATAL: Cannot write output file \"" + (dir / "run.fit").string() +
                         "\": File too large.\n"),
            std::string::npos)
      << run.out;
  for (const std::string& name : kFitOutputs) EXPECT_EQ(read_file(dir / name), old_content(name));
  EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary);
  EXPECT_EQ(entries(dir), with_input_and_summary(kFitOutputs));
}

// A disk that is really full: a small file system of its own (tmpfs,
// mounted in a mount namespace of the test's own), where the report does
// not fit. Only where the test may mount one (root, mounts allowed).
TEST(OutputFailures, AFullFileSystem) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  fs::create_directory(dir / "disk");
  const fs::path input = write_input(dir, "albacore-logistic.d7inp", kLogisticFit);
  // Inside the namespace: mount, put the input and the earlier files there,
  // run, and show the status and what the disk holds.
  const std::string script =
      "mount -t tmpfs -o size=16k tmpfs disk || { echo NO-MOUNT; exit 0; }\n"
      "cp run.d7inp disk/ && cd disk\n"
      "for f in run.fit run.rdat run.prn; do echo \"an earlier $f\" > $f; done\n"
      "\"$0\" run.d7inp; echo \"status $?\"\n"
      "for f in *; do echo \"file $f\"; done\n"
      "for f in run.fit run.rdat run.prn; do cat $f; done\n";
  const testing::ProgramRun run = testing::run_binary(
      "/usr/bin/unshare", {"--mount", "/bin/sh", "-c", script, testing::program_path("dorek7")},
      dir, std::nullopt, std::chrono::seconds(60));
  if (run.status != 0 || run.out.find("NO-MOUNT") != std::string::npos)
    GTEST_SKIP() << "cannot mount a file system here: " << run.err;
  // The first file whose data do not fit: the report, held back until the
  // run is complete, reaches the disk after the R file.
  const std::string disk = (dir / "disk").string();
  EXPECT_NE(run.out.find("FATAL: Cannot write output file \"" + disk +
                         "/run.rdat\": No space left on device.\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("status 1\n"
                         "file run.d7inp\nfile run.fit\nfile run.prn\nfile run.rdat\n"
                         "an earlier run.fit\nan earlier run.rdat\nan earlier run.prn\n"),
            std::string::npos)
      << run.out;
}

// A rename that the system refuses once others are in place: an earlier
// report that is append-only passes every check before the renames, and
// the rename over it fails. The files already replaced are put back, so
// the set stays the earlier run's whole, no file is left beside it, and
// the run ends with status 1 naming the report (a bootstrap adds its
// "ABORTED " summary line). Where the file system and the test can make a
// file append-only.
TEST(OutputFailures, ARenameThatFailsPutsBackTheFilesAlreadyReplaced) {
  const struct {
    const char* example;
    Edits edits;
    std::vector<std::string> outputs;
    const char* report;
  } cases[] = {
      {"albacore-logistic.d7inp", kLogisticFit, kFitOutputs, "run.fit"},
      {"albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs, "run.bot"},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    write_input(dir, c.example, c.edits);
    write_earlier_files(dir, c.outputs);
    const testing::ScopedAppendOnly fixed(dir / c.report);
    if (!fixed.set()) GTEST_SKIP() << "cannot make a file append-only here";
    const testing::ProgramRun run =
        testing::run_binary(testing::program_path("dorek7"), {"run.d7inp"}, dir, std::nullopt,
                            std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << c.report << run.out;
    EXPECT_TRUE(run.out.ends_with("FATAL: Cannot write output file \"" + (dir / c.report).string() +
                                  "\": Operation not permitted.\n"))
        << run.out;
    for (const std::string& name : c.outputs)
      EXPECT_EQ(read_file(dir / name), old_content(name)) << name;
    const std::vector<std::string> summary = split_lines(read_file(dir / "dorek.sum"));
    ASSERT_EQ(summary.size(), kOldSummaryLines + (c.outputs == kBootOutputs ? 1 : 0)) << c.report;
    EXPECT_TRUE(read_file(dir / "dorek.sum").starts_with(kOldSummary));
    EXPECT_EQ(entries(dir), with_input_and_summary(c.outputs)) << c.report;
  }
}

// Each output of each kind of run in every use that the run makes of its
// outputs, so that an output left out of one of them is found: a
// directory at its name stops the run before any work, with nothing
// written; another run holding its lock stops the run at once; a
// temporary that a killed run left beside it is cleared at the start; and
// the run puts it in place with the others, nothing else left beside them.
TEST(OutputUses, EachOutputIsCheckedLockedClearedAndPutInPlace) {
  const struct {
    const char* what;
    const char* example;
    Edits edits;
    std::vector<std::string> outputs;
  } cases[] = {
      {"a logistic fit", "albacore-logistic.d7inp", kLogisticFit, kFitOutputs},
      {"a grid", "hake-gengrid.d7inp", kGrid, kGridOutputs},
      {"a bootstrap", "albacore-logistic-bot.d7inp", bootstrap_of(5), kBootOutputs},
  };
  for (const auto& c : cases) {
    for (const std::string& output : c.outputs) {
      SCOPED_TRACE(std::string(c.what) + ": " + output);
      {
        const testing::ScopedTempDir tmp;
        const fs::path& dir = tmp.path();
        write_input(dir, c.example, c.edits);
        fs::create_directory(dir / output);
        StringConsole console;
        EXPECT_EQ(run_dorek7(dir / "run.d7inp", console, system_file_calls()), 1);
        // The message of the checks before any work (after the input's
        // notes), not that of a file that cannot be written at the end.
        EXPECT_TRUE(console.output().ends_with(
            "\nFATAL: Output file \"" + (dir / output).string() +
            "\"\n   is a directory or other special file. Move it away or rename the input "
            "file.\n   It is a directory.\n"))
            << console.output();
        EXPECT_EQ(entries(dir), (std::set<std::string>{"run.d7inp", output}));
      }
      {
        const testing::ScopedTempDir tmp;
        const fs::path& dir = tmp.path();
        write_input(dir, c.example, c.edits);
        OutputLocks other;
        ASSERT_EQ(other.acquire({(dir / output).string()}).outcome, OutputLock::Outcome::kHeld);
        StringConsole console;
        EXPECT_EQ(run_dorek7(dir / "run.d7inp", console, system_file_calls()), 1);
        EXPECT_NE(console.output().find("FATAL: Another run is writing \"" +
                                        (dir / output).string() + "\""),
                  std::string::npos)
            << console.output();
        EXPECT_EQ(entries(dir), (std::set<std::string>{"run.d7inp", output + ".lock"}));
      }
    }
    SCOPED_TRACE(c.what);
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    write_input(dir, c.example, c.edits);
    write_earlier_files(dir, c.outputs);
    for (const std::string& output : c.outputs)
      testing::write_file(dir / (output + ".incomplete-Ab1234"), "a killed run's\n");
    if (c.outputs == kBootOutputs)
      testing::write_file(dir / "run.bio.incomplete", "a killed run's\n");
    StringConsole console;
    EXPECT_EQ(run_dorek7(dir / "run.d7inp", console, system_file_calls()), 0) << console.output();
    for (const std::string& output : c.outputs)
      EXPECT_NE(read_file(dir / output), old_content(output)) << output;
    EXPECT_EQ(entries(dir), with_input_and_summary(c.outputs));
  }
}

// A summary file that cannot be appended to is found before any work: the
// run stops with the message of an output, writes nothing and leaves the
// earlier files as they were. Read-only for a user who may not write it
// (root runs the program as another user, in a folder that user reaches
// wherever the checkout stands), and in a folder that is not there. So is
// one that is, or leads to, one of the run's own files, where its line
// would be lost as the run replaces the file (or would go into the input,
// or would wait for the run's own lock for ever): dorek.sum a symbolic
// link to the report, the .bio file or the input, to the lock file that
// the run is about to take, or a hard link to the .det file.
TEST(SummaryFile, OneThatCannotBeAppendedToStopsTheRunBeforeAnyWork) {
  const std::string kOwnFileNote =
      "NOTE:  The run writes nothing; give a summary file that is not one of its own files.\n";
  const struct {
    const char* what;
    const char* summary;  // the second argument
    bool read_only;
    const char* link_to;  // dorek.sum is a link to this file of the folder
    bool hard_link;
    std::string reason;  // {DIR}: the folder
    std::string note;    // the line after the message
  } cases[] = {
      {"a read-only summary file", "dorek.sum", true, nullptr, false, "Permission denied", ""},
      {"a folder that is not there", "gone/all.sum", false, nullptr, false,
       "No such file or directory", ""},
      {"a link to the report", "dorek.sum", false, "run.bot", false,
       "It is the same file as the run's output \"{DIR}/run.bot\"", kOwnFileNote},
      {"a link to the .bio file", "dorek.sum", false, "run.bio", false,
       "It is the same file as the run's output \"{DIR}/run.bio\"", kOwnFileNote},
      {"a link to the input", "dorek.sum", false, "run.d7inp", false,
       "It is the same file as the run's input file \"{DIR}/run.d7inp\"", kOwnFileNote},
      {"a link to the lock file, not there yet", "dorek.sum", false, "run.bot.lock", false,
       "It is the same file as the run's lock file \"{DIR}/run.bot.lock\"", kOwnFileNote},
      {"a hard link to the .det file", "dorek.sum", false, "run.det", true,
       "It is the same file as the run's output \"{DIR}/run.det\"", kOwnFileNote},
  };
  // The build tree may be closed to the other user: it runs a copy.
  const testing::ProgramCopy dorek7_for_other_user("dorek7");
  for (const auto& c : cases) {
    const testing::SharedTempDir tmp(0755);
    const fs::path& dir = tmp.path();
    const fs::path input = write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(5));
    const std::string input_text = read_file(input);
    write_earlier_files(dir, kBootOutputs);
    if (c.link_to != nullptr) {
      fs::remove(dir / "dorek.sum");
      if (c.hard_link) {
        fs::create_hard_link(dir / c.link_to, dir / "dorek.sum");
      } else {
        fs::create_symlink(c.link_to, dir / "dorek.sum");
      }
    }
    std::vector<std::string> command = {testing::program_path("dorek7"), "run.d7inp", c.summary};
    if (c.read_only) {
      fs::permissions(dir / "dorek.sum",
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      // Everything else is open to every user, whatever the umask: only
      // the summary file refuses the run.
      fs::permissions(dir, fs::perms::all);
      for (const std::string& name : kBootOutputs) fs::permissions(dir / name, fs::perms::all);
      fs::permissions(input, fs::perms::owner_read | fs::perms::owner_write |
                                 fs::perms::group_read | fs::perms::others_read);
      if (testing::can_become_other_user()) {
        ASSERT_TRUE(testing::other_user_can_read(input)) << c.what;
        ASSERT_TRUE(dorek7_for_other_user.reachable()) << dorek7_for_other_user.path();
        command.front() = dorek7_for_other_user.path();
        command = testing::as_other_user(command);
      }
    }
    // The name of a file that is there is made absolute.
    const std::string shown = fs::exists(dir / c.summary) ? (dir / c.summary).string() : c.summary;
    const std::string program = command.front();
    command.erase(command.begin());
    const testing::ProgramRun run =
        testing::run_binary(program, command, dir, std::nullopt, std::chrono::seconds(60));
    EXPECT_EQ(run.status, 1) << c.what << run.out << run.err;
    EXPECT_TRUE(run.out.ends_with(
        "NOTE: User percentile for boostrap intervals: 80%\n"
        "FATAL: Cannot write output file \"" +
        shown + "\": " + testing::replace_all(c.reason, "{DIR}", dir.string()) + ".\n" + c.note))
        << c.what << run.out;
    for (const std::string& name : kBootOutputs)
      EXPECT_EQ(read_file(dir / name), old_content(name)) << c.what << ": " << name;
    EXPECT_EQ(read_file(input), input_text) << c.what;
    if (c.link_to == nullptr) {
      EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << c.what;
    }
    // No lock file, no temporary, no summary file of its own: the link is
    // still a link (or the hard link a second name of its file).
    EXPECT_EQ(entries(dir), with_input_and_summary(kBootOutputs)) << c.what;
    if (c.link_to != nullptr && !c.hard_link) {
      EXPECT_EQ(fs::read_symlink(dir / "dorek.sum"), c.link_to) << c.what;
    }
    if (c.hard_link) {
      EXPECT_EQ(fs::hard_link_count(dir / c.link_to), 2u) << c.what;
    }
  }
}

// A bootstrap in a fresh folder on a disk without a byte free: its trial
// file fails, and so does its "ABORTED " summary line; the summary file
// that the run made for that line goes again. Nothing is left but the
// input.
TEST(SummaryFile, ANewOneThatCannotBeWrittenIsRemoved) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path input = write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(5));
  FailingFileCalls full("", Step::kWrite, 0, ENOSPC);  // every output
  StringConsole console;
  EXPECT_EQ(run_dorek7(input, console, full), 1);
  EXPECT_NE(console.output().find("FATAL: Cannot write output file \"" +
                                  (dir / "dorek.sum").string() + "\": No space left on device.\n"),
            std::string::npos)
      << console.output();
  EXPECT_EQ(entries(dir), std::set<std::string>{"run.d7inp"});
}

// A run never removes its own input or summary file, whatever they are
// named and through any link: a summary file reached through a link named
// as a kept copy of an earlier output ("NAME.earlier-XXXXXX") or as the
// temporary of one ("NAME.incomplete-XXXXXX") gets the run's line after
// its earlier lines; an input reached through such a link stays. Nor does
// it remove a file that a user named as a kept copy: the clean-up after
// the commit takes only the copies that a commit made.
TEST(SummaryFile, TheRunsOwnFilesStayWhateverTheyAreNamed) {
  const struct {
    const char* what;
    const char* summary_file;  // the summary file, which my.sum names through a link
    const char* input_file;    // the input file, which run.d7inp names through a link
    const char* users_file;    // a file of the user's beside the outputs
  } cases[] = {
      {"a summary file named as a kept copy", "run.fit.earlier-Sum001", nullptr, nullptr},
      {"a summary file named as a temporary", "run.fit.incomplete-Sum002", nullptr, nullptr},
      {"an input named as a kept copy", "dorek.sum", "run.fit.earlier-Inp001", nullptr},
      {"a user's file named as a kept copy", "dorek.sum", nullptr, "run.prn.earlier-Usr001"},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    const fs::path input = write_input(dir, "albacore-logistic.d7inp", kLogisticFit);
    const std::string input_text = read_file(input);
    if (c.input_file != nullptr) {
      fs::rename(input, dir / c.input_file);
      fs::create_symlink(c.input_file, input);
    }
    write_earlier_files(dir, kFitOutputs);
    fs::remove(dir / "dorek.sum");
    testing::write_file(dir / c.summary_file, kOldSummary);
    fs::create_symlink(c.summary_file, dir / "my.sum");
    if (c.users_file != nullptr) testing::write_file(dir / c.users_file, "the user's\n");
    StringConsole console;
    auto run = std::make_unique<FittingRun>();
    int status = 0;
    try {
      run_fitting({input.string(), (dir / "my.sum").string()}, *run, console);
    } catch (const ProgramStop& stop) {
      status = stop.status();
    }
    EXPECT_EQ(status, 0) << c.what << "\n" << console.output();
    for (const std::string& name : kFitOutputs)
      EXPECT_NE(read_file(dir / name), old_content(name)) << c.what << ": " << name;
    const std::vector<std::string> lines = split_lines(read_file(dir / c.summary_file));
    EXPECT_EQ(lines.size(), kOldSummaryLines + 1) << c.what;
    EXPECT_TRUE(read_file(dir / c.summary_file).starts_with(kOldSummary)) << c.what;
    EXPECT_EQ(read_file(dir / (c.input_file != nullptr ? c.input_file : "run.d7inp")), input_text)
        << c.what;
    if (c.users_file != nullptr) {
      EXPECT_EQ(read_file(dir / c.users_file), "the user's\n") << c.what;
    }
  }
}

// Nor is the input one of the files that the run makes and replaces or
// removes: an input that is, or leads to, the fixed temporary of the .bio
// file (which the run takes in place of a killed run's), a lock file
// (which the run removes as it ends) or an output stops the run before any
// work, with the input as it was, nothing written and the summary file as
// it was.
TEST(InputFile, OneThatIsAFileTheRunMakesStopsTheRunBeforeAnyWork) {
  const std::string note =
      "NOTE:  The run writes nothing and removes nothing: it would replace or remove that file as "
      "it works. Give the input file a name that is none of the run's outputs, lock files or "
      "temporaries.\n";
  const struct {
    const char* what;
    const char* example;
    Edits edits;
    const char* input_file;  // the input file, which run.d7inp names through a link
  } cases[] = {
      {"the fixed temporary of the .bio file", "albacore-logistic-bot.d7inp", bootstrap_of(5),
       "run.bio.incomplete"},
      {"the lock file of the report", "albacore-logistic.d7inp", kLogisticFit, "run.fit.lock"},
      {"the .prn table", "albacore-logistic.d7inp", kLogisticFit, "run.prn"},
  };
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    const fs::path input = write_input(dir, c.example, c.edits);
    const std::string input_text = read_file(input);
    fs::rename(input, dir / c.input_file);
    fs::create_symlink(c.input_file, input);
    testing::write_file(dir / "dorek.sum", kOldSummary);
    const std::set<std::string> before = entries(dir);
    StringConsole console;
    EXPECT_EQ(run_dorek7(input, console, system_file_calls()), 1) << c.what;
    EXPECT_TRUE(console.output().ends_with(
        "FATAL: Cannot write output file \"" + (dir / c.input_file).string() +
        "\": It is the same file as the run's input file \"" + input.string() + "\".\n" + note))
        << c.what << "\n"
        << console.output();
    EXPECT_EQ(read_file(dir / c.input_file), input_text) << c.what;
    EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << c.what;
    EXPECT_EQ(entries(dir), before) << c.what;
  }
}

// ------------------------------------------------ runs killed part way

// What each final name of a bootstrap holds: the earlier run's file, or a
// complete one of a run of nboot trials.
struct BootFilesState {
  bool new_bot = false, new_det = false, new_bio = false, new_rdatb = false;
};

BootFilesState check_bootstrap_files(const fs::path& dir, int nboot, const std::string& when) {
  BootFilesState st;
  const auto is_new = [&](const std::string& name) {
    return read_file(dir / name) != old_content(name);
  };
  st.new_bio = is_new("run.bio");
  st.new_det = is_new("run.det");
  st.new_rdatb = is_new("run.rdatb");
  st.new_bot = is_new("run.bot");
  if (st.new_bio) {
    const auto bio = split_lines(read_file(dir / "run.bio"));
    EXPECT_EQ(bio.size(), 4u + 2u * static_cast<unsigned>(nboot)) << when;
    if (bio.size() > 1) {
      EXPECT_EQ(std::stoi(bio[1].substr(0, 4)), nboot) << when;
    }
  }
  if (st.new_det) {
    EXPECT_EQ(split_lines(read_file(dir / "run.det")).size(), 1u + nboot) << when;
  }
  if (st.new_rdatb) {
    const std::string r = read_file(dir / "run.rdatb");
    EXPECT_TRUE(r.ends_with("\"bootstrap\"))\n")) << when;
  }
  if (st.new_bot) {
    const std::string report = read_file(dir / "run.bot");
    EXPECT_NE(
        report.find("Bootstrap results were computed from " + std::to_string(nboot) + " trials."),
        std::string::npos)
        << when;
    EXPECT_NE(report.find("Elapsed time:"), std::string::npos) << when;
  }
  // None of them before the .bio file it belongs to; the report last.
  EXPECT_TRUE(!st.new_det || st.new_bio) << when;
  EXPECT_TRUE(!st.new_rdatb || (st.new_bio && st.new_det)) << when;
  EXPECT_TRUE(!st.new_bot || (st.new_bio && st.new_det && st.new_rdatb)) << when;
  // Beside them at most the lock files of the outputs, temporaries with
  // their marks, and, where a kill came among the renames or before the
  // kept files went, an output's kept earlier file, which holds the whole
  // earlier file and nothing else.
  const std::set<std::string> locks = {"run.bot.lock", "run.det.lock", "run.bio.lock",
                                       "run.rdatb.lock"};
  const auto kept_earlier = [&](const std::string& name) {
    for (const std::string& output : kBootOutputs)
      if (name.starts_with(output + ".earlier-"))
        return read_file(dir / name) == old_content(output);
    return false;
  };
  for (const std::string& name : entries(dir)) {
    const bool expected = with_input_and_summary(kBootOutputs).count(name) > 0 ||
                          locks.count(name) > 0 || name.find(".incomplete") != std::string::npos ||
                          kept_earlier(name);
    EXPECT_TRUE(expected) << when << ": " << name;
  }
  return st;
}

bool exists_with_mark(const fs::path& dir, const std::string& start) {
  for (const std::string& name : entries(dir))
    if (name.starts_with(start)) return true;
  return false;
}

// One folder, runs of a bootstrap killed (SIGKILL and SIGTERM) at several
// points: once started, with the report begun, with the trial files begun,
// fifty trials on, and as the run puts its files in place. After each kill
// every file in place is whole and none claims more than the .bio file;
// then a complete run puts its files in place and clears what the killed
// runs left.
TEST(KilledRuns, LeaveOnlyWholeFiles) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  write_earlier_files(dir, kBootOutputs);
  const std::string dorek7 = testing::program_path("dorek7");

  using Run = const testing::StartedProgram&;
  const auto report_begun = [&](Run) { return exists_with_mark(dir, "run.bot.incomplete-"); };
  const auto trials_begun = [&](Run) { return fs::exists(dir / "run.bio.incomplete"); };
  const struct {
    const char* when;
    int signal_number;
    int nboot;
    std::function<bool(Run)> ready;  // the point at which the run is killed
  } kills[] = {
      {"at its start", SIGTERM, kLongBootstrap, [](Run) { return true; }},
      {"with the report begun", SIGKILL, kLongBootstrap, report_begun},
      {"with the trial files begun", SIGTERM, kLongBootstrap, trials_begun},
      // Its console shows each trial as it ends.
      {"part way through the trials", SIGKILL, kLongBootstrap,
       [](Run run) { return run.output().find("\nTr:  50 ") != std::string::npos; }},
      // The report's working name goes last when the run puts its files in
      // place: the kill comes among the renames or after them.
      {"as the files are put in place", SIGKILL, 8,
       [&](Run run) {
         return !report_begun(run) || read_file(dir / "run.bio") != old_content("run.bio");
       }},
  };
  for (const auto& k : kills) {
    write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(k.nboot));
    testing::StartedProgram run(dorek7, {"run.d7inp"}, dir);
    if (k.nboot < kLongBootstrap) {
      EXPECT_TRUE(testing::wait_until([&] { return report_begun(run) || run.ended(); })) << k.when;
    }
    // A long run does not end before the point; a short one may.
    EXPECT_TRUE(testing::wait_until([&] { return k.ready(run) || run.ended(); })) << k.when;
    if (k.nboot == kLongBootstrap) {
      EXPECT_FALSE(run.ended()) << k.when << run.output();
    }
    run.signal(k.signal_number);
    const testing::ProgramRun done = run.wait(std::chrono::seconds(60));
    // Killed, unless the short run had ended before the signal.
    EXPECT_TRUE(done.status == 128 + k.signal_number || (k.nboot < kLongBootstrap && done.status == 0))
        << k.when << ": " << done.status;
    const BootFilesState st = check_bootstrap_files(dir, k.nboot, k.when);
    if (k.nboot == kLongBootstrap) {
      EXPECT_FALSE(st.new_bio || st.new_det || st.new_rdatb || st.new_bot) << k.when;
    }
    // A run killed before its end writes no summary line.
    if (k.nboot == kLongBootstrap) {
      EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << k.when;
    }
    testing::write_file(dir / "dorek.sum", kOldSummary);
  }

  // A run to its end clears what the killed runs left.
  write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(5));
  const testing::ProgramRun done =
      testing::run_binary(dorek7, {"run.d7inp"}, dir, std::nullopt, std::chrono::seconds(60));
  EXPECT_EQ(done.status, 0) << done.out;
  const BootFilesState st = check_bootstrap_files(dir, 5, "a complete run");
  EXPECT_TRUE(st.new_bio && st.new_det && st.new_rdatb && st.new_bot);
  EXPECT_EQ(entries(dir), with_input_and_summary(kBootOutputs));
  EXPECT_EQ(split_lines(read_file(dir / "dorek.sum")).size(), kOldSummaryLines + 1);
}

// The console of a run that is stopped holds what the run printed: a
// Fox bootstrap at verbosity 0 with its console in a file, stopped by
// SIGTERM once its trials have begun, has written its banner and notes.
TEST(KilledRuns, KeepWhatTheyPrinted) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  write_input(dir, "albacore-fox-bot.d7inp", {{"BOT 111 500 50", "BOT 0 300 50"}});
  testing::StartedProgram run(testing::program_path("dorek7"), {"run.d7inp"}, dir);
  EXPECT_TRUE(
      testing::wait_until([&] { return fs::exists(dir / "run.bio.incomplete") || run.ended(); }));
  ASSERT_FALSE(run.ended());
  run.signal(SIGTERM);
  const testing::ProgramRun done = run.wait(std::chrono::seconds(60));
  EXPECT_EQ(done.status, 128 + SIGTERM);
  const std::string banner =
      " " + std::string(28, '-') + "  DOREK Version 7.05  " + std::string(28, '-') + "\n\n";
  EXPECT_TRUE(done.out.starts_with(banner + "Fitting logistic model to improve starting guesses"))
      << done.out;
}

// A second run on the same outputs while the first runs stops at once
// with its message, writes nothing and leaves the first run's files
// alone: a run of the same input, and one of another input whose outputs
// are links to the first run's (it takes the lock of the files it would
// really write). Once the first has gone, the next run goes ahead and
// clears what it left.
TEST(RunsAtOnce, ASecondRunOnTheSameOutputsIsRefused) {
  for (const bool linked : {false, true}) {
    const char* what = linked ? "outputs linked to the first run's" : "the same input";
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    write_earlier_files(dir, kBootOutputs);
    write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(kLongBootstrap));
    std::set<std::string> names = with_input_and_summary(kBootOutputs);
    const std::string second_input = linked ? "other" : "run";
    if (linked) {
      write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(3), "other");
      for (const char* ext : {".bot", ".det", ".bio", ".rdatb"}) {
        fs::create_symlink(std::string("run") + ext, dir / ("other" + std::string(ext)));
        names.insert("other" + std::string(ext));
      }
      names.insert("other.d7inp");
    }
    const std::string dorek7 = testing::program_path("dorek7");
    testing::StartedProgram first(dorek7, {"run.d7inp"}, dir);
    // The first run at its trials, with the lock and the temporaries of its
    // report and trial files made (its R file's comes after the trials), is
    // held there: from the snapshot on it changes nothing until it is
    // killed, however slowly the second run comes.
    const auto at_its_trials = [&] {
      return fs::exists(dir / "run.bio.incomplete") &&
             exists_with_mark(dir, "run.det.incomplete-") &&
             exists_with_mark(dir, "run.bot.incomplete-");
    };
    ASSERT_TRUE(testing::wait_until([&] { return at_its_trials() || first.ended(); })) << what;
    ASSERT_TRUE(first.stop()) << what << first.output();
    ASSERT_TRUE(at_its_trials()) << what;
    const std::set<std::string> before = entries(dir);

    const testing::ProgramRun second = testing::run_binary(dorek7, {second_input + ".d7inp"}, dir,
                                                           std::nullopt, std::chrono::seconds(60));
    EXPECT_EQ(second.status, 1) << what;
    const std::string report = (dir / (second_input + ".bot")).string();
    const std::string lock = (dir / "run.bot.lock").string();
    EXPECT_NE(second.out.find("FATAL: Another run is writing \"" + report +
                              "\" and its companion files\n"
                              "       (it holds the lock file \"" +
                              lock +
                              "\").\n"
                              "       This run stops and writes nothing; run it again when the "
                              "other has ended.\n"),
              std::string::npos)
        << what << second.out;
    // The first run's temporaries and lock are still there, and nothing new.
    EXPECT_EQ(entries(dir), before) << what;
    EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << what;
    first.signal(SIGKILL);
    first.wait();

    // The lock goes with the process: the next run goes ahead.
    write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(3), second_input);
    const testing::ProgramRun third = testing::run_binary(dorek7, {second_input + ".d7inp"}, dir,
                                                          std::nullopt, std::chrono::seconds(60));
    EXPECT_EQ(third.status, 0) << what << third.out;
    EXPECT_EQ(entries(dir), names) << what;
    // Through the links, the files of the first run's names are new.
    EXPECT_EQ(split_lines(read_file(dir / "run.bio")).size(), 4u + 2u * 3u) << what;
    EXPECT_EQ(split_lines(read_file(dir / "run.det")).size(), 1u + 3u) << what;
  }
}

// A run whose report is its own while one of its companion files leads
// through a link to a file of a running run stops at once, naming that
// file and its lock, and writes nothing: the running run's files, locks
// and the summary file stay as they were, and the second run leaves no
// file or lock of its own. A bootstrap whose .bio file is a link to the
// running bootstrap's, and a fit whose R file is a link to its R file.
TEST(RunsAtOnce, ARunWhoseCompanionLeadsToARunningRunsFileIsRefused) {
  const struct {
    const char* what;
    const char* example;
    Edits edits;
    const char* link;  // the second run's companion
    const char* to;    // the running run's file
  } cases[] = {
      {"a bootstrap's .bio file", "albacore-logistic-bot.d7inp", bootstrap_of(3), "other.bio",
       "run.bio"},
      {"a fit's R file", "albacore-logistic.d7inp", kLogisticFit, "other.rdat", "run.rdatb"},
  };
  const std::string dorek7 = testing::program_path("dorek7");
  for (const auto& c : cases) {
    const testing::ScopedTempDir tmp;
    const fs::path& dir = tmp.path();
    write_earlier_files(dir, kBootOutputs);
    // A long run, held at its trials and then killed.
    write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(kLongBootstrap));
    write_input(dir, c.example, c.edits, "other");
    fs::create_symlink(c.to, dir / c.link);
    testing::StartedProgram first(dorek7, {"run.d7inp"}, dir);
    // The first run holds its locks before it begins its trial file; it is
    // held there, so it cannot end before the second run has been refused.
    ASSERT_TRUE(testing::wait_until(
        [&] { return fs::exists(dir / "run.bio.incomplete") || first.ended(); }))
        << c.what;
    ASSERT_TRUE(first.stop()) << c.what << first.output();

    const testing::ProgramRun second =
        testing::run_binary(dorek7, {"other.d7inp"}, dir, std::nullopt, std::chrono::seconds(60));
    EXPECT_EQ(second.status, 1) << c.what;
    EXPECT_TRUE(second.out.ends_with("FATAL: Another run is writing \"" + (dir / c.link).string() +
                                     "\"\n"
                                     "       (it holds the lock file \"" +
                                     (dir / c.to).string() +
                                     ".lock\").\n"
                                     "       This run stops and writes nothing; run it again when "
                                     "the other has ended.\n"))
        << c.what << second.out;
    // Only what the second run could have touched.
    for (const std::string& name : kBootOutputs)
      EXPECT_EQ(read_file(dir / name), old_content(name)) << c.what << ": " << name;
    EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << c.what;
    EXPECT_TRUE(fs::is_symlink(dir / c.link)) << c.what;
    for (const char* ext : {".fit", ".bot", ".det", ".bio", ".prn", ".rdat", ".rdatb"}) {
      const std::string own = std::string("other") + ext;
      if (own != c.link) {
        EXPECT_FALSE(fs::exists(dir / own)) << c.what << ": " << own;
      }
      EXPECT_FALSE(fs::exists(dir / (own + ".lock"))) << c.what << ": " << own;
    }
    for (const std::string& name : kBootOutputs)
      EXPECT_TRUE(fs::exists(dir / (name + ".lock"))) << c.what << ": " << name;
    EXPECT_FALSE(first.ended()) << c.what;
    first.signal(SIGKILL);
    first.wait();
  }
}

// Two fits started together, each with an R file that leads to the other's
// report (a.rdat -> b.fit, b.rdat -> a.fit), want the same two locks: in
// every round one goes ahead, and the other ends as well or is refused,
// never both. A few rounds, each waiting for both runs' ends.
TEST(RunsAtOnce, TwoRunsWhoseCompanionsLeadToEachOthersReportsLetOneGoAhead) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  for (const char* name : {"a", "b"})
    write_input(dir, "albacore-logistic.d7inp", kLogisticFit, name);
  fs::create_symlink("b.fit", dir / "a.rdat");
  fs::create_symlink("a.fit", dir / "b.rdat");
  testing::expect_one_of_two_runs_goes_ahead(testing::program_path("dorek7"), {"a.d7inp"},
                                             {"b.d7inp"}, dir, std::nullopt, 6);
}

// ------------------------------------------- folders that users share

const std::string kBanner =
    " " + std::string(28, '-') + "  DOREK Version 7.05  " + std::string(28, '-') + "\n\n";

// A short bootstrap input and the earlier run's files in a folder that
// users share, every file open to both users.
void write_shared_bootstrap(const fs::path& dir) {
  write_input(dir, "albacore-logistic-bot.d7inp", bootstrap_of(5));
  write_earlier_files(dir, kBootOutputs);
  for (const std::string& name : with_input_and_summary(kBootOutputs))
    fs::permissions(dir / name, fs::perms::all);
}

// dorek7 with args in dir, as the other user (a copy that the user can
// run) when root runs the test.
testing::ProgramRun run_dorek7_as_other_user(const std::vector<std::string>& args,
                                             const fs::path& dir) {
  std::vector<std::string> command = {testing::program_path("dorek7")};
  std::optional<testing::ProgramCopy> copy;
  if (testing::can_become_other_user()) {
    copy.emplace("dorek7");
    EXPECT_TRUE(copy->reachable()) << copy->path();
    command = testing::as_other_user({copy->path()});
  }
  command.insert(command.end(), args.begin(), args.end());
  return testing::run_binary(command.front(), {command.begin() + 1, command.end()}, dir,
                             std::nullopt, std::chrono::seconds(60));
}

// The notes after a stop on a leftover at path that the user named owns:
// whose it is, and how to clear it.
std::string leftover_notes_of(const std::string& path, const std::string& owner) {
  return "NOTE:  \"" + path + "\" belongs to user " + owner +
         ": a dorek7 or dorekp run that is still working may be using it, or one that was "
         "killed outright left it behind.\n"
         "NOTE:  Make sure that no dorek7 or dorekp process of user " +
         owner + " is working on these files (ps -u " + owner + " -f), then remove \"" + path +
         "\" and run again.\n";
}

// The name of the test's own user.
std::string own_user_name() {
  const struct passwd* me = ::getpwuid(::geteuid());
  return me != nullptr ? me->pw_name : "";
}

// Two users share a folder that both may write (mode 0777). A temporary
// of the .bio file under its fixed name that the run cannot open (another
// user's of mode 600: the run is made as user 65534 when the test runs as
// root; else the test's own with mode 000) may be a running bootstrap's:
// the run stops before any work with a message naming it, removes
// nothing and leaves the earlier files as they were. Also where the
// run's .bio file is a link to the other's, whose temporary lies beside
// it, and where it is the run's own user's with mode 000, which a run
// killed outright may have left (as root, the other user's, whose run it
// is). The notes name the owner and say how to clear it.
TEST(SharedFolders, ATemporaryThatCannotBeOpenedStopsTheRunAndStays) {
  const bool root = testing::can_become_other_user();
  const struct {
    const char* what;
    bool linked;
    bool own;  // the run's user's own, of mode 000
  } cases[] = {
      {"its own .bio file", false, false},
      {"a .bio file linked to another's", true, false},
      {"the user's own of mode 000", false, true},
  };
  for (const auto& c : cases) {
    const char* what = c.what;
    const testing::SharedTempDir shared(0777);
    if (root && !shared.reachable())
      GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
    const fs::path& dir = shared.path();
    write_shared_bootstrap(dir);
    const std::string bio = c.linked ? "b.bio" : "run.bio";
    if (c.linked) {
      fs::rename(dir / "run.bio", dir / "b.bio");
      fs::create_symlink("b.bio", dir / "run.bio");
    }
    const fs::path temporary = dir / (bio + ".incomplete");
    testing::write_file(temporary, "the other user's trials\n");
    if (c.own && root) {
      ASSERT_EQ(::chown(temporary.c_str(), testing::kOtherUser, testing::kOtherUser), 0);
    }
    fs::permissions(temporary, root && !c.own ? fs::perms::owner_read | fs::perms::owner_write
                                              : fs::perms::none);
    const std::set<std::string> before = entries(dir);

    const testing::ProgramRun run = run_dorek7_as_other_user({"run.d7inp"}, dir);
    EXPECT_EQ(run.status, 1) << what << run.out << run.err;
    const std::string owner = !root ? own_user_name() : c.own ? "nobody" : "root";
    EXPECT_TRUE(run.out.ends_with("FATAL: Cannot write output file \"" +
                                  (dir / "run.bio").string() + "\": Its temporary file \"" +
                                  temporary.string() +
                                  "\" may be a running program's (it cannot be opened: "
                                  "Permission denied).\n" +
                                  leftover_notes_of(temporary.string(), owner)))
        << what << run.out;
    EXPECT_EQ(entries(dir), before) << what;
    fs::permissions(temporary, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(read_file(temporary), "the other user's trials\n") << what;
    for (const std::string& name : kBootOutputs)
      EXPECT_EQ(read_file(dir / name), old_content(name)) << what << ": " << name;
    EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary) << what;
  }
}

// A lock file of an output that the run cannot open (mode 600), which
// another user's run killed outright left in a folder that both may
// write (as root: root's, the run made as user 65534; else the test's own
// of mode 400), stops the run before any work with the message naming
// it and notes that name its owner and say how to clear it; nothing is
// removed and the earlier files stay.
TEST(SharedFolders, ALockFileThatCannotBeOpenedStopsTheRunAndSaysWhatToDo) {
  const bool root = testing::can_become_other_user();
  const testing::SharedTempDir shared(0777);
  if (root && !shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const fs::path& dir = shared.path();
  write_shared_bootstrap(dir);
  const fs::path lock = dir / "run.bio.lock";
  testing::write_file(lock, "");
  fs::permissions(lock,
                  root ? fs::perms::owner_read | fs::perms::owner_write : fs::perms::owner_read);
  const std::set<std::string> before = entries(dir);

  const testing::ProgramRun run = run_dorek7_as_other_user({"run.d7inp"}, dir);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_TRUE(run.out.ends_with("\nFATAL: Cannot write output file \"" + lock.string() +
                                "\": Permission denied.\n" +
                                leftover_notes_of(lock.string(), root ? "root" : own_user_name())))
      << run.out;
  EXPECT_EQ(entries(dir), before);
  for (const std::string& name : kBootOutputs)
    EXPECT_EQ(read_file(dir / name), old_content(name)) << name;
  EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary);
}

// In a sticky folder (mode 1777, as the system's folder for temporary
// files is), an earlier report that another user owns cannot be replaced
// by the run, though anyone may write it; its R file and .prn table are
// the run's own user's. The run (as user 65534) stops before any work
// with a message that names the report, and leaves every earlier file as
// it was: not the new R file and table beside the earlier report. Only
// where the test can act as another user.
TEST(SharedFolders, AnEarlierReportOfAnotherUserInAStickyFolderStopsTheRunBeforeAnyWork) {
  if (!testing::can_become_other_user()) GTEST_SKIP() << "needs root: files of another user";
  const testing::SharedTempDir shared(01777);
  if (!shared.reachable())
    GTEST_SKIP() << "user " << testing::kOtherUser << " cannot reach " << shared.path();
  const fs::path& dir = shared.path();
  write_input(dir, "albacore-logistic.d7inp", kLogisticFit);
  fs::permissions(dir / "run.d7inp", fs::perms(0644));
  write_earlier_files(dir, kFitOutputs);
  fs::permissions(dir / "run.fit", fs::perms(0666));  // anyone may write it
  for (const char* own : {"run.rdat", "run.prn", "dorek.sum"})
    ASSERT_EQ(::chown((dir / own).c_str(), testing::kOtherUser, testing::kOtherUser), 0) << own;
  const std::set<std::string> before = entries(dir);

  const testing::ProgramRun run = run_dorek7_as_other_user({"run.d7inp"}, dir);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(run.out, kBanner + "FATAL: Cannot write output file \"" + (dir / "run.fit").string() +
                         "\": Operation not permitted: it belongs to another user, in a folder "
                         "where only a file's owner may replace it.\n");
  EXPECT_EQ(entries(dir), before);
  for (const std::string& name : kFitOutputs) EXPECT_EQ(read_file(dir / name), old_content(name));
  EXPECT_EQ(read_file(dir / "dorek.sum"), kOldSummary);
}

// Sixteen runs that end at once append to one summary file: one header
// and sixteen whole lines, one a run.
TEST(RunsAtOnce, SixteenRunsAppendOneSummaryFile) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  constexpr int kRuns = 16;
  std::vector<std::unique_ptr<testing::StartedProgram>> runs;
  for (int r = 1; r <= kRuns; ++r) {
    const std::string name = "stock" + std::to_string(100 + r).substr(1);
    write_input(dir, "albacore-logistic.d7inp", {{"FIT 112", "FIT 10"}, {"1 20000", "0 0"}}, name);
    runs.push_back(std::make_unique<testing::StartedProgram>(
        testing::program_path("dorek7"),
        std::vector<std::string>{name + ".d7inp", (dir / "all.sum").string()}, dir));
  }
  for (auto& run : runs) EXPECT_EQ(run->wait(std::chrono::seconds(60)).status, 0);
  const std::vector<std::string> lines = split_lines(read_file(dir / "all.sum"));
  ASSERT_EQ(lines.size(), 1u + kRuns);
  EXPECT_TRUE(lines[0].starts_with("day month year time inpfile runtype")) << lines[0];
  std::set<std::string> inputs;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::istringstream fields(lines[i]);
    std::vector<std::string> f;
    for (std::string w; fields >> w;) f.push_back(w);
    ASSERT_EQ(f.size(), 32u) << lines[i];
    EXPECT_EQ(f[5], "FIT") << lines[i];
    inputs.insert(fs::path(f[4]).filename().string());
  }
  EXPECT_EQ(inputs.size(), static_cast<size_t>(kRuns));
}

}  // namespace
}  // namespace dorek
