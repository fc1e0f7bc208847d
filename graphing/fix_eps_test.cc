/*
 * Checks fix_eps_lines on lists of lines, one case per rule, and fix_eps_file on real files in a
 * scoped temporary directory, with a CRLF input, a missing input and an output in a directory that
 * does not exist.
 */
#include "graphing/fix_eps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/tool_testing.h"

namespace dorek {
namespace {

TEST(FixEps, Cases) {
  // Longer than 80 characters, to show the cut.
  const std::string long_line(100, 'x');
  struct Case {
    const char* what;
    std::vector<std::string> in;
    std::string out;
  } cases[] = {
      {"the trailer's box takes the header's (atend) place; page lines go",
       {"%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox: (atend)", "%%Pages: (atend)", "%%EndComments",
        "%Begin page", "0 0 M 10 10 L S", "%End page", "showpage", "%%Trailer",
        "%%BoundingBox: 12 34 560 420", "%%Pages: 1", "%%EOF"},
       "%!PS-Adobe-3.0 EPSF-3.0\n%%BoundingBox: 12 34 560 420\n%%EndComments\n0 0 M 10 10 L S\n"
       "showpage\n%%Trailer\n%%EOF\n"},
      {"a box with values and no (atend) line is left out",
       {"%!PS", "%%BoundingBox: 0 0 10 10", "stroke"},
       "%!PS\nstroke\n"},
      {"the last box wins; an earlier, different one stays",
       {"%%BoundingBox: 1 2 3 4", "%%BoundingBox: (atend)", "%%BoundingBox: 0 0 5 5"},
       "%%BoundingBox: 1 2 3 4\n%%BoundingBox: 0 0 5 5\n"},
      {"without a box the (atend) line stays as it is",
       {"%%BoundingBox: (atend)  ", "x"},
       "%%BoundingBox: (atend)\nx\n"},
      {"lines are cut to 80 characters and lose their trailing blanks",
       {long_line, "abc   ", "%Begin page   ", "%%Page: 1 1"},
       std::string(80, 'x') + "\nabc\n%%Page: 1 1\n"},
      {"an empty file stays empty", {}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fix_eps_lines(c.in), c.out) << c.what;
}

TEST(FixEps, FilesAndErrors) {
  namespace fs = std::filesystem;
  const testing::ScopedTempDir tmp;
  const fs::path& dir = tmp.path();
  const fs::path temporary = dir / "in.eps", final_name = dir / "out.eps";
  {
    // The stream is a temporary closed at the end of this statement, so the file is complete
    // before it is read; the CRLF ends show that they are dropped.
    std::ofstream(temporary, std::ios::binary)
        << "%!PS\r\n%%BoundingBox: (atend)\r\n%%BoundingBox: 1 1 2 2\r\n";
  }
  std::string error;
  ASSERT_TRUE(fix_eps_file(temporary.string(), final_name.string(), error)) << error;
  // The box replaced the (atend) line, and its own line was dropped.
  EXPECT_EQ(testing::read_file(final_name), "%!PS\n%%BoundingBox: 1 1 2 2\n");
  EXPECT_TRUE(fs::exists(temporary));  // the caller removes it
  // The same error string is reused, and each failure sets it again.
  EXPECT_FALSE(fix_eps_file((dir / "missing.eps").string(), final_name.string(), error));
  EXPECT_EQ(error, "Cannot read " + (dir / "missing.eps").string());
  // The directory "no" does not exist, so writing fails; only the start of the message is checked.
  EXPECT_FALSE(fix_eps_file(temporary.string(), (dir / "no" / "out.eps").string(), error));
  EXPECT_TRUE(error.starts_with("Cannot write " + (dir / "no" / "out.eps").string())) << error;
}

}  // namespace
}  // namespace dorek
