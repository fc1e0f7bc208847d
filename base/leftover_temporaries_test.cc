/*
 * Checks the start-of-run clean-up against real folders. The first test checks which names count
 * as temporaries of the names given. The second test checks that a running writer's temporaries
 * survive while a killed run's are removed, beside both a link and its target.
 */
#include "base/leftover_temporaries.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

TEST(LeftoverTemporaries, OnlyThoseOfTheNamesGo) {
  const testing::ScopedTempDir tmp;
  // Gone should be run.bio.incomplete and the two temporaries with six-letter-or-digit suffixes.
  // Kept should be the suffixes of eight or two characters, the one with a dot, another output's
  // temporary and an earlier file.
  for (const char* name :
       {"run.bio.incomplete", "run.bot.incomplete-a8Bx2Q", "run.det.incomplete-Zz0000", "run.bot",
        "run.bot.incomplete-toolong1", "run.bot.incomplete-sh", "other.bot.incomplete-abcdef",
        "run.bot.incomplete-ab.def", "run.bot.earlier-a8Bx2Q"})
    write_file(tmp.path() / name, "x");
  remove_leftover_temporaries({tmp.file("run.bot"), tmp.file("run.det"), tmp.file("run.bio")});
  EXPECT_EQ(testing::folder_entries(tmp.path()),
            (std::vector<std::string>{"other.bot.incomplete-abcdef", "run.bot",
                                      "run.bot.earlier-a8Bx2Q", "run.bot.incomplete-ab.def",
                                      "run.bot.incomplete-sh", "run.bot.incomplete-toolong1"}));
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
  // The ".incomplete" argument gives the fixed name real.bio.incomplete, which stays because this
  // writer holds its lock.
  running_fixed.open(tmp.file("store/real.bio"), console, ".incomplete");
  running << "the running writer's\n";
  running_fixed << "the running writer's\n";
  // One killed run's temporary lies beside the target and one beside the link. The expected
  // entries show that both go.
  for (const char* left : {"store/real.det.incomplete-Left01", "run.det.incomplete-Left02"})
    write_file(tmp.path() / left, "left by a killed run\n");
  remove_leftover_temporaries({tmp.file("run.det"), tmp.file("store/real.bio")});
  const std::string temporary = fs::path(running.temporary()).filename().string();
  // The running writer's randomly named temporary stays, so it is read back from the writer
  // itself.
  EXPECT_EQ(testing::folder_entries(tmp.path() / "store"),
            (std::vector<std::string>{"real.bio.incomplete", "real.det", temporary}));
  EXPECT_EQ(testing::folder_entries(tmp.path()), (std::vector<std::string>{"run.det", "store"}));
  // Committing after the clean-up still puts each writer's text in place, including through the
  // link.
  running.commit();
  running_fixed.commit();
  EXPECT_EQ(read_file(tmp.path() / "run.det"), "the running writer's\n");
  EXPECT_EQ(read_file(tmp.path() / "store" / "real.bio"), "the running writer's\n");
}

}  // namespace
}  // namespace dorek
