// What to do about a file left in a run's way that stops it: a temporary
// under a fixed name ("run.bio.incomplete") or a lock file that the run
// cannot open or lock to see, such as another user's in a folder that
// both may write, or one's own whose mode lets nobody open it. Such a file
// may be a running program's, so the run stops and removes nothing; but a
// run killed outright (SIGKILL, a power cut) leaves one behind too, and
// then every later run stops on it until someone removes it. The notes
// after the stop's message say whose the file is and how to clear it.
#ifndef DOREK_BASE_LEFTOVER_NOTES_H_
#define DOREK_BASE_LEFTOVER_NOTES_H_

#include <string>
#include <vector>

#include "base/console.h"
#include "base/same_file.h"

namespace dorek {

// The owner of the file at path (its links followed, unless links says
// otherwise: then a link's own): "user NAME", or "uid N" when the system
// knows no name for the user; empty when nothing is there.
std::string file_owner(const std::string& path, Links links = Links::kFollowed);

// How to clear the file at path: `remove "PATH"`, or, where this process
// may not remove it, `have OWNER or the system's administrator remove
// "PATH"` (the owner as file_owner gives it, links as it takes them).
std::string removal_advice(const std::string& path, Links links = Links::kFollowed);

// The lines after the message of a stop on the leftover at path, each a
// console line:
//   NOTE:  "PATH" belongs to OWNER: a dorek7 or dorekp run that is still
//   working may be using it, or one that was killed outright left it
//   behind.
//   NOTE:  Make sure that no dorek7 or dorekp process of OWNER is working
//   on these files (ps -u WHO -f), then remove "PATH" and run again.
// (each one line). Where this process may not remove it (another user's
// file in a sticky folder, or a folder it may not write), the second
// line ends "..., then have OWNER or the system's administrator remove
// "PATH" and run again." None when nothing is at path.
std::vector<std::string> leftover_notes(const std::string& path);

// Writes those lines to the console.
void write_leftover_notes(Console& console, const std::string& path);

}  // namespace dorek

#endif  // DOREK_BASE_LEFTOVER_NOTES_H_
