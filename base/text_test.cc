#include "base/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dorek {
namespace {

TEST(Text, CaseConversionTouchesOnlyAsciiLetters) {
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
      {2026, 12, 14, "Monday   "}, {2000, 2, 29, "Tuesday  "},
      {2001, 2, 29, "Thursday "},  // accepted: the weekday of 1 March 2001
      {2026, 12, 16, "Wednesday"}, {2026, 1, 1, "Thursday "},
      {1900, 3, 1, "Thursday "},   {2026, 4, 31, "         "},  // 31 April: no name
      {2026, 5, 0, "         "},   {2026, 5, 32, "         "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(day_name(c.y, c.m, c.d), c.name) << c.y << "-" << c.m << "-" << c.d;
}

TEST(Text, PauseForKeyReturnsAfterAnyLineOrEndOfInput) {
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
  EXPECT_EQ(fixed_length("abcdef", 3), "abc");
}

// "é" is two bytes (C3 A9), "€" three (E2 82 AC), "𝄞" four (F0 9D 84 9E).
TEST(Text, Utf8PrefixNeverSplitsACharacter) {
  struct Case {
    std::string text;
    size_t width;
    std::string prefix;
  } cases[] = {
      {"abc", 5, "abc"},                // short enough
      {"abcdef", 3, "abc"},             // ASCII is cut at the width
      {"ab\xC3\xA9", 3, "ab"},          // é would be split: dropped
      {"ab\xC3\xA9", 4, "ab\xC3\xA9"},  // é fits whole
      {"a\xE2\x82\xAC", 2, "a"},        // € cut after its lead byte
      {"a\xE2\x82\xAC", 3, "a"},        // and after its second byte
      {"\xF0\x9D\x84\x9Ex", 3, ""},     // 𝄞 cut after three of four bytes
      {"\xF0\x9D\x84\x9Ex", 4, "\xF0\x9D\x84\x9E"},
      {"ab\xE9z", 3, "ab\xE9"},                 // Latin-1 é is no UTF-8: cut as bytes
      {"\xA9\xA9\xA9\xA9\xA9", 2, "\xA9\xA9"},  // stray continuation bytes too
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_prefix(c.text, c.width), c.prefix) << c.text;
  // The fixed-length assignment pads what a dropped character leaves.
  EXPECT_EQ(fixed_length("ab\xC3\xA9", 3), "ab ");
}

// A title held in UTF-8 is cut by the characters a reader sees.
TEST(Text, Utf8FirstCharactersCountsCharactersNotBytes) {
  struct Case {
    std::string text;
    size_t count;
    std::string first;
  } cases[] = {
      {"abc", 5, "abc"},     // short enough
      {"abcdef", 3, "abc"},  // ASCII: a byte a character
      {"", 3, ""},
      {"abc", 0, ""},
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // é é é: two of them
      {"a\xE2\x82\xAC"
       "b",
       2, "a\xE2\x82\xAC"},  // €, three bytes, one character
      {"\xF0\x9D\x84\x9E"
       "xy",
       2, "\xF0\x9D\x84\x9Ex"},  // 𝄞, four bytes, one character
      {"ab\xE9z", 3, "ab\xE9"},  // a byte that is no UTF-8: one character
      {"\xE2\x82x", 1, "\xE2"},  // a sequence cut short: bytes
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8_first_characters(c.text, c.count), c.first) << c.text << " " << c.count;
  // 70 é (140 bytes): the first 65 are 130 bytes.
  std::string e70;
  for (int i = 0; i < 70; ++i) e70 += "\xC3\xA9";
  EXPECT_EQ(utf8_first_characters(e70, 65), e70.substr(0, 130));
}

// Titles in UTF-8 (as dorek7 writes them from a UTF-8 input) and in
// Latin-1 (older files): each read as what it is, and given in Latin-1
// for the fonts of the exports.
TEST(Text, TitlesAsUtf8AndAsLatin1) {
  const struct {
    const char* what;
    std::string text, utf8, latin1;
  } cases[] = {
      {"ASCII", "Cod 1990", "Cod 1990", "Cod 1990"},
      {"UTF-8", "Atl\xC3\xA2ntico", "Atl\xC3\xA2ntico", "Atl\xE2ntico"},
      {"Latin-1", "Atl\xE2ntico", "Atl\xC3\xA2ntico", "Atl\xE2ntico"},
      {"UTF-8 outside Latin-1: one replacement a character",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xE2\x82\xAC",
       "\xC5\x81\xC3\xB3"
       "d\xC5\xBA \xE2\x82\xAC",
       "?\xF3"
       "d? ?"},
      {"a four-byte character", "a\xF0\x9F\x90\x9F", "a\xF0\x9F\x90\x9F", "a?"},
      {"cut in its last character", "Atl\xC3\xA2nt\xC3", "Atl\xC3\xA2nt", "Atl\xE2nt"},
      {"cut in a three-byte character", "\xC3\xA9 \xE2\x82", "\xC3\xA9 ", "\xE9 "},
      // Ends like a cut character, with no whole one before: Latin-1.
      {"Latin-1 ending in a letter", "Caf\xE9", "Caf\xC3\xA9", "Caf\xE9"},
      // A cut that is not at the end, an overlong form, a surrogate: not
      // UTF-8, so Latin-1.
      {"a lone lead byte inside", "\xC3 b", "\xC3\x83 b", "\xC3 b"},
      {"an overlong form", "\xC0\xAF", "\xC3\x80\xC2\xAF", "\xC0\xAF"},
      {"a surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", "\xED\xA0\x80"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_as_utf8(c.text), c.utf8) << c.what;
    EXPECT_EQ(text_as_latin1(c.text), c.latin1) << c.what;
    // What text_as_utf8 gives is UTF-8 and stays as it is.
    EXPECT_EQ(text_as_utf8(c.utf8), c.utf8) << c.what;
  }
  EXPECT_EQ(text_as_latin1("\xE2\x82\xAC", '*'), "*");
}

// The lists of the messages: the last item joined by "and", and of
// numbers in rising order a run of three or more by its ends.
TEST(Text, ListsItemsAndNumbersAsMessagesDo) {
  EXPECT_EQ(and_list({}), "");
  EXPECT_EQ(and_list({"35"}), "35");
  EXPECT_EQ(and_list({"35", "5"}), "35 and 5");
  EXPECT_EQ(and_list({"1", "234", "567"}), "1, 234 and 567");
  const struct {
    std::vector<int> numbers;
    const char* text;
  } cases[] = {
      {{19}, "19"},
      {{17, 18}, "17 and 18"},
      {{17, 18, 19}, "17 to 19"},
      {{17, 19, 23, 24, 25}, "17, 19 and 23 to 25"},
      {{1990, 1991, 1995, 1996, 1997, 1999}, "1990, 1991, 1995 to 1997 and 1999"},
  };
  for (const auto& c : cases) EXPECT_EQ(number_list(c.numbers), c.text) << c.text;
}

}  // namespace
}  // namespace dorek
