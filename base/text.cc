/*
 * Byte-level helpers for blank-padded text: ASCII case changes, trimming and padding, message
 * lists, date names, and UTF-8 handling. utf8_sequence_length accepts only well-formed sequences,
 * and the counting functions step by it, treating any other byte as one character. utf8_prefix
 * instead looks only at the lead and continuation bit patterns. text_as_utf8 uses utf8_end to
 * decide whether a text already is UTF-8 and otherwise widens each byte as Latin-1; text_as_latin1
 * goes through it first, so both encodings reach the same decoding loop.
 */
#include "base/text.h"

#include <algorithm>
#include <cstdint>

namespace dorek {

void upcase(std::string& text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

void lowcase(std::string& text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

void replace_chars(std::string& text, char old_char, char new_char) {
  for (char& c : text)
    if (c == old_char) c = new_char;
}

std::string day_name(int year, int month, int day) {
  static const int kMonthLength[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  static const char* const kNames[7] = {"Sunday   ", "Monday   ", "Tuesday  ", "Wednesday",
                                        "Thursday ", "Friday   ", "Saturday "};
  // Zeller's congruence with March as month 1 of the shifted year.
  int m = month <= 2 ? month + 10 : month - 2;
  int y = month <= 2 ? year - 1 : year;
  // The short circuit reads kMonthLength only when month is 1..12; with 29 days for February, 29
  // February 2001 passes and is named as 1 March 2001.
  if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month - 1])
    return std::string(9, ' ');
  int c = y / 100;
  int d = y - 100 * c;
  // 5*c stands where Zeller subtracts 2*c, which is equal mod 7 and keeps the sum non-negative.
  // For 14 December 2026: m 10, c 20, d 26, giving 14+25+100+26+6+5 = 176, and 176 % 7 = 1,
  // Monday.
  int w = (day + (26 * m - 2) / 10 + 5 * c + d + d / 4 + c / 4) % 7;
  return kNames[w];
}

void pause_for_key(Console& console) {
  console.write("Press a key to continue....");
  std::string answer;
  console.read_line(answer);
  console.write("\n");
}

std::string_view trim_right(std::string_view text) {
  // Only ' ' counts as a blank; an all-blank or empty text gives npos and so an empty view.
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string_view();
  return trim_right(text.substr(begin));
}

std::string fixed_length(std::string_view text, size_t width) {
  // utf8_prefix can return fewer than width bytes, and the padding fills the gap: "ab\xC3\xA9" at
  // width 3 gives "ab ".
  std::string s(utf8_prefix(text, width));
  s.resize(width, ' ');
  return s;
}

std::string right_align(std::string_view text, size_t width) {
  std::string fixed = fixed_length(text, width);
  std::string_view body = trim_right(fixed);
  // body is never longer than width, so the subtraction cannot wrap: ("ab", 4) gives "ab  ", whose
  // body "ab" becomes "  ab".
  return std::string(width - body.size(), ' ') + std::string(body);
}

std::string and_list(const std::vector<std::string>& items) {
  std::string text;
  for (size_t k = 0; k < items.size(); ++k)
    text += (k == 0 ? "" : k + 1 == items.size() ? " and " : ", ") + items[k];
  return text;
}

std::string number_list(const std::vector<int>& numbers) {
  std::vector<std::string> runs;
  for (size_t k = 0; k < numbers.size();) {
    size_t end = k;
    while (end + 1 < numbers.size() && numbers[end + 1] == numbers[end] + 1) ++end;
    if (end >= k + 2) {
      runs.push_back(std::to_string(numbers[k]) + " to " + std::to_string(numbers[end]));
      k = end + 1;
    } else {
      runs.push_back(std::to_string(numbers[k++]));
    }
  }
  return and_list(runs);
}

std::string_view month_abbreviation(int month) {
  static constexpr std::string_view kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  if (month < 1 || month > 12) return "   ";
  return kMonths.substr(3 * (month - 1), 3);
}

std::string_view utf8_prefix(std::string_view text, size_t width) {
  if (text.size() <= width) return text;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  auto continuation = [&](size_t i) { return utf8_continuation(text[i]); };
  // Back from the first byte left out to the lead byte of its character
  // (at most three continuation bytes precede a lead byte).
  size_t lead = width;
  // For "a\xE2\x82\xAC" at width 2, lead steps from 2 (0x82) back to 1 (0xE2); three steps reach
  // the earliest lead of a four-byte character.
  for (int back = 0; lead > 0 && back < 3 && continuation(lead); ++back) --lead;
  const unsigned char b = byte(lead);
  // The length comes from the lead byte's bit pattern alone; an ASCII or stray continuation byte
  // gives 1.
  const size_t length = b >= 0xF0 && b <= 0xF7   ? 4
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xC0 && b <= 0xDF ? 2
                                                 : 1;
  // With lead 1 and length 3, 1+3 > 2 drops the whole "\xE2\x82\xAC". When text[width] is itself a
  // lead or ASCII byte, lead equals width and the cut stays at width.
  if (lead < width && lead + length > width) return text.substr(0, lead);
  return text.substr(0, width);
}

std::string_view utf8_first_characters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t n = 0; n < count && end < text.size(); ++n)
    end += std::max<size_t>(utf8_sequence_length(text, end), 1);
  return text.substr(0, end);
}

