#include "numerics/free_format.h"

#include <gtest/gtest.h>

#include <span>
#include <sstream>
#include <string>
#include <vector>

namespace dorek {
namespace {

// One text (width 8), one integer and one real, each starting as a marker
// so that untouched items show.
struct Values {
  std::string text = "old";
  int integer = -99;
  double real = -99.5;
};

TEST(FreeFormat, TextIntegerReal) {
  struct Case {
    const char* line;
    ReadOutcome outcome;
    int values;
    const char* text;
    int integer;
    double real;
  } cases[] = {
      {"FIT 1 2.5", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},
      {"  FIT   1    2.5  extra", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},  // extra ignored
      {"FIT,1,2.5", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},
      {"FIT , 1 ,2.5", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},
      {"FIT\t1\t2.5", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},
      {"FIT 1", ReadOutcome::kEnd, 2, "FIT", 1, -99.5},  // line ends: real not read
      {"FIT", ReadOutcome::kEnd, 1, "FIT", -99, -99.5},
      {"", ReadOutcome::kEnd, 0, "old", -99, -99.5},
      {"FIT 1 2.5,", ReadOutcome::kSuccess, 3, "FIT", 1, 2.5},
      {"FIT 1,", ReadOutcome::kEnd, 2, "FIT", 1, -99.5},        // a comma before the end is no null
      {"FIT,,2.5", ReadOutcome::kSuccess, 2, "FIT", -99, 2.5},  // null value
      {"FIT , , 2.5", ReadOutcome::kSuccess, 2, "FIT", -99, 2.5},
      {",5,2.5", ReadOutcome::kSuccess, 2, "old", 5, 2.5},           // leading null value
      {"FIT / 1 2.5", ReadOutcome::kSuccess, 1, "FIT", -99, -99.5},  // slash ends the list
      {"FIT 1/2.5", ReadOutcome::kSuccess, 2, "FIT", 1, -99.5},
      {"FIT/1 2.5", ReadOutcome::kSuccess, 1, "FIT", -99, -99.5},
      {"FIT x 2.5", ReadOutcome::kError, 1, "FIT", -99, -99.5},  // not an integer
      {"FIT 1.0 2.5", ReadOutcome::kError, 1, "FIT", -99, -99.5},
      {"FIT 1e3 2.5", ReadOutcome::kError, 1, "FIT", -99, -99.5},
      {"FIT 1 2.5x", ReadOutcome::kError, 2, "FIT", 1, -99.5},   // not a real
      {"FIT 1 '2.5'", ReadOutcome::kError, 2, "FIT", 1, -99.5},  // quoted: not a number
      {"FIT +7 -.5", ReadOutcome::kSuccess, 3, "FIT", 7, -0.5},
      {"FIT -0 5.", ReadOutcome::kSuccess, 3, "FIT", 0, 5.0},
      {"FIT 1 1.5D-3", ReadOutcome::kSuccess, 3, "FIT", 1, 1.5e-3},
      {"FIT 1 2E+2", ReadOutcome::kSuccess, 3, "FIT", 1, 200},
      {"FIT 1 100", ReadOutcome::kSuccess, 3, "FIT", 1, 100},
      {"FIT 1 1e", ReadOutcome::kError, 2, "FIT", 1, -99.5},
      {"FIT 1 .", ReadOutcome::kError, 2, "FIT", 1, -99.5},
      {"FIT 1 -", ReadOutcome::kError, 2, "FIT", 1, -99.5},
      {"FIT 1 inf", ReadOutcome::kError, 2, "FIT", 1, -99.5},  // only finite numbers
      {"FIT 1 nan", ReadOutcome::kError, 2, "FIT", 1, -99.5},
      {"FIT 1 1e999", ReadOutcome::kError, 2, "FIT", 1, -99.5},
      // A 4-byte integer whose magnitude is one too.
      {"FIT 2147483647 0", ReadOutcome::kSuccess, 3, "FIT", 2147483647, 0},
      {"FIT -2147483647 0", ReadOutcome::kSuccess, 3, "FIT", -2147483647, 0},
      {"FIT 2147483648 0", ReadOutcome::kError, 1, "FIT", -99, -99.5},
      {"FIT -2147483648 0", ReadOutcome::kError, 1, "FIT", -99, -99.5},
      {"FIT 00000000000000000000042 0", ReadOutcome::kSuccess, 3, "FIT", 42, 0},
      // Texts: cut to 8 characters, quotes hold blanks, commas and slashes.
      {"LOGISTICAL 1 2", ReadOutcome::kSuccess, 3, "LOGISTIC", 1, 2},
      {"'a b,c/d' 1 2", ReadOutcome::kSuccess, 3, "a b,c/d", 1, 2},
      {"\"it's\" 1 2", ReadOutcome::kSuccess, 3, "it's", 1, 2},
      {"'it''s' 1 2", ReadOutcome::kSuccess, 3, "it's", 1, 2},
      {"\"\"\"q\"\"\" 1 2", ReadOutcome::kSuccess, 3, "\"q\"", 1, 2},
      {"'' 1 2", ReadOutcome::kSuccess, 3, "", 1, 2},
      {"'  lead' 1 2", ReadOutcome::kSuccess, 3, "  lead", 1, 2},   // trailing blanks dropped
      {"'ab'c 1 2", ReadOutcome::kError, 0, "old", -99, -99.5},     // a quote ends the value
      {"'open 1 2", ReadOutcome::kEnd, 1, "open 1 2", -99, -99.5},  // runs to the line's end
      {"12 1 2", ReadOutcome::kSuccess, 3, "12", 1, 2},             // a number is a text too
      {"a'b 1 2", ReadOutcome::kSuccess, 3, "a'b", 1, 2},
      {"#x 1 2", ReadOutcome::kSuccess, 3, "#x", 1, 2},
  };
  for (const Case& c : cases) {
    Values v;
    ReadResult r =
        read_free_format(c.line, {text_item(v.text, 8), int_item(v.integer), real_item(v.real)});
    EXPECT_EQ(r.outcome, c.outcome) << c.line;
    EXPECT_EQ(r.values, c.values) << c.line;
    EXPECT_EQ(v.text, c.text) << c.line;
    EXPECT_EQ(v.integer, c.integer) << c.line;
    EXPECT_EQ(v.real, c.real) << c.line;
  }
}

TEST(FreeFormat, TextWidthAndLongValues) {
  std::string runtype = "old";
  std::string rest;
  EXPECT_EQ(read_free_format("BOTTOM 1", {text_item(runtype, 3)}).outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(runtype, "BOT");
  std::string title(130, 'x');
  EXPECT_EQ(read_free_format("'" + title + "'", {text_item(rest, 110)}).outcome,
            ReadOutcome::kSuccess);
  EXPECT_EQ(rest, std::string(110, 'x'));
  // A cut keeps whole UTF-8 characters: "x" and 54 "é" take 109 bytes, a
  // 55th "é" would end at byte 111.
  std::string accents;
  for (int i = 0; i < 56; ++i) accents += "\xC3\xA9";
  const std::string quoted = std::string("'x").append(accents).append("'");
  EXPECT_EQ(read_free_format(quoted, {text_item(rest, 110)}).outcome,
            ReadOutcome::kSuccess);
  EXPECT_EQ(rest, std::string("x").append(accents, 0, 108));
}

TEST(FreeFormat, RealsReadAsTheNearestDouble) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"0.1", 0.1},
      {"1e-8", 1e-8},
      {"3.0E-8", 3.0e-8},
      {"0.002", 0.002},
      {"61.89", 61.89},
      {"-999", -999},
      {"4.440892098500626e-16", 4.440892098500626e-16},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      // es15.8 drops the "E" of a three-digit exponent.
      {"1.23456789-100", 1.23456789e-100},
      {"1.23456789+100", 1.23456789e+100},
      {"-5.5-3", -5.5e-3},
  };
  for (const Case& c : cases) {
    double v = 0;
    EXPECT_EQ(read_free_format(c.text, {real_item(v)}).outcome, ReadOutcome::kSuccess) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

TEST(FreeFormat, RealsThatAreNoFiniteNumber) {
  for (const char* text :
       {"1.5+", "1.5e", "1e400", "-1e400", "Infinity", "NaN", "1.5-3x", "1.5--3"}) {
    double v = -99.5;
    EXPECT_EQ(read_free_format(text, {real_item(v)}).outcome, ReadOutcome::kError) << text;
    EXPECT_EQ(v, -99.5) << text;
  }
}

TEST(FreeFormat, FloatsRoundOnceFromTheDecimalText) {
  float v = 0;
  ASSERT_EQ(read_free_format("0.1", {float_item(v)}).outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(v, 0.1f);
  // Just above the midpoint of 1 and the next float, but rounding to that
  // midpoint as a double: through a double it would become 1.
  ASSERT_EQ(read_free_format("1.0000000596046447755", {float_item(v)}).outcome,
            ReadOutcome::kSuccess);
  EXPECT_EQ(v, 1.00000011920928955078125f);
}

TEST(FreeFormat, ReadsGoOnOverLines) {
  std::istringstream in("\n  1,\n 2 3 extra\r\n4 / 9\n\n5 x\n6\n");
  LineSource lines(in);
  int a = 0, b = 0, c = 0;
  ReadResult r = read_free_format_lines(lines, {int_item(a), int_item(b), int_item(c)});
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(r.values, 3);
  EXPECT_EQ(r.next_item, 3);
  EXPECT_EQ(lines.line_number(), 3);  // blank line 1 passed over, "extra" ignored
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({1, 2, 3}));
  // A slash ends the list: b and c keep their values.
  r = read_free_format_lines(lines, {int_item(a), int_item(b), int_item(c)});
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(r.values, 1);
  EXPECT_EQ(std::vector<int>({a, b, c}), std::vector<int>({4, 2, 3}));
  // An error names the line it is on.
  r = read_free_format_lines(lines, {int_item(a), int_item(b)});
  EXPECT_EQ(r.outcome, ReadOutcome::kError);
  EXPECT_EQ(r.values, 1);
  EXPECT_EQ(lines.line_number(), 6);
  // The end of the stream before the list is complete.
  r = read_free_format_lines(lines, {int_item(a), int_item(b)});
  EXPECT_EQ(r.outcome, ReadOutcome::kEnd);
  EXPECT_EQ(r.values, 1);
  EXPECT_EQ(r.next_item, 1);
  EXPECT_EQ(a, 6);
  lines.rewind();
  std::string first = "x";
  EXPECT_TRUE(lines.next(first));
  EXPECT_EQ(first, "");
  EXPECT_EQ(lines.line_number(), 1);
}

// Where a read stopped: after the values read and their separator, so
// that what a line holds beyond them can be told; at the value an error
// stopped at, at a slash, or at the end of the record.
TEST(FreeFormat, EndIsWhereTheReadStopped) {
  const struct {
    std::string record;
    int items;  // text items read
    ReadOutcome outcome;
    size_t end;
  } cases[] = {
      {"My stock 1980", 1, ReadOutcome::kSuccess, 3},
      {"'My stock'  ", 1, ReadOutcome::kSuccess, 12},
      {"'My stock' , rest", 1, ReadOutcome::kSuccess, 12},
      {"Stock/1990", 1, ReadOutcome::kSuccess, 5},
      {"a / b", 2, ReadOutcome::kSuccess, 2},
      {"  a", 2, ReadOutcome::kEnd, 3},
      {"'My stock'1990", 1, ReadOutcome::kError, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.record);
    std::string a, b;
    const ReadResult r = c.items == 1
                             ? read_free_format(c.record, {text_item(a, 20)})
                             : read_free_format(c.record, {text_item(a, 20), text_item(b, 20)});
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.end, c.end);
  }
  // An error in a number stops at the value that does not read.
  int year = 0;
  double value = 0;
  const ReadResult r = read_free_format("1991  NA 35", {int_item(year), real_item(value)});
  EXPECT_EQ(r.outcome, ReadOutcome::kError);
  EXPECT_EQ(r.next_item, 1);
  EXPECT_EQ(r.end, 6u);
}

// The line of each item of a read over several lines: null values stand
// on their line, the item an error stops at on its own, and items that a
// slash or the end of the stream leaves unread get none.
TEST(FreeFormat, ItemLinesNameTheLineOfEachValue) {
  std::istringstream in("1 2\n\n,3\n4 x\n5 / 6\n7\n");
  LineSource lines(in);
  int v[4] = {};
  std::vector<int> at(4, 0);
  ReadResult r = read_free_format_lines(
      lines, {int_item(v[0]), int_item(v[1]), int_item(v[2]), int_item(v[3])}, at);
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(at, std::vector<int>({1, 1, 3, 3}));
  at.assign(4, 0);
  r = read_free_format_lines(lines, {int_item(v[0]), int_item(v[1]), int_item(v[2])},
                             std::span<int>(at).first(3));
  EXPECT_EQ(r.outcome, ReadOutcome::kError);
  EXPECT_EQ(at, std::vector<int>({4, 4, 0, 0}));
  at.assign(4, 0);
  r = read_free_format_lines(lines, {int_item(v[0]), int_item(v[1]), int_item(v[2])},
                             std::span<int>(at).first(3));
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(at, std::vector<int>({5, 0, 0, 0}));
  at.assign(4, 0);
  r = read_free_format_lines(lines, {int_item(v[0]), int_item(v[1])}, std::span<int>(at).first(2));
  EXPECT_EQ(r.outcome, ReadOutcome::kEnd);
  EXPECT_EQ(at, std::vector<int>({6, 0, 0, 0}));
}

// The text of the line a read ended on, for a message that says what
// else the line held: the line of the last value, not a blank one before.
TEST(FreeFormat, LastLineIsTheLineTheReadEndedOn) {
  std::istringstream in("\n  ../boot/run.bio\n1\n\n2 3\n");
  LineSource lines(in);
  std::string name, line;
  int a = 0, b = 0;
  ReadResult r = read_free_format_lines(lines, {text_item(name, 512)}, {}, line);
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(name, "..");
  EXPECT_EQ(line, "  ../boot/run.bio");
  r = read_free_format_lines(lines, {int_item(a), int_item(b)}, {}, line);
  EXPECT_EQ(r.outcome, ReadOutcome::kSuccess);
  EXPECT_EQ(line, "2 3");
  EXPECT_EQ(lines.line_number(), 5);
}

TEST(FreeFormat, FreeFormatReal) {
  EXPECT_EQ(free_format_real(0.25), "0.25");
  EXPECT_EQ(free_format_real(1e-8), "1e-08");
  EXPECT_EQ(free_format_real(9360214), "9360214");
  EXPECT_EQ(free_format_real(0), "0");
  EXPECT_EQ(free_format_real(-1.5), "-1.5");
}

// Lines of up to 4096 characters are read whole, a CR before the line end
// dropped; a longer one goes to the reader's handler by its number and is
// read no further. Without a handler it ends the lines.
TEST(LineSource, LinesAreBoundedAt4096Characters) {
  const std::string longest(kMaxInputLineLength, 'a');
  std::istringstream in("first\r\n" + longest + "\n" + longest + "bc\nnever read\n");
  int too_long = 0;
  LineSource lines(in, [&](int line) { too_long = line; });
  std::string line;
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "first");
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, longest);
  EXPECT_FALSE(lines.next(line));
  EXPECT_EQ(too_long, 3);
  EXPECT_EQ(lines.line_number(), 2);
  EXPECT_FALSE(lines.next(line));

  std::istringstream endless(std::string(100000, 'x'));
  LineSource quiet(endless);
  EXPECT_FALSE(quiet.next(line));
  EXPECT_EQ(line, "");
  EXPECT_EQ(quiet.line_number(), 0);
}

