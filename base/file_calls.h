// The system calls through which an output's data reach the disk, behind
// one interface so that a test can fail them as a full disk, a failing
// device or a file system that lacks a call would.
#ifndef DOREK_BASE_FILE_CALLS_H_
#define DOREK_BASE_FILE_CALLS_H_

#include <fcntl.h>
#include <sys/types.h>

#include <string>

namespace dorek {

// The programs use system_file_calls(); a test passes a stand-in that fails
// them, by name (an output's final name, as given) to fail one output
// only. Each returns what the system call returns, with errno set on
// failure.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t write(const std::string& name, int fd, const char* data, size_t size);
  virtual int fsync(const std::string& name, int fd);
  virtual int close(const std::string& name, int fd);
  // Renames from over to, as rename(2).
  virtual int rename(const std::string& name, const std::string& from, const std::string& to);
  // Renames from to to, which must not be there (EEXIST when something
  // is): in one step (renameat2 with RENAME_NOREPLACE) where the file
  // system can, else a look that nothing is there, then the rename.
  virtual int rename_new(const std::string& name, const std::string& from, const std::string& to);
  // Swaps the files at from and to, both there, in one step (renameat2
  // with RENAME_EXCHANGE); a file system that cannot swap fails with
  // EINVAL.
  virtual int exchange(const std::string& name, const std::string& from, const std::string& to);
  // Makes to a second name of the file at from, as link(2); a file system
  // without hard links (FAT, exFAT) fails with EPERM, and so does a file
  // of another user that the process may not read.
  virtual int link(const std::string& name, const std::string& from, const std::string& to);
  // Looks for a lock of another open file description on the file fd
  // (name: the file's name) that would conflict with range, as fcntl's
  // F_OFD_GETLK does: range then tells what was found (l_type F_UNLCK:
  // none). A file system without such locks fails (EINVAL, ENOLCK).
  virtual int look_at_lock(const std::string& name, int fd, struct flock& range);
  // Sets the lock range on the file fd for its open file description
  // (name: the file's name), without waiting, as fcntl's F_OFD_SETLK does;
  // a file system without such locks fails (EINVAL, ENOLCK).
  virtual int set_lock(const std::string& name, int fd, struct flock& range);
  // Makes to, which must not be there, a copy of the regular file at from:
  // its bytes and permissions, synced to the disk. Several system calls;
  // on failure nothing is left at to.
  virtual int copy(const std::string& name, const std::string& from, const std::string& to);
};

// The calls themselves (a stateless object shared by every output).
FileCalls& system_file_calls();

// Hands all of data to the file fd through calls.write, going on after an
// interrupted write (EINTR) and with the rest after a short one, so that a
// disk that is full says so; 0, or the error number of the write that
// failed (EIO for one that took nothing and reported no error, which would
// repeat forever).
int write_all(FileCalls& calls, const std::string& name, int fd, const char* data, size_t size);

}  // namespace dorek

#endif  // DOREK_BASE_FILE_CALLS_H_
