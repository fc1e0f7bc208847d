/*
 * Tests for resolve_path and split_path. ResolvePathTest builds a scratch tree in a fresh
 * temporary directory and runs each test from work/runs inside it. The tests check the resolved
 * name, the status codes and the output string left by each code. The split_path cases check how a
 * full name divides into its folder, its name without extension, its extension and its bare name,
 * with either separator.
 */
#include "base/path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/platform.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

// A scratch tree work/runs and work/data/stock.d7inp under a temporary
// directory; the test runs with work/runs as working directory.
class ResolvePathTest : public ::testing::Test {
 protected:
  // The name joins the run's random seed and the test's name, so runs and tests at once never
  // share a tree.
  void SetUp() override {
    old_cwd_ = fs::current_path();
    // canonical resolves a temporary directory reached through a link, so the expected paths match
    // what resolve_path returns from the real working directory.
    root_ = fs::canonical(fs::temp_directory_path()) /
            ("dorek_path_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what a run that stopped early left under the same name.
    fs::remove_all(root_);
    fs::create_directories(root_ / "work" / "runs");
    fs::create_directories(root_ / "work" / "data");
    std::ofstream(root_ / "work" / "data" / "stock.d7inp") << "x\n";
    std::ofstream(root_ / "work" / "runs" / "here.d7inp") << "x\n";
    fs::current_path(root_ / "work" / "runs");
  }
  void TearDown() override {
    // The working directory goes back first: removing the tree while inside it would leave later
    // tests in a deleted folder.
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }
  fs::path old_cwd_, root_;
};

TEST_F(ResolvePathTest, NameInWorkingDirectory) {
  std::string full;
  EXPECT_EQ(resolve_path("here.d7inp  ", full), ResolveStatus::kResolved);
  EXPECT_EQ(full, (root_ / "work" / "runs" / "here.d7inp").string());
}

TEST_F(ResolvePathTest, RelativeWithDotDotInEitherSeparatorLeavesCwd) {
  for (const char* name : {"../data/stock.d7inp", "..\\data\\stock.d7inp"}) {
    std::string full;
    EXPECT_EQ(resolve_path(name, full), ResolveStatus::kResolved) << name;
    EXPECT_EQ(full, (root_ / "work" / "data" / "stock.d7inp").string()) << name;
    // resolve_path may not move the working directory, even for a name with "..".
    EXPECT_EQ(fs::current_path(), root_ / "work" / "runs");
  }
}

TEST_F(ResolvePathTest, StatusCodes) {
  std::string full = "junk";
  EXPECT_EQ(resolve_path("..\\data\\missing.d7inp  ", full), ResolveStatus::kNoSuchFile);
  // On kNoSuchFile, full holds the name with its trailing blanks cut, and otherwise as given.
  EXPECT_EQ(full, "..\\data\\missing.d7inp");  // unchanged, backslashes kept
  EXPECT_EQ(resolve_path("    ", full), ResolveStatus::kBlankName);
  EXPECT_EQ(full, "");
  std::string long_name(513, 'a');
  // 513 characters are too long, and full keeps the name as given.
  EXPECT_EQ(resolve_path(long_name, full), ResolveStatus::kNameTooLong);
  EXPECT_EQ(full, long_name);
  std::string exactly(512, 'a');
  // 512 characters and trailing blanks are not too long, so the blanks go before the length is
  // checked; the result is then kNoSuchFile.
  EXPECT_EQ(resolve_path(exactly + "   ", full), ResolveStatus::kNoSuchFile);
}

TEST_F(ResolvePathTest, RootWorkingDirectoryGivesTwoSlashes) {
  fs::current_path("/");
  std::string full;
  // Dropping the leading slash gives a name relative to "/"; the result must still be the plain
  // absolute path.
  std::string rel = (root_ / "work" / "runs" / "here.d7inp").string().substr(1);
  ASSERT_EQ(resolve_path(rel, full), ResolveStatus::kResolved);
  EXPECT_EQ(full, (root_ / "work" / "runs" / "here.d7inp").string());
}

TEST(SplitPath, Cases) {
  struct Case {
    const char* full;
    const char* dir;
    const char* base;
    const char* ext;
    const char* name;
  } cases[] = {
      {"C:/runs/stock.d7inp", "C:/runs", "C:/runs/stock", "d7inp", "stock.d7inp"},
      {"C:/my.runs/stock", "C:/my.runs", "C:/my.runs/stock", "", "stock"},
      {"stock.", "", "stock", "", "stock."},
      {"stock", "", "stock", "", "stock"},
      {"C:\\runs\\stock.d7inp  ", "C:\\runs", "C:\\runs\\stock", "d7inp", "stock.d7inp"},
      {"/stock.fit", "", "/stock", "fit", "stock.fit"},
  };
  for (const Case& c : cases) {
    PathParts p;
    split_path(c.full, p);
    EXPECT_EQ(p.dir, c.dir) << c.full;
    EXPECT_EQ(p.base, c.base) << c.full;
    EXPECT_EQ(p.ext, c.ext) << c.full;
    EXPECT_EQ(p.name, c.name) << c.full;
  }
}

TEST(SplitPath, BlankLeavesDirAndNameAlone) {
  // A blank name only empties base and ext.
  PathParts p{"d", "b", "e", "n"};
  split_path("   ", p);
  EXPECT_EQ(p.dir, "d");
  EXPECT_EQ(p.name, "n");
  EXPECT_EQ(p.base, "");
  EXPECT_EQ(p.ext, "");
}

}  // namespace
}  // namespace dorek
