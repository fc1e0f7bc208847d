/*
 * Tests the text helpers: case conversion, character replacement, nine-character weekday names,
 * pause_for_key's prompt, and trimming and fixed-length padding.
 */
#include "numerics/text.h"

#include <gtest/gtest.h>

namespace dorek {
namespace {

TEST(Text, CaseConversionTouchesOnlyAsciiLetters) {
  // \xe9 is one byte above 127; upcase and lowcase must leave it, the digits and the punctuation
  // as they are.
  std::string s = "pos Data 12,.;\xe9 ";
  upcase(s);
  EXPECT_EQ(s, "POS DATA 12,.;\xe9 ");
  lowcase(s);
  EXPECT_EQ(s, "pos data 12,.;\xe9 ");
}

TEST(Text, ReplaceChars) {
  std::string s = "C:\\runs\\stock.d7inp";
  replace_chars(s, '\\', '/');
  EXPECT_EQ(s, "C:/runs/stock.d7inp");
  std::string t = "plain";
  replace_chars(t, '\\', '/');
  EXPECT_EQ(t, "plain");
}

TEST(Text, DayName) {
  struct Case {
    int y, m, d;
    const char* name;
  } cases[] = {
      {2026, 12, 14, "Monday   "},
      {2000, 2, 29, "Tuesday  "},
      {2001, 2, 29, "Thursday "},  // accepted: the weekday of 1 March 2001
      {2026, 12, 16, "Wednesday"},
      {2026, 1, 1, "Thursday "},
      {1900, 3, 1, "Thursday "},
      {2026, 4, 31, "         "},  // 31 April: no name
      {2026, 5, 0, "         "},
      {2026, 5, 32, "         "},
  };
  // The streamed year, month and day name the failing case.
  for (const Case& c : cases) EXPECT_EQ(day_name(c.y, c.m, c.d), c.name) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Text, PauseForKeyReturnsAfterAnyLineOrEndOfInput) {
  // The empty input is end of input without any line; pause_for_key must still return and write
  // its prompt once.
  for (const char* input : {"\n", "x\n", ""}) {
    StringConsole console(input);
    pause_for_key(console);
    EXPECT_EQ(console.output(), "Press a key to continue....\n");
  }
}

TEST(Text, TrimAndFixedLength) {
  EXPECT_EQ(trim_right("ab  "), "ab");
  EXPECT_EQ(trim_right("   "), "");
  EXPECT_EQ(trim("  a b "), "a b");
  EXPECT_EQ(fixed_length("abc", 5), "abc  ");
  // Text longer than the length is cut; shorter text is padded with spaces.
  EXPECT_EQ(fixed_length("abcdef", 3), "abc");
}

}  // namespace
}  // namespace dorek
