// A text file written whole or not at all.
#ifndef DOREK_CONVERTER_OUTPUT_FILE_H_
#define DOREK_CONVERTER_OUTPUT_FILE_H_

#include <string>
#include <string_view>

namespace dorek {

// Makes text the whole content of the file name: writes it to a new file
// beside name (same folder, a name of its own) and renames that over name
// once it is complete, so name holds either its old content or all of the
// new one. A symbolic link at name is followed and its target replaced, as
// opening the name for writing would; an existing file keeps its
// permissions. Returns false with a reason in error, leaving no new file
// behind, when the file cannot be written.
bool write_whole_file(const std::string& name, std::string_view text, std::string& error);

}  // namespace dorek

#endif  // DOREK_CONVERTER_OUTPUT_FILE_H_
