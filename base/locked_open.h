// Opening a file that runs share under an exclusive advisory lock (flock):
// the lock file of a run's outputs, a summary file. The one loop "open,
// lock, check that the file still bears the name" that both need: a holder
// may remove the file as it lets go (a lock file is removed on release, a
// summary file that its creator could not write goes again), and a lock
// taken on a file that no longer bears the name would let two runs hold
// two files of one name. And the two steps that the looks at such files
// (base/output_temporary.h, base/lock_mark.h) share with it.
#ifndef DOREK_BASE_LOCKED_OPEN_H_
#define DOREK_BASE_LOCKED_OPEN_H_

#include <sys/types.h>

#include <string>

#include "base/same_file.h"

namespace dorek {

struct LockedOpen {
  enum class Outcome {
    kLocked,      // fd is open and holds the lock on the file at the name
    kBusy,        // another holds the lock (only without waiting)
    kNotRegular,  // something other than a regular file is there
    kLinked,      // Links::kNotFollowed: a symbolic link is at the name (error_number
                  // ELOOP), or the file there has other names too (EMLINK)
    kFailed,      // the file cannot be made, opened or locked (error_number)
  };
  Outcome outcome = Outcome::kFailed;
  int fd = -1;           // kLocked: the caller's to close
  bool created = false;  // kLocked: this call made the file
  off_t size = 0;        // kLocked: the file's size under the lock
  int error_number = 0;  // kFailed, kLinked
};

// Opens the file at path with access (O_WRONLY, O_WRONLY | O_APPEND),
// creating it when missing (mode 0666 before the umask), and takes its
// exclusive lock, waiting while another holds it when wait, else not. A
// new file is made at the name itself, never at the end of a symbolic link
// there; an existing one is opened through links, and a link that leads
// to nothing fails (ENOENT). The open never blocks on a pipe. A file that
// was removed between the creation's try and the open, or while this call
// waited for its lock, is passed by for the one that now bears the name.
// With Links::kNotFollowed only a file that is the name's alone is opened
// (a lock file, which its holder empties and writes): a symbolic link at
// the name is not followed, and neither it nor a file that has other names
// too (hard links) is locked; the last look at the file is made on the
// descriptor, under the lock.
LockedOpen open_locked(const std::string& path, int access, bool wait,
                       Links links = Links::kFollowed);

// Takes the exclusive advisory lock (flock) of the open file fd, waiting
// while another holds it when wait, else not (-1 with errno EWOULDBLOCK);
// a signal that comes meanwhile does not end it. 0, or -1 with errno set.
int lock_exclusive(int fd, bool wait);

// Opens the file at path to look at it without changing it: for reading,
// else, where it may not be read (EACCES), for writing (a lock needs one
// or the other). flags are added to the access (O_NONBLOCK, O_NOFOLLOW,
// ...). The descriptor, or -1 with errno set.
int open_to_look(const std::string& path, int flags);

}  // namespace dorek

#endif  // DOREK_BASE_LOCKED_OPEN_H_
