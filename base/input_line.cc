#include "base/input_line.h"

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

std::string control_character_text(std::string_view line) {
  const size_t i = find_control_character(line);
  if (i == std::string_view::npos) return "no control character";
  return "a control character (code " + std::to_string(static_cast<unsigned char>(line[i])) +
         ") in column " + std::to_string(i + 1);
}

void refuse_control_character(Console& console, std::string_view message) {
  fatal_stop(console, message, kControlCharacterNote);
}

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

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
  return find_control_character(line) == std::string::npos ? LineRead::kLine : LineRead::kControl;
}

}  // namespace dorek
