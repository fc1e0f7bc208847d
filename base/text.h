// Text utilities on blank-padded text: ASCII case conversion, character
// replacement, day names and the console pause.
#ifndef DOREK_BASE_TEXT_H_
#define DOREK_BASE_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

namespace dorek {

// a..z become A..Z in place; every other byte (codes above 127 too) stays.
void upcase(std::string& text);
// A..Z become a..z in place; every other byte stays.
void lowcase(std::string& text);
// Every occurrence of old_char becomes new_char, in place.
void replace_chars(std::string& text, char old_char, char new_char);

// English weekday name of a Gregorian date, exactly 9 characters,
// blank-padded ("Monday   "). February is taken to have 29 days in every
// year; a day outside its month gives nine blanks.
std::string day_name(int year, int month, int day);

// Writes "Press a key to continue....", reads one line (end of input also
// continues) and ends the output line.
void pause_for_key(Console& console);

// The text without its trailing blanks.
std::string_view trim_right(std::string_view text);
// The text without leading and trailing blanks.
std::string_view trim(std::string_view text);
// Fixed-length assignment: text cut to width or blank-padded to it.
std::string fixed_length(std::string_view text, size_t width);
// The text cut or blank-padded to width, then with its trailing blanks
// moved to the front: a fixed-length text printed right-aligned.
std::string right_align(std::string_view text, size_t width);

// Items as a message lists them: "a", "a and b", "a, b and c".
std::string and_list(const std::vector<std::string>& items);
// Whole numbers in rising order as a message lists them (lines, years):
// "19", "17 and 18", "17, 19 and 23 to 25"; a run of three or more that
// follow one another is given by its ends.
std::string number_list(const std::vector<int>& numbers);

// Three-letter month name of month 1..12 ("Jan".."Dec"); three blanks for
// any other number.
std::string_view month_abbreviation(int month);

// The longest start of text of at most width bytes that does not end inside
// a UTF-8 character: a cut that would split a multi-byte character drops
// the whole character. Bytes that are not UTF-8 are cut like ASCII.
std::string_view utf8_prefix(std::string_view text, size_t width);
// The first count characters of text: a well-formed UTF-8 sequence
// (utf8_sequence_length) is one character, any other byte one too; the
// whole text when it has no more. A text held in UTF-8 (text_as_utf8) is
// so cut by the characters a reader sees, never inside one.
std::string_view utf8_first_characters(std::string_view text, size_t count);
// The characters of text as a reader sees them: a well-formed UTF-8
// sequence is one, any other byte one too.
int utf8_character_count(std::string_view text);
// Whether the byte continues a UTF-8 character (10xxxxxx).
inline bool utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Length of the well-formed UTF-8 sequence of two to four bytes that
// starts at text[i], or 0 (an ASCII byte, a byte that is not UTF-8, a
// sequence cut off by the end of text, an overlong form, a surrogate or a
// code point above U+10FFFF).
size_t utf8_sequence_length(std::string_view text, size_t i);
// The code point of the well-formed sequence of len bytes at text[i], len
// as utf8_sequence_length gives it (2 to 4).
uint32_t code_point(std::string_view text, size_t i, size_t len);

// A text of a file whose encoding no one declared (a report title): as it
// stands when it is UTF-8, ASCII included, where a multi-byte character
// cut off at the very end (a fixed column that a writer counted in bytes)
// is dropped when a whole one comes before it; otherwise read as Latin-1,
// every byte one character, and given in UTF-8.
std::string text_as_utf8(std::string_view text);

// The same text in Latin-1, one byte a character, for an output whose
// fonts have that encoding (EPS, WMF): a character outside Latin-1 becomes
// replacement, one byte for the whole character.
std::string text_as_latin1(std::string_view text, char replacement = '?');

}  // namespace dorek

#endif  // DOREK_BASE_TEXT_H_
