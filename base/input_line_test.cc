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
    std::string found;  // name_non_text_character; empty: the line passes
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
      EXPECT_EQ(name_non_text_character(c.line), c.found);
    }
    // The bounded read tells the refused line from a good one and keeps
    // it as read, so the reader can say where; the next line is read on.
    std::istringstream in(c.line + "\nnext\n");
    std::string line;
    EXPECT_EQ(read_bounded_line(in, line), c.found.empty() ? LineRead::kLine : LineRead::kNotText);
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
  EXPECT_EQ(read_bounded_line(control, line), LineRead::kNotText);
  EXPECT_EQ(name_non_text_character(line), "a control character (code 27) in column 4");
  std::istringstream full(bom + std::string(kMaxInputLineLength, 'x') + "\n");
  EXPECT_EQ(read_bounded_line(full, line), LineRead::kLine);
}

// A byte-order mark anywhere but where the stream starts (two files
// joined, a mark pasted into a title) is no text: it refuses its line,
// which is kept as read for the message, and the next line is read on.
TEST(ReadBoundedLine, ByteOrderMarkElsewhereRefusesTheLine) {
  const std::string bom = "\xEF\xBB\xBF";
  const struct {
    const char* what;
    std::string text;
    std::vector<std::string> lines;  // read before the refused line
    std::string refused;             // as read
    std::string found;               // name_non_text_character
  } cases[] = {
      {"mark that starts a later line",
       "a\n" + bom + "b\nc\n",
       {"a"},
       bom + "b",
       "a byte-order mark (EF BB BF) in column 1"},
      {"second mark at the start",
       bom + bom + "a\n",
       {},
       bom + "a",
       "a byte-order mark (EF BB BF) in column 1"},
      {"mark inside a title",
       "'Test" + bom + "stock'\n",
       {},
       "'Test" + bom + "stock'",
       "a byte-order mark (EF BB BF) in column 6"},
      {"mark after a control character",
       "a\x01" + bom + "\n",
       {},
       "a\x01" + bom,
       "a control character (code 1) in column 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    std::string line;
    for (const std::string& good : c.lines) {
      ASSERT_EQ(read_bounded_line(in, line), LineRead::kLine);
      EXPECT_EQ(line, good);
    }
    EXPECT_EQ(read_bounded_line(in, line), LineRead::kNotText);
    EXPECT_EQ(line, c.refused);
    EXPECT_EQ(name_non_text_character(line), c.found);
  }
  // A Latin-1 text that holds two of the mark's bytes only is text.
  EXPECT_EQ(find_non_text_character("\xEF\xBB"
                                    "a\xBF"),
            std::string::npos);
}

// The lines of a file saved as UTF-16 as the reader meets them: each is
// refused for its NULs, and the refusal says to save the file as UTF-8. A
// stretch of zeros (what a crash or a full disk leaves in a file) is told
// from them: it has no text between its NULs.
TEST(ControlCharacters, Utf16LinesAreToldFromOtherControlCharacters) {
  const std::string utf16 = "the file looks like UTF-16: save it as UTF-8";
  const std::string zeros =
      "it starts a run of NUL bytes (zeros), as a crash or a full disk leaves in a file";
  const struct {
    const char* what;
    std::string line;
    bool utf16;
    std::string hint;  // non_text_hint
  } cases[] = {
      {"first line, little-endian with its mark",
       std::string("\xFF\xFE"
                   "D\0O\0\r\0",
                   8),
       true, utf16},
      {"first line, big-endian with its mark", std::string("\xFE\xFF\0D\0O", 6), true, utf16},
      {"first line without a mark", std::string("D\0O\0R\0", 6), true, utf16},
      {"later line of a little-endian file", std::string("\0'\0T\0'\0\r\0", 9), true, utf16},
      {"mark alone", "\xFF\xFE", true, utf16},
      {"NULs after the mark", "\xFF\xFE" + std::string(30, '\0'), true, utf16},
      {"one NUL in ASCII text", std::string("Test\0stock", 10), false, ""},
      {"NUL alone", std::string(1, '\0'), false, ""},
      {"escape sequence", "\x1B[1mTitle", false, ""},
      {"NULs with two bytes of text between", std::string("ab\0cd\0", 6), false, ""},
      // A NUL in every other byte, but no text between them.
      {"line of NULs", std::string(120, '\0'), false, zeros},
      {"two NULs", std::string(2, '\0'), false, zeros},
      {"text, then a run of NULs", "1995 3.62" + std::string(40, '\0'), false, zeros},
      {"one letter, then a run of NULs", "D" + std::string(9, '\0'), false, zeros},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(looks_like_utf16(c.line), c.utf16);
    EXPECT_EQ(starts_nul_run(c.line), c.hint == zeros);
    EXPECT_EQ(non_text_hint(c.line), c.hint);
  }
}

// The refusal writes the message and the notes that the line calls for.
TEST(ControlCharacters, RefusalWritesTheMessageAndTheNotes) {
  const std::string plain =
      "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are the "
      "only control characters they may hold.\n";
  const struct {
    const char* what;
    std::string line;
    std::string notes;
  } cases[] = {
      {"control character", "a\x1b", plain},
      {"UTF-16", std::string("D\0O\0", 4),
       plain +
           "NOTE:  The file looks like UTF-16 (it starts with the mark FF FE or FE FF, or holds a "
           "NUL in every other byte): save it as UTF-8.\n"},
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "DOREK-V7",
       "NOTE:  A byte-order mark is passed over at the very start of a file only; one further on "
       "most often marks where two files were joined: remove it.\n"},
      {"run of NUL bytes", "x 3 1.0" + std::string(20, '\0'),
       plain +
           "NOTE:  Line 2 holds a run of NUL bytes (zeros) from column 8: not text, but what a "
           "crash or a full disk leaves in a file; restore the file from a copy, or write the lost "
           "lines again.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StringConsole console;
    try {
      refuse_non_text_line(console, "FATAL: Line 2 of control file (run.ctl) holds it.", c.line, 2);
      FAIL() << "no stop";
    } catch (const ProgramStop& stop) {
      EXPECT_EQ(stop.status(), 1);
    }
    EXPECT_EQ(console.output(), "FATAL: Line 2 of control file (run.ctl) holds it.\n" + c.notes);
  }
}

// The characters that look like a blank or a "-" and are letters to the
// readers: where the first stands and its name; others are no such
// character (an accented letter, an en dash, a character of four bytes
// whose third is A0); a byte A0 of no UTF-8 character is Latin-1's.
TEST(LookAlike, NamesUnicodeSpacesAndTheMinusSign) {
  const struct {
    std::string text;
    size_t at;
    const char* name;
    bool minus;
  } cases[] = {
      {"1990\u00A048.89", 4, "a no-break space (U+00A0)", false},
      {"\u00E9 1\u2009000", 4, "a thin space (U+2009)", false},
      {"1\u202F085.8", 1, "a narrow no-break space (U+202F)", false},
      {"1\u2007085.8", 1, "a figure space (U+2007)", false},
      {"1\u3000 2", 1, "an ideographic space (U+3000)", false},
      {"1\u2003 2", 1, "a Unicode space (U+2003)", false},
      {"1\u205F2", 1, "a Unicode space (U+205F)", false},
      {"1990 \u22121 35", 5, "a minus sign (U+2212)", true},
      {"1990\xA0"
       "48.89",
       4, "the byte A0 (a no-break space in Latin-1)", false},
      {"1990 \u20131 35 caf\u00E9 \U0001F820", std::string_view::npos, "", false},
  };
  for (const auto& c : cases) {
    const LookAlikeCharacter look = find_look_alike(c.text);
    EXPECT_EQ(look.at, c.at) << c.text;
    EXPECT_EQ(look.name, c.name) << c.text;
    EXPECT_EQ(look.minus, c.minus) << c.text;
  }
}

}  // namespace
}  // namespace dorek
