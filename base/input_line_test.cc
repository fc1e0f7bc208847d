#include "base/input_line.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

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

// A UTF-8 byte-order mark is passed over where the stream starts, and
// only there; an input's form feeds are blanks, a report's stay.
TEST(ReadBoundedLine, ByteOrderMarkAndFormFeeds) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    LineText how;
    std::vector<std::string> lines;  // every line read, to the end
  } cases[] = {
      {"mark before the first line",
       bom + "DOREK-V7\n'T'\n",
       LineText::kAsRead,
       {"DOREK-V7", "'T'"}},
      {"mark alone: an empty stream", bom, LineText::kAsRead, {}},
      {"mark and a line end: one empty line", bom + "\n", LineText::kAsRead, {""}},
      {"mark on a later line is text", "a\n" + bom + "b\n", LineText::kAsRead, {"a", bom + "b"}},
      {"two marks: the second is text", bom + bom + "a", LineText::kAsRead, {bom + "a"}},
      // A Latin-1 "\xEF" and the first bytes of the mark start a line as
      // they stand.
      {"Latin-1 letter first", "\xEFle\n", LineText::kAsRead, {"\xEFle"}},
      {"part of a mark", "\xEF\xBB", LineText::kAsRead, {"\xEF\xBB"}},
      {"part of a mark, then text", "\xEF\xBBx\n", LineText::kAsRead, {"\xEF\xBBx"}},
      {"page head of a report",
       "\fAlbacore   Page 2\n\f\n",
       LineText::kAsRead,
       {"\fAlbacore   Page 2", "\f"}},
      {"form feeds of an input", bom + "\f'T'\fFIT\n\f\n", LineText::kInput, {" 'T' FIT", " "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    std::vector<std::string> lines;
    std::string line;
    while (read_bounded_line(in, line, kMaxInputLineLength, c.how) == LineRead::kLine)
      lines.push_back(line);
    EXPECT_EQ(lines, c.lines);
    // After a rewind the stream reads the same again.
    in.clear();
    in.seekg(0);
    std::vector<std::string> again;
    while (read_bounded_line(in, line, kMaxInputLineLength, c.how) == LineRead::kLine)
      again.push_back(line);
    EXPECT_EQ(again, c.lines);
  }
}

// The mark is no part of the characters kept or of the columns counted.
TEST(ReadBoundedLine, ByteOrderMarkTakesNoCharacterOrColumn) {
  const std::string bom = "\xEF\xBB\xBF";
  std::istringstream kept(bom + "0123456789");
  std::string line;
  EXPECT_EQ(read_bounded_line(kept, line, 4), LineRead::kLine);
  EXPECT_EQ(line, "0123");
  std::istringstream control(bom + "'T'\x1B\n");
  EXPECT_EQ(read_bounded_line(control, line), LineRead::kControl);
  EXPECT_EQ(control_character_text(line), "a control character (code 27) in column 4");
  std::istringstream full(bom + std::string(kMaxInputLineLength, 'x') + "\n");
  EXPECT_EQ(read_bounded_line(full, line), LineRead::kLine);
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