// A line that holds a control character goes to the reader's handler by
// its number, as read; it is not counted as read.
TEST(LineSource, ControlCharactersGoToTheHandler) {
  std::istringstream in(std::string("first\r\nsec\0nd\nthird\n", 19));
  int at = 0;
  std::string what;
  LineSource lines(in, {}, [&](int line, std::string_view text) {
    at = line;
    what = name_non_text_character(text);
  });
  std::string line;
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(line, "first");
  EXPECT_FALSE(lines.next(line));
  EXPECT_EQ(at, 2);
  EXPECT_EQ(what, "a control character (code 0) in column 4");
  EXPECT_EQ(lines.line_number(), 1);
}

// The bounded read keeps at most keep characters of a line, and tells a
// line of 4096 characters from one of 4097.
TEST(BoundedLine, KeepsThePartAskedForAndRefusesLongLines) {
  std::string line;
  std::istringstream in(std::string(4096, 'k') + "\n" + std::string(4097, 'k') + "\n");
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::kLine);
  EXPECT_EQ(line, std::string(10, 'k'));
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::kTooLong);
  EXPECT_EQ(read_bounded_line(in, line, 10), LineRead::kEnd);
  std::istringstream last("no line end");
  EXPECT_EQ(read_bounded_line(last, line), LineRead::kLine);
  EXPECT_EQ(line, "no line end");
  EXPECT_EQ(read_bounded_line(last, line), LineRead::kEnd);
}

}  // namespace
}  // namespace dorek
