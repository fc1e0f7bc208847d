// A lock that one process at a time holds on a lock file, so that two runs
// never write the same outputs at once: an exclusive advisory lock (flock)
// taken without waiting and held for the object's life. The system
// releases it when the process ends, however it ends. The lock file is
// removed when the lock is released; a process killed outright leaves it
// behind, unlocked (holding only the sign that its mark had been set,
// base/lock_mark.h), for the next run to take over, which empties it.
//
// A run locks, for each of its outputs, the lock file named after the file
// that it really writes: the output's name with its links followed
// (link_target in base/same_file.h) and ".lock" added, so that two runs
// whose outputs lead through links to the same file take the same lock,
// whichever of their outputs it is (OutputLocks).
#ifndef DOREK_BASE_OUTPUT_LOCK_H_
#define DOREK_BASE_OUTPUT_LOCK_H_

#include <memory>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/lock_mark.h"

namespace dorek {

class OutputLock {
 public:
  enum class Outcome {
    kHeld,    // the lock is this object's now
    kBusy,    // another holds it
    kFailed,  // the lock file cannot be made or locked (error_number)
  };

  OutputLock() = default;
  ~OutputLock() { release(); }
  OutputLock(const OutputLock&) = delete;
  OutputLock& operator=(const OutputLock&) = delete;

  // Takes the lock on lock_name, creating the file when missing, without
  // waiting. A lock file that its holder removed while this call waited
  // for it is passed by and the lock taken on the file that now bears the
  // name, so two holders never hold two files of one name. The lock file
  // is emptied and written through the descriptor held, so a lock name
  // must lead to a file of its own: a symbolic link there fails (ELOOP),
  // whatever it leads to, and so does a file that has other names too, a
  // hard link (EMLINK); neither is locked and the file they lead to is left
  // as it is. The release removes the name only.
  Outcome acquire(const std::string& lock_name, int& error_number);
  // Removes the lock file and releases the lock; nothing when none is held.
  void release() noexcept;
  bool held() const { return fd_ >= 0; }
  // The descriptor of the lock file held (-1 when none is), which its
  // mark is set through (base/lock_mark.h).
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// The lock file of an output: "TARGET.lock", TARGET the file that writing
// the output replaces (link_target).
std::string output_lock_name(const std::string& output);

// The locks of one run's outputs, held together for the object's life.
class OutputLocks {
 public:
  // Which output's lock could not be taken, and why; or that every lock
  // is held (refused() false, outcome kHeld).
  struct Refusal {
    OutputLock::Outcome outcome = OutputLock::Outcome::kHeld;  // refused: kBusy or kFailed
    std::string output;                                        // the output as named in the list
    std::string lock;                                          // its lock file
    int error_number = 0;  // kFailed: why the lock file cannot be made or locked
    bool refused() const { return outcome != OutputLock::Outcome::kHeld; }
  };

  // Takes, without waiting, the lock of every file that outputs (the
  // run's report first) lead to, each once, in the order of the lock
  // files' paths with the folders' links resolved: one order for every
  // run, so that of two runs that share files one goes ahead. Not
  // refused when every lock is held. Else none is held and the refusal
  // names the first output whose lock another run holds (kBusy) or whose
  // lock file cannot be made or locked (kFailed); the report, when another
  // run holds the report's lock too. A refused run takes no lock beyond
  // the one it was refused on, so that of runs started together one goes
  // ahead: it sees whether the report's lock is held by the mark on it
  // (base/lock_mark.h), which every lock held here bears.
  Refusal acquire(const std::vector<std::string>& outputs);
  // Removes the lock files and releases the locks; nothing when none is held.
  void release() noexcept {
    // The names go first: a mark shares its lock's open file description,
    // which keeps the lock until the mark goes too.
    locks_.clear();
    marks_.clear();
  }
  bool held() const { return !locks_.empty(); }

 private:
  std::vector<std::unique_ptr<OutputLock>> locks_;
  std::vector<LockMark> marks_;
};

// What the lock name lock_name is when no lock can be taken on it: what
// special_file_kind (base/platform.h) says, or "a dangling symbolic link"
// for a link that leads to nothing. Empty for a regular file, a link to
// one, or nothing at all. The programs refuse such a name as they refuse
// a special file at an output.
std::string lock_file_kind(const std::string& lock_name);

// Stops as an OutputFile does on the lock file of an output that cannot
// be made or locked ("FATAL: Cannot write output file "LOCK": REASON."),
// followed by the notes on a leftover (base/leftover_notes.h) when a file
// is there that the run may not open (EACCES, EPERM): a lock file that
// another user's run left, or one whose mode lets nobody open it. A lock
// name that OutputLock refused as a link (ELOOP, EMLINK) is named so, with
// what to do:
//   FATAL: Cannot write output file "LOCK": It is a symbolic link to
//   "TARGET", not a lock file of its own.
//   (or: It is one of N names (hard links) of one file, not ...)
//   NOTE:  The run writes nothing, and the file behind it stays as it is
//   (a run empties its lock file and writes into it): remove "LOCK" (only
//   the link goes) and run again.
// (each one line; "have OWNER or the system's administrator remove" where
// this process may not remove it, base/leftover_notes.h). Throws
// OutputFailure.
[[noreturn]] void lock_file_failure(Console& console, const std::string& lock, int error_number);

// Whether name is the lock file (output_lock_name) of one of the outputs
// that a run writes.
bool is_output_lock(const std::string& name, const std::vector<std::string>& written);

// What stands at name that a run refuses before any work: lock_file_kind
// for the lock of one of its outputs, special_file_kind for any other name.
std::string output_name_kind(const std::string& name, const std::vector<std::string>& written);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_LOCK_H_
