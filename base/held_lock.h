// Whether another process holds an flock lock on a file, found without
// taking the lock, even for a moment: a lock taken only to test it could
// make a program that starts at that moment find it busy and stop.
#ifndef DOREK_BASE_HELD_LOCK_H_
#define DOREK_BASE_HELD_LOCK_H_

#include <optional>
#include <string>
#include <string_view>

namespace dorek {

// Whether a process holds an flock lock on the file name, as the system's
// table of locks (/proc/locks) shows it; false when no file is there.
// Nothing when the table cannot be read.
std::optional<bool> flock_is_held(const std::string& name);

// The same for a table of locks given as its text: lines such as
// "1: FLOCK  ADVISORY  WRITE 27054 fe:00:10953147 0 EOF" (the file as
// major:minor of its device, in hexadecimal, and its inode); a line of a
// process that waits for the lock ("1: -> FLOCK ...") is no holder.
bool flock_is_held_in(std::string_view table, unsigned major, unsigned minor,
                      unsigned long long inode);

}  // namespace dorek

#endif  // DOREK_BASE_HELD_LOCK_H_
