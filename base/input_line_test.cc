#include "base/input_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace dorek {
namespace {

// The one rule for the bytes of an input line: text of UTF-8 or Latin-1,
// tabs, form feeds and the CR of a CRLF line end pass; every other
// control character refuses the line, and the message says which and where.
TEST(ControlCharacters, OnlyTabFormFeedAndAnEndingCrPass) {
  const struct {
    const char* what;
    std::string line;
    std::string found;  // control_character_text; empty: the line passes
  } cases[] = {
      {"empty line", "", ""},
      {"ASCII text", "'Test stock' FIT 0", ""},
      {"tabs", "\tB1K\t0.8", ""},
      {"page head of a report", "\fSouth Atlantic albacore   Page 2", ""},
      {"CR of a CRLF line end", "DATA\r", ""},
      {"UTF-8 title", "'A\xC3\xA7ores \xE2\x82\xAC'", ""},
      {"Latin-1 title", "'A\xE7ores'", ""},
      {"bytes 128 to 159 and 255", "\x80\x9F\xFF", ""},
      {"NUL", std::string("Test\0stock", 10), "a control character (code 0) in column 5"},
      {"NUL of UTF-16 text", std::string("D\0O\0", 4), "a control character (code 0) in column 2"},
      {"escape sequence", "\x1B[1mTitle", "a control character (code 27) in column 1"},
      {"DEL", "Title\x7F", "a control character (code 127) in column 6"},
      {"CR inside the line", "DOREK-V7\r'T'", "a control character (code 13) in column 9"},
      {"two CRs at the end", "DATA\r\r", "a control character (code 13) in column 5"},
      {"vertical tab", "a\vb", "a control character (code 11) in column 2"},
      {"end-of-file mark of DOS", "\x1A", "a control character (code 26) in column 1"},
      {"the first of several", "a\x01\x02", "a control character (code 1) in column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t at = find_control_character(c.line);
    EXPECT_EQ(at == std::string::npos, c.found.empty());
    if (!c.found.empty()) {
      EXPECT_EQ(control_character_text(c.line), c.found);
    }
    // The bounded read tells the refused line from a good one and keeps
    // it as read, so the reader can say where; the next line is read on.
    std::istringstream in(c.line + "\nnext\n");
    std::string line;
    EXPECT_EQ(read_bounded_line(in, line), c.found.empty() ? LineRead::kLine : LineRead::kControl);
    EXPECT_EQ(line, c.line);
    EXPECT_EQ(read_bounded_line(in, line), LineRead::kLine);
    EXPECT_EQ(line, "next");
  }
}

// Only the characters stored are judged: what a reader cuts off is never
// read, so it refuses nothing.
TEST(ControlCharacters, OnlyTheCharactersKeptAreJudged) {
  std::istringstream in(std::string("0123456789\0", 11) + "\n");
  std::string line;
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::kLine);
  EXPECT_EQ(line, "0123456789");
}

TEST(ControlCharacters, RefusalWritesTheMessageAndTheNote) {
  StringConsole console;
  try {
    refuse_control_character(console, "FATAL: Line 2 of control file (run.ctl) holds it.");
    FAIL() << "no stop";
  } catch (const ProgramStop& stop) {
    EXPECT_EQ(stop.status(), 1);
  }
  EXPECT_EQ(console.output(),
            "FATAL: Line 2 of control file (run.ctl) holds it.\n"
            "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are "
            "the only control characters they may hold.\n");
}

}  // namespace
}  // namespace dorek
