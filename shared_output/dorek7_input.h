// dorek7's input files as every program tells them: by the extension of
// their names, ".d7inp" in any case, and by their version line, the first
// line that is neither blank nor a comment, whose first value is
// "DOREK-V7" in any case (its first eight characters, as dorek7 reads it).
// dorek7 refuses one given as its summary file, dorek5to7 one given for
// conversion, and dorekp names one given as its control file. dorekp's
// control files of the current format are told alike, by their version
// line "DOREKP-V4" (its first nine characters, in any case): dorek5to7
// names one given for conversion, and dorekp one that comment lines push
// down from line 1.
#ifndef DOREK_SHARED_OUTPUT_DOREK7_INPUT_H_
#define DOREK_SHARED_OUTPUT_DOREK7_INPUT_H_

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace dorek {

inline constexpr std::string_view kDorek7Version = "DOREK-V7";
inline constexpr std::string_view kDorek7InputExtension = ".d7inp";
// dorek7 reads a line of its input up to its 120th character.
inline constexpr size_t kDorek7LineLength = 120;
inline constexpr std::string_view kDorekpControlVersion = "DOREKP-V4";

// Whether the name (trailing blanks aside) ends in ".d7inp", in any case.
bool names_dorek7_input(std::string_view name);

// Where name is a symbolic link whose name does not end in ".d7inp" and
// the end of its chain of links (base/same_file.h: link_target) does:
// that end, the input the link stands for, the folders in it resolved
// where they are there. Nothing otherwise, also for a name that is no
// link.
std::optional<std::string> linked_dorek7_input(const std::string& name);

// Whether line, without its leading blanks, is dorek7's version line: its
// first value, read in free format, is "DOREK-V7" in any case, judged by
// its first eight characters.
bool is_dorek7_version_line(std::string_view line);

// The version line of a dorek7 input, where the first line of in that is
// neither blank nor a comment is one: its number in the file (blank and
// comment lines counted) and its text as dorek7 reads it: without
// leading blanks, up to its 120th character, trailing blanks dropped.
struct Dorek7VersionLine {
  int line_number = 0;
  std::string text;
};

// Reads in from where it stands, through the bounded reader (a line that
// is too long or holds what is no text ends the look: no version line).
std::optional<Dorek7VersionLine> find_dorek7_version_line(std::istream& in);

// The same for the file at path, when it is a regular file (through links)
// that can be opened; nothing otherwise, and nothing is waited for.
std::optional<Dorek7VersionLine> dorek7_version_line_of(const std::string& path);

// The same two for the version line of dorekp's control file: the first
// line that is neither blank nor a comment, when its first value is
// "DOREKP-V4"; its text without leading and trailing blanks.
std::optional<Dorek7VersionLine> find_dorekp_version_line(std::istream& in);
std::optional<Dorek7VersionLine> dorekp_version_line_of(const std::string& path);

}  // namespace dorek

#endif  // DOREK_SHARED_OUTPUT_DOREK7_INPUT_H_
