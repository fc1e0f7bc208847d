#include "base/text.h"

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
  if (month < 1 || month > 12 || day < 1 || day > kMonthLength[month - 1])
    return std::string(9, ' ');
  int c = y / 100;
  int d = y - 100 * c;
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
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string_view trim(std::string_view text) {
  size_t begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return std::string_view();
  return trim_right(text.substr(begin));
}

std::string fixed_length(std::string_view text, size_t width) {
  std::string s(utf8_prefix(text, width));
  s.resize(width, ' ');
  return s;
}

std::string right_align(std::string_view text, size_t width) {
  std::string fixed = fixed_length(text, width);
  std::string_view body = trim_right(fixed);
  return std::string(width - body.size(), ' ') + std::string(body);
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
  for (int back = 0; lead > 0 && back < 3 && continuation(lead); ++back) --lead;
  const unsigned char b = byte(lead);
  const size_t length = b >= 0xF0 && b <= 0xF7   ? 4
                        : b >= 0xE0 && b <= 0xEF ? 3
                        : b >= 0xC0 && b <= 0xDF ? 2
                                                 : 1;
  if (lead < width && lead + length > width) return text.substr(0, lead);
  return text.substr(0, width);
}

}  // namespace dorek
