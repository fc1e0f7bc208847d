// Reading text input files line by line with a bound, so that no input
// (a file without line ends, a binary file, a device that never ends) can
// grow a line, and the memory that holds it, without end.
#ifndef DOREK_BASE_INPUT_LINE_H_
#define DOREK_BASE_INPUT_LINE_H_

#include <cstddef>
#include <istream>
#include <string>

namespace dorek {

// No line of a text input file of the suite is longer: a longer one is
// refused rather than read to its end.
inline constexpr size_t kMaxInputLineLength = 4096;

// One line of in, read up to its line end ("\n", not kept) or the end of
// the stream. At most keep characters are stored in line, so a long line
// takes no memory; one of more than kMaxInputLineLength characters is not
// read on (kTooLong, and the stream is marked failed). kEnd: the stream
// ended before any character.
enum class LineRead { kLine, kEnd, kTooLong };
LineRead read_bounded_line(std::istream& in, std::string& line, size_t keep = kMaxInputLineLength);

}  // namespace dorek

#endif  // DOREK_BASE_INPUT_LINE_H_
