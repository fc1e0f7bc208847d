// Whether a lock file is held, seen without taking its lock.
//
// A run refused at a companion's lock names its report instead when the
// other run holds the report's lock too. To see that it must not take the
// report's lock, not even for a moment: a run that tried to take it just
// then would be refused as well, and of two runs whose companions lead
// each to the other's report neither would go ahead. So the holder of a
// lock marks the lock file with a lock of another kind, an open file
// description lock (fcntl F_OFD_SETLK: a write lock on the whole file),
// which the system keeps apart from the flock lock and releases with the
// process however it ends, and the look (F_OFD_GETLK) takes nothing.
#ifndef DOREK_BASE_LOCK_MARK_H_
#define DOREK_BASE_LOCK_MARK_H_

#include <string>

#include "base/file_calls.h"

namespace dorek {

// The mark on a lock file that this process holds the lock of, kept for
// the object's life. Where no mark can be set (a file system without such
// locks, or one that makes flock locks of the same kind, as NFS does,
// where the look sees the flock lock itself) the object holds none, and
// only the wording of a refusal depends on it.
//
// The holder also writes a sign into the lock file (which the holder
// empties as it takes the lock, OutputLock) of whether it set its mark: a
// lock file that holds the sign of a mark and bears none was left by a
// holder that is gone; one that holds the sign of a holder that could set
// none may still be held; and an empty one without a mark is no holder's
// (a holder writes its sign as soon as it takes the lock), as a lock file
// that a run of an earlier build left behind is.
class LockMark {
 public:
  LockMark() = default;
  // Sets the mark through held_fd, the descriptor of the lock file
  // lock_name that this process holds the lock of (OutputLock::fd), never
  // through the name, which another may have put another file under;
  // calls (set_lock) sets it.
  LockMark(int held_fd, const std::string& lock_name, FileCalls& calls = system_file_calls());
  ~LockMark();
  LockMark(LockMark&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  LockMark& operator=(LockMark&& other) noexcept;
  LockMark(const LockMark&) = delete;
  LockMark& operator=(const LockMark&) = delete;
  bool set() const { return fd_ >= 0; }

 private:
  void remove() noexcept;

  int fd_ = -1;
};

// What a look at the mark on a lock file found.
struct MarkLook {
  enum class Found {
    kNoMark,    // no regular file at the name, or one without a mark and
                // without the sign of a holder that could set none (one
                // whose holder marked it and is gone, an empty one that a
                // run of an earlier build left): no holder is there
    kMarked,    // another holder's mark (or a lock that the look sees as one)
    kUnmarked,  // a lock file without a mark whose holder wrote that it
                // could set none (a file system that takes no such locks):
                // that holder may still be there, so whether one is cannot
                // be told
    kUnseen,    // the look cannot be made (error_number): the file cannot be
                // opened, or its file system shows no such locks (some
                // network and FUSE file systems), so a holder may be there
  };
  Found found = Found::kNoMark;
  int error_number = 0;
};

// Looks for another holder's mark on the file at lock_name, the lock look
// through calls (look_at_lock). Creates nothing and takes no lock.
MarkLook look_at_mark(const std::string& lock_name, FileCalls& calls = system_file_calls());

// Whether another holder's mark is seen on the file at lock_name; false
// too where the look cannot be made or finds a lock file without a mark.
bool marked_held(const std::string& lock_name);

}  // namespace dorek

#endif  // DOREK_BASE_LOCK_MARK_H_