int utf8_character_count(std::string_view text) {
  int count = 0;
  for (size_t i = 0; i < text.size(); ++count)
    i += std::max<size_t>(utf8_sequence_length(text, i), 1);
  return count;
}

size_t utf8_sequence_length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len;
  uint32_t cp;
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end gives 0 before any byte past the end is read.
  if (i + len > s.size()) return 0;
  for (size_t k = 1; k < len; ++k) {
    unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    // For E2 82 AC: 0x2, then 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
    cp = (cp << 6) | (t & 0x3F);
  }
  // Overlong forms, surrogates and code points above U+10FFFF are not UTF-8.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return len;
}

uint32_t code_point(std::string_view text, size_t i, size_t len) {
  const auto b = static_cast<unsigned char>(text[i]);
  // Nothing is checked here; len must come from utf8_sequence_length for the same position.
  uint32_t cp = len == 2 ? b & 0x1F : len == 3 ? b & 0x0F : b & 0x07;
  for (size_t k = 1; k < len; ++k)
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  return cp;
}

namespace {

// Where text stops being UTF-8: its size when all of it is, npos when a
// byte in it is not UTF-8. A sequence cut off at the end, and only there,
// gives its first byte when a whole multi-byte character comes before it:
// the text up to it is UTF-8. (Without one it is taken for a Latin-1 text
// that ends in a letter such as "\xE9".)
size_t utf8_end(std::string_view text) {
  bool multibyte = false;
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    const size_t len = utf8_sequence_length(text, i);
    if (len > 0) {
      i += len;
      multibyte = true;
      continue;
    }
    // A lead byte whose continuation bytes so far are all there is.
    const size_t want = b >= 0xC2 && b <= 0xDF   ? 2
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xF0 && b <= 0xF4 ? 4
                                                 : 0;
    // want 0 is a byte that can never start UTF-8, and room for the whole sequence means it is
    // malformed rather than cut; either way, as without an earlier multi-byte character, the text
    // is Latin-1.
    if (want == 0 || i + want <= text.size() || !multibyte) return std::string_view::npos;
    for (size_t k = i + 1; k < text.size(); ++k)
      if (!utf8_continuation(text[k])) return std::string_view::npos;
    // For "\xC3\xA9 \xE2\x82" this gives 3, keeping "\xC3\xA9 ".
    return i;
  }
  return text.size();
}

}  // namespace

std::string text_as_utf8(std::string_view text) {
  const size_t end = utf8_end(text);
  if (end != std::string_view::npos) return std::string(text.substr(0, end));
  std::string out;
  // Every byte becomes at most two.
  out.reserve(text.size() * 2);
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // 0xE9 gives 0xC3 0xA9; bytes 0x80..0xFF only ever give leads C2 or C3.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::string text_as_latin1(std::string_view text, char replacement) {
  const std::string utf8 = text_as_utf8(text);
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t len = utf8_sequence_length(utf8, i);
    if (len == 0) {
      // utf8 is well-formed throughout, so the only bytes with length 0 here are ASCII.
      out += utf8[i++];
      continue;
    }
    const uint32_t cp = code_point(utf8, i, len);
    // Code points up to 0xFF are their own Latin-1 byte (é, 0xE9); € (0x20AC) becomes one
    // replacement byte.
    out += cp <= 0xFF ? static_cast<char>(cp) : replacement;
    i += len;
  }
  return out;
}

}  // namespace dorek
