#include "base/input_line.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "base/text.h"

namespace dorek {

size_t find_control_character(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(line[i]);
    if (c >= 32 && c != 127) continue;
    if (c == '\t' || c == '\f') continue;
    if (c == '\r' && i + 1 == line.size()) continue;
    return i;
  }
  return std::string_view::npos;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

size_t find_non_text_character(std::string_view line) {
  return std::min(find_control_character(line), line.find(kByteOrderMark));
}

std::string name_non_text_character(std::string_view line) {
  const size_t i = find_non_text_character(line);
  if (i == std::string_view::npos) return "no control character";
  if (line.compare(i, kByteOrderMark.size(), kByteOrderMark) == 0)
    return "a byte-order mark (EF BB BF) in column " + std::to_string(i + 1);
  return "a control character (code " + std::to_string(static_cast<unsigned char>(line[i])) +
         ") in column " + std::to_string(i + 1);
}

bool looks_like_utf16(std::string_view line) {
  if (line.starts_with("\xFF\xFE") || line.starts_with("\xFE\xFF")) return true;
  if (line.size() < 2) return false;
  // The NULs of ASCII text stand at the odd bytes of a line of a
  // little-endian file, and at the even ones of the lines after its first
  // (whose line end, 0A 00, leaves the NUL to the next line); the other
  // bytes are its characters. A stretch of zeros has no characters between
  // its NULs.
  for (size_t first : {size_t{0}, size_t{1}}) {
    bool alternate = true;
    for (size_t i = 0; i < line.size() && alternate; ++i)
      alternate = (line[i] == '\0') == (i % 2 == first);
    if (alternate) return true;
  }
  return false;
}

bool starts_nul_run(std::string_view line) {
  const size_t i = find_non_text_character(line);
  return i != std::string_view::npos && line.compare(i, 2, std::string_view("\0\0", 2)) == 0 &&
         !looks_like_utf16(line);
}

std::string non_text_hint(std::string_view line) {
  if (looks_like_utf16(line)) return "the file looks like UTF-16: save it as UTF-8";
  if (starts_nul_run(line))
    return "it starts a run of NUL bytes (zeros), as a crash or a full disk leaves in a file";
  return "";
}

LookAlikeCharacter find_look_alike(std::string_view text) {
  static const struct {
    uint32_t code;
    const char* name;
  } kNamed[] = {{0x00A0, "a no-break space"},     {0x2007, "a figure space"},
                {0x2009, "a thin space"},         {0x202F, "a narrow no-break space"},
                {0x3000, "an ideographic space"}, {0x2212, "a minus sign"}};
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t length = utf8_sequence_length(text, i);
    // A byte A0 of no UTF-8 character: the no-break space of a Latin-1 or
    // Windows-1252 file.
    if (length == 0 && static_cast<unsigned char>(text[i]) == 0xA0)
      return {i, "the byte A0 (a no-break space in Latin-1)", false};
    if (length < 2) continue;
    const uint32_t code = code_point(text, i, length);
    const bool space = code == 0x00A0 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F ||
                       code == 0x205F || code == 0x3000;
    if (!space && code != 0x2212) {
      i += length - 1;
      continue;
    }
    std::string name = "a Unicode space";
    for (const auto& n : kNamed)
      if (n.code == code) name = n.name;
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", static_cast<unsigned>(code));
    return {i, name + " (U+" + hex + ")", code == 0x2212};
  }
  return {};
}

void refuse_non_text_line(Console& console, std::string_view message, std::string_view line,
                          int line_number) {
  console.write_line(message);
  const size_t i = find_non_text_character(line);
  if (i != std::string_view::npos && line.compare(i, kByteOrderMark.size(), kByteOrderMark) == 0) {
    console.write_line(kByteOrderMarkNote);
  } else {
    console.write_line(kControlCharacterNote);
    if (looks_like_utf16(line)) console.write_line(kUtf16Note);
    if (starts_nul_run(line))
      console.write_line("NOTE:  Line " + std::to_string(line_number) +
                         " holds a run of NUL bytes (zeros) from column " + std::to_string(i + 1) +
                         ": not text, but what a crash or a full disk leaves in a file; restore "
                         "the file from a copy, or write the lost lines again.");
  }
  throw ProgramStop(1);
}

namespace {

// Passes over a byte-order mark that starts the stream. The position is
// asked for only when the next byte is the mark's first, so reading a file
// costs nothing more; a stream that cannot tell its position is read as
// it stands.
void skip_byte_order_mark(std::streambuf& buf) {
  using traits = std::char_traits<char>;
  if (buf.sgetc() != traits::to_int_type(kByteOrderMark[0])) return;
  if (buf.pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(0)) return;
  for (int k = 0; k < 3; ++k) {
    if (buf.sgetc() != traits::to_int_type(kByteOrderMark[k])) {
      buf.pubseekpos(0, std::ios::in);  // no mark: the line starts with these bytes
      return;
    }
    buf.sbumpc();
  }
}

}  // namespace

LineRead read_bounded_line(std::istream& in, std::string& line, size_t keep, LineText text) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr || !in.good()) return LineRead::kEnd;
  skip_byte_order_mark(*buf);
  size_t length = 0;
  bool any = false;
  for (;;) {
    const int c = buf->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(std::ios::eofbit);
      break;
    }
    any = true;
    if (c == '\n') break;
    if (++length > kMaxInputLineLength) {
      in.setstate(std::ios::failbit);  // nothing after it is read
      return LineRead::kTooLong;
    }
    if (line.size() < keep)
      line.push_back(c == '\f' && text == LineText::kInput ? ' ' : static_cast<char>(c));
  }
  if (!any) return LineRead::kEnd;
  return find_non_text_character(line) == std::string::npos ? LineRead::kLine : LineRead::kNotText;
}

}  // namespace dorek
