// The repair of the kit's EPS output: the bounding box that the driver
// writes at the end ("%%BoundingBox: (atend)" in the header) moves into
// the header, and the page lines that an embedded picture must not carry
// go, so that other programs can place the file.
#ifndef DOREK_GRAPHING_FIX_EPS_H_
#define DOREK_GRAPHING_FIX_EPS_H_

#include <string>
#include <vector>

namespace dorek {

// The repaired text of the lines of a temporary EPS file (without line
// ends), each line cut to its first 80 characters and written without
// trailing blanks, each followed by "\n":
// - the last "%%Bound..." line that is not "%%BoundingBox: (atend)" is
//   remembered; every line equal to it is dropped, and each
//   "%%BoundingBox: (atend)" line is replaced by it (kept as it stands
//   when there is no such line: the file then has no box to give);
// - "%Begin page", "%End page" and every "%%Pages:" line are dropped.
std::string fix_eps_lines(const std::vector<std::string>& lines);

// Reads the temporary file and writes the repaired final file (replacing
// an existing one only once the new one is complete). The temporary file
// is left as it is. False, with error set to a message naming the file,
// when one of them cannot be read or written.
bool fix_eps_file(const std::string& temporary_name, const std::string& final_name,
                  std::string& error);

}  // namespace dorek

#endif  // DOREK_GRAPHING_FIX_EPS_H_
