#include "shared_output/dorek7_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "testing/test_files.h"

namespace dorek {
namespace {

namespace fs = std::filesystem;

struct VersionCase {
  const char* comment;
  std::string text;
  int line;          // 0: no version line
  const char* kept;  // the line's text
};

// Each text read by find: the version line found, or none.
void expect_version_lines(std::span<const VersionCase> cases,
                          std::optional<Dorek7VersionLine> (*find)(std::istream&)) {
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.comment);
    std::istringstream in(c.text);
    const std::optional<Dorek7VersionLine> found = find(in);
    ASSERT_EQ(found.has_value(), c.line != 0);
    if (found) {
      EXPECT_EQ(found->line_number, c.line);
      EXPECT_EQ(found->text, c.kept);
    }
  }
}

// A file is told for a dorek7 input by its first line that is neither
// blank nor a comment, read as dorek7 reads its version line.
TEST(Dorek7Input, VersionLineAsTheReaderFindsIt) {
  const VersionCase cases[] = {
      {"the tag alone", "DOREK-V7\n'Stock'\n", 1, "DOREK-V7"},
      {"in any case, with a debug word", "dorek-v7 debug2\n", 1, "dorek-v7 debug2"},
      {"after comments, blank lines and blanks", "# notes\n\n \t\f\n  # more\n\t DOREK-V7  \n", 5,
       "DOREK-V7"},
      {"a CRLF line end, and a byte-order mark first",
       "\xEF\xBB\xBF"
       "DOREK-V7\r\n",
       1, "DOREK-V7"},
      {"judged by its first eight characters", "DOREK-V7.05\n", 1, "DOREK-V7.05"},
      {"quoted, as a free-format value may be", "'DOREK-V7'\n", 1, "'DOREK-V7'"},
      {"followed by a comma", "DOREK-V7,debug\n", 1, "DOREK-V7,debug"},
      {"another version", "DOREK-V5\n", 0, ""},
      {"another first word", "FIT\nDOREK-V7\n", 0, ""},
      {"a version-5 file", "FIT\n\"Test stock\"\nLOGISTIC YLD SSE\n", 0, ""},
      {"a projection control file", "DOREKP-V4\n", 0, ""},
      {"the tag inside a comment only", "# DOREK-V7\n", 0, ""},
      {"empty", "", 0, ""},
      {"a control character first",
       "\x01"
       "DOREK-V7\n",
       0, ""},
      {"a line too long before it", std::string(5000, ' ') + "\nDOREK-V7\n", 0, ""},
  };
  expect_version_lines(cases, find_dorek7_version_line);
}

// A control file of dorekp is told the same way, by its "DOREKP-V4" line:
// judged by nine characters, in any case, from the whole line.
TEST(Dorek7Input, ControlFileVersionLine) {
  const VersionCase cases[] = {
      {"the tag alone", "DOREKP-V4\n'Projection'\n", 1, "DOREKP-V4"},
      {"in lower case, with words after it", "dorekp-v4  current format\n", 1,
       "dorekp-v4  current format"},
      {"below a comment and a blank line", "# my projection\n\n  DOREKP-V4\r\n", 3, "DOREKP-V4"},
      {"judged by its first nine characters", "DOREKP-V4.1\n", 1, "DOREKP-V4.1"},
      {"an input of dorek7", "DOREK-V7\n", 0, ""},
      {"an older control file", "'Old run'\ntrial.bio\n", 0, ""},
      {"another version", "DOREKP-V3\n", 0, ""},
  };
  expect_version_lines(cases, find_dorekp_version_line);
  const testing::ScopedTempDir tmp;
  testing::write_file(tmp.path() / "run.ctl", "DOREKP-V4\n");
  fs::create_directory(tmp.path() / "folder.ctl");
  EXPECT_TRUE(dorekp_version_line_of((tmp.path() / "run.ctl").string()).has_value());
  EXPECT_FALSE(dorekp_version_line_of((tmp.path() / "folder.ctl").string()).has_value());
}

TEST(Dorek7Input, NamesEndingInD7inpInAnyCase) {
  EXPECT_TRUE(names_dorek7_input("run.d7inp"));
  EXPECT_TRUE(names_dorek7_input("C:/runs/RUN.D7Inp  "));
  EXPECT_FALSE(names_dorek7_input("run.d7inp.sum"));
  EXPECT_FALSE(names_dorek7_input("run.d7inpx"));
  EXPECT_FALSE(names_dorek7_input("run.inp"));
}

// Only a regular file is opened to look: a folder, or a name with nothing
// there, holds no version line.
TEST(Dorek7Input, FilesOnDisk) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  testing::write_file(dir / "run.txt", "# a copy\nDOREK-V7\n");
  fs::create_symlink("run.txt", dir / "link.sum");
  fs::create_directory(dir / "folder.d7inp");
  const std::optional<Dorek7VersionLine> found = dorek7_version_line_of((dir / "run.txt").string());
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->line_number, 2);
  EXPECT_TRUE(dorek7_version_line_of((dir / "link.sum").string()).has_value());
  EXPECT_FALSE(dorek7_version_line_of((dir / "folder.d7inp").string()).has_value());
  EXPECT_FALSE(dorek7_version_line_of((dir / "none").string()).has_value());
}

// A link stands for an input when the end of its chain of links is named
// as one, there or not; a name that is one itself, or no link, is judged
// by its own name.
TEST(Dorek7Input, LinksAreJudgedByWhatTheyLeadTo) {
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  testing::write_file(dir / "sub" / "stock.D7INP", "DOREK-V7\n");
  testing::write_file(dir / "notes.txt", "notes\n");
  fs::create_symlink("sub/stock.D7INP", dir / "lnk");
  fs::create_symlink("lnk", dir / "chain");
  fs::create_symlink("gone.d7inp", dir / "dangling");
  fs::create_symlink("notes.txt", dir / "text");
  fs::create_symlink("sub/stock.D7INP", dir / "also.d7inp");
  const std::string canonical = fs::canonical(dir / "sub" / "stock.D7INP").generic_string();
  EXPECT_EQ(linked_dorek7_input((dir / "lnk").string()), canonical);
  EXPECT_EQ(linked_dorek7_input((dir / "chain").string()), canonical);
  EXPECT_EQ(linked_dorek7_input((dir / "dangling").string()),
            fs::weakly_canonical(dir / "gone.d7inp").generic_string());
  EXPECT_EQ(linked_dorek7_input((dir / "text").string()), std::nullopt);
  EXPECT_EQ(linked_dorek7_input((dir / "also.d7inp").string()), std::nullopt);
  EXPECT_EQ(linked_dorek7_input((dir / "notes.txt").string()), std::nullopt);
  EXPECT_EQ(linked_dorek7_input((dir / "none").string()), std::nullopt);
}

}  // namespace
}  // namespace dorek
