// What this process may do with a file where it lies: replace it by a
// rename, or remove it. Both are the folder's to allow: the process must be
// able to write it, and in a sticky folder (mode 1777, as the system's
// folder for temporary files is) only the file's owner, the folder's
// owner, or a process that may act on the files of others (CAP_FOWNER,
// which root has unless it was dropped, as in some containers) may
// replace or remove a file. The rename needs no write permission on the
// file itself; the outputs ask for it all the same, so that a file that
// the process may not write is left as it would be if it were opened for
// writing.
#ifndef DOREK_BASE_FILE_RIGHTS_H_
#define DOREK_BASE_FILE_RIGHTS_H_

#include <string>

namespace dorek {

// 0 when a rename could replace the file at target (the end of a name's
// links), or nothing is there; else the error number of the failure, with
// reason set where the system's text alone would not say why: "Operation
// not permitted: it belongs to another user, in a folder where only a
// file's owner may replace it" (as check_can_replace gives it).
int replace_refusal(const std::string& target, std::string& reason);

// Whether this process may remove the file at path (the name, not the
// target of a link there): it may write the folder, and a sticky folder
// lets it.
bool may_remove(const std::string& path);

}  // namespace dorek

#endif  // DOREK_BASE_FILE_RIGHTS_H_
