// Why an input file cannot be opened: the one rule by which every program
// tells a file that is not there from one that is there but closed to the
// user (a file of mode 000, a folder that the user may not search), and the
// note that names the file and the system's reason after the program's own
// message.
#ifndef DOREK_BASE_INPUT_FILE_H_
#define DOREK_BASE_INPUT_FILE_H_

#include <string>
#include <string_view>

namespace dorek {

// 0 when name can be opened for reading now (it is opened without waiting
// and closed again), else the system's error number (errno) of the open:
// ENOENT, EACCES, ...
int input_open_error(const std::string& name);

// Whether error says that no file stands at the name (ENOENT, or ENOTDIR
// for a folder of the name that is a file): the programs' "not found".
// Any other error (EACCES, ELOOP, ...) is a file that may be there but
// cannot be reached or read, for which the programs say why.
bool is_missing_file_error(int error);

// "NAME cannot be opened for reading: REASON", REASON the system's text of
// error ("Permission denied").
std::string input_open_failure(std::string_view name, int error);

// The line after a program's message that an input cannot be opened:
// "NOTE:  The file "NAME" cannot be opened for reading: REASON."
std::string input_open_note(std::string_view name, int error);

}  // namespace dorek

#endif  // DOREK_BASE_INPUT_FILE_H_
