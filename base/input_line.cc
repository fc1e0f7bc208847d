#include "base/input_line.h"

#include <algorithm>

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
  // (whose line end, 0A 00, leaves the NUL to the next line).
  for (size_t first : {size_t{0}, size_t{1}}) {
    bool all = true;
    for (size_t i = first; i < line.size() && all; i += 2) all = line[i] == '\0';
    if (all) return true;
  }
  return false;
}

std::string utf16_hint(std::string_view line) {
  return looks_like_utf16(line) ? "the file looks like UTF-16: save it as UTF-8" : "";
}

void refuse_non_text_line(Console& console, std::string_view message, std::string_view line) {
  console.write_line(message);
  const size_t i = find_non_text_character(line);
  if (i != std::string_view::npos && line.compare(i, kByteOrderMark.size(), kByteOrderMark) == 0) {
    console.write_line(kByteOrderMarkNote);
  } else {
    console.write_line(kControlCharacterNote);
    if (looks_like_utf16(line)) console.write_line(kUtf16Note);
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
