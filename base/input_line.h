// Reading text input files line by line with a bound, so that no input
// (a file without line ends, a binary file, a device that never ends) can
// grow a line, and the memory that holds it, without end; and the one rule
// for the characters a line of an input may hold.
#ifndef DOREK_BASE_INPUT_LINE_H_
#define DOREK_BASE_INPUT_LINE_H_

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "base/console.h"

namespace dorek {

// No line of a text input file of the suite is longer: a longer one is
// refused rather than read to its end.
inline constexpr size_t kMaxInputLineLength = 4096;

// A line of an input holds text: a control character, a byte below 32 or
// the byte 127, refuses it, except the tab (read as a blank), the form feed
// (the page break that every later page head of a report starts with) and a
// CR that ends the line (of a CRLF line end). Bytes from 128 on are
// characters of UTF-8 or Latin-1 text, never refused, but for a UTF-8
// byte-order mark (EF BB BF) anywhere after the start of the stream: it is
// no character of the text (an editor puts it first; inside a file it most
// often marks where two files were joined), and read as text it would make
// the value it stands before unreadable. Both are characters that are not
// text. A refused line is read by no program, so no title, name or keyword
// read from an input carries a NUL, an escape sequence or an invisible mark
// into what the programs write.
//
// The position of the first control character of line, or npos.
size_t find_control_character(std::string_view line);
// The position of the first character of line that is not text (a control
// character or a byte-order mark: the first byte that refuses it), or npos.
size_t find_non_text_character(std::string_view line);

// Where and which the first character of line that is not text is, for the
// message that refuses the line: "a control character (code 0) in column
// 7", "a byte-order mark (EF BB BF) in column 1".
std::string name_non_text_character(std::string_view line);

// Whether the refused line looks like a line of a file saved as UTF-16: it
// starts with a UTF-16 byte-order mark (FF FE or FE FF), or its NULs
// alternate with other bytes, a NUL in every other byte and none between
// (the ASCII text of UTF-16 without a mark).
bool looks_like_utf16(std::string_view line);

// Whether the first character of the refused line that is not text starts
// a run of NUL bytes, two or more, in a line that does not look like
// UTF-16: a stretch of zeros, as a crash or a full disk leaves in a file.
bool starts_nul_run(std::string_view line);

// A character that a person takes for a blank or for the sign "-" but
// that the readers take as a letter, so that the value it stands in is no
// number: a Unicode space (U+00A0, U+2000 to U+200A, U+202F, U+205F,
// U+3000, as spreadsheets and word processors write between values or
// the digits of a number, or the byte A0, Latin-1's no-break space) or
// the minus sign U+2212.
struct LookAlikeCharacter {
  size_t at = std::string_view::npos;  // its first byte; npos: none
  std::string name;                    // "a no-break space (U+00A0)"
  bool minus = false;                  // it stands for "-", not for a blank
};
// The first such character of text (in UTF-8).
LookAlikeCharacter find_look_alike(std::string_view text);

// The line after the message that refuses a line of an input for a
// control character.
inline constexpr std::string_view kControlCharacterNote =
    "NOTE:  Input files are plain text (ASCII, UTF-8 or Latin-1): tabs and form feeds are the "
    "only control characters they may hold.";
// The line after kControlCharacterNote when the line looks like UTF-16.
inline constexpr std::string_view kUtf16Note =
    "NOTE:  The file looks like UTF-16 (it starts with the mark FF FE or FE FF, or holds a NUL in "
    "every other byte): save it as UTF-8.";
// The line after the message that refuses a line for a byte-order mark.
inline constexpr std::string_view kByteOrderMarkNote =
    "NOTE:  A byte-order mark is passed over at the very start of a file only; one further on "
    "most often marks where two files were joined: remove it.";
// The same for a file-name box of one line: "the file looks like UTF-16:
// save it as UTF-8" for such a line, "it starts a run of NUL bytes
// (zeros), as a crash or a full disk leaves in a file" for a run of NULs,
// else empty.
std::string non_text_hint(std::string_view line);

// Writes message (it names the file and line line_number) and the notes
// that say why line, as read, is refused to the console, and ends the
// program with exit status 1: kControlCharacterNote, and after it
// kUtf16Note, or for a run of NUL bytes "NOTE:  Line N holds a run of NUL
// bytes (zeros) from column C: ..."; kByteOrderMarkNote for a mark.
[[noreturn]] void refuse_non_text_line(Console& console, std::string_view message,
                                       std::string_view line, int line_number);

// How the characters of a line are handed over. kAsRead: as they stand
// (a report's page heads keep the form feed that starts them). kInput: as
// the readers of the files written by hand take them, where a form feed (a
// page break) is a blank, as a tab is, so that a line holding only page
// breaks is blank and none goes into a title.
enum class LineText { kAsRead, kInput };

// One line of in, read up to its line end ("\n", not kept) or the end of
// the stream. At most keep characters are stored in line, so a long line
// takes no memory; one of more than kMaxInputLineLength characters is not
// read on (kTooLong, and the stream is marked failed). kNotText: a
// character that is not text (a control character or a byte-order mark)
// stands among the characters stored, which line holds as read (see
// find_non_text_character); the caller refuses the line. kEnd: the stream
// ended before any character. A UTF-8 byte-order mark (EF BB
// BF, which editors on some systems put first) at the very start of the
// stream is no part of the first line: it is passed over, counted in
// neither the line's characters nor its columns, and a stream that holds
// nothing else is empty. It is looked for only when a line starts with
// byte EF, at the stream's position 0 (so also after a rewind); anywhere
// else a mark refuses its line.
enum class LineRead { kLine, kEnd, kTooLong, kNotText };
LineRead read_bounded_line(std::istream& in, std::string& line, size_t keep = kMaxInputLineLength,
                           LineText text = LineText::kAsRead);

}  // namespace dorek

#endif  // DOREK_BASE_INPUT_LINE_H_
