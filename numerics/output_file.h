// A text file written whole or not at all.
#ifndef DOREK_NUMERICS_OUTPUT_FILE_H_
#define DOREK_NUMERICS_OUTPUT_FILE_H_

#include <string>
#include <string_view>

#include "numerics/console.h"

namespace dorek {

// Makes text the whole content of the file name: writes it to a new file
// beside name (same folder, a name of its own) and renames that over name
// once it is complete, so name holds either its old content or all of the
// new one. A symbolic link at name is followed and its target replaced, as
// opening the name for writing would; an existing file keeps its
// permissions. Returns false with a reason in error, leaving no new file
// behind, when the file cannot be written.
bool write_whole_file(const std::string& name, std::string_view text, std::string& error);

// write_whole_file, and a fatal stop naming the file when it cannot be
// written: "FATAL: Cannot write output file "name": reason."
void write_output_file(Console& console, const std::string& name, std::string_view text);

}  // namespace dorek

#endif  // DOREK_NUMERICS_OUTPUT_FILE_H_
