#include "base/input_line.h"

namespace dorek {

LineRead read_bounded_line(std::istream& in, std::string& line, size_t keep) {
  line.clear();
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr || !in.good()) return LineRead::kEnd;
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
    if (line.size() < keep) line.push_back(static_cast<char>(c));
  }
  return any ? LineRead::kLine : LineRead::kEnd;
}

}  // namespace dorek
