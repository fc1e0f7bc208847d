// A lock that one process at a time holds on a lock file, so that two runs
// never write the same outputs at once: an exclusive advisory lock (flock)
// taken without waiting and held for the object's life. The system
// releases it when the process ends, however it ends. The lock file is
// removed when the lock is released; a process killed outright leaves it
// behind, empty and unlocked, for the next run to take over.
//
// A run locks the file named after the file that it really writes: its
// report's name with the report's links followed (link_target in
// base/output_file.h), so that two runs whose outputs lead through links
// to the same files take the same lock.
#ifndef DOREK_BASE_OUTPUT_LOCK_H_
#define DOREK_BASE_OUTPUT_LOCK_H_

#include <string>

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
  // name, so two holders never hold two files of one name. Nothing is
  // ever created at the target of a symbolic link at lock_name (a link
  // that leads nowhere fails, ENOENT): the release removes the name only.
  Outcome acquire(const std::string& lock_name, int& error_number);
  // Removes the lock file and releases the lock; nothing when none is held.
  void release() noexcept;
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
  std::string name_;
};

// What the lock name lock_name is when no lock can be taken on it: what
// special_file_kind (base/platform.h) says, or "a dangling symbolic link"
// for a link that leads to nothing. Empty for a regular file, a link to
// one, or nothing at all. The programs refuse such a name as they refuse
// a special file at an output.
std::string lock_file_kind(const std::string& lock_name);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_LOCK_H_
