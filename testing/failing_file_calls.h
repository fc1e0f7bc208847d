// A stand-in for the system calls of the outputs that fails those of one
// output, as a full disk or a failing device would: its writes past a
// number of bytes (a short write up to there, then the error), its sync,
// its close, or the rename that puts it in place (a plain rename and a
// swap alike, as a file that may not be replaced fails them; a rename or
// swap among the output's own files beside it goes through). Every other
// output is written as usual. A file system that lacks the swap of two
// files, hard links or both, as FAT and exFAT do. A file system without
// open file description locks. And a file-size limit of the test process,
// for writers that use the system's calls directly.
#ifndef DOREK_TESTING_FAILING_FILE_CALLS_H_
#define DOREK_TESTING_FAILING_FILE_CALLS_H_

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <utility>

#include "base/output_file.h"

namespace dorek::testing {

class FailingFileCalls : public FileCalls {
 public:
  enum class Step { kWrite, kSync, kClose, kRename };

  // Fails the outputs whose final name ends in target ("run.fit", ".prn").
  FailingFileCalls(std::string target, Step step, size_t after = 0, int error = ENOSPC)
      : target_(std::move(target)), step_(step), after_(after), error_(error) {}

  ssize_t write(const std::string& name, int fd, const char* data, size_t size) override;
  int fsync(const std::string& name, int fd) override;
  int close(const std::string& name, int fd) override;
  int rename(const std::string& name, const std::string& from, const std::string& to) override;
  int rename_new(const std::string& name, const std::string& from, const std::string& to) override;
  int exchange(const std::string& name, const std::string& from, const std::string& to) override;
  int link(const std::string& name, const std::string& from, const std::string& to) override;
  int copy(const std::string& name, const std::string& from, const std::string& to) override;

  // What the file system lacks, for every output: the swap (EINVAL), hard
  // links (EPERM), and copy_error, when not 0, fails every copy (a file
  // that cannot be read, EACCES).
  struct Lacks {
    bool swap = false;
    bool link = false;
    int copy_error = 0;
  };
  void set_lacks(Lacks lacks) { lacks_ = lacks; }

  // How many calls failed.
  int failures() const { return failures_; }

  // Called as each step on the file system begins (a rename, a rename to a
  // new name, a swap, a second name, a copy) with the output's name and
  // where the step puts a file: a test that ends the process there sees
  // what a kill at that step leaves.
  using StepHook = std::function<void(const std::string& name, const std::string& to)>;
  void before_each_step(StepHook hook) { before_step_ = std::move(hook); }

 private:
  bool targeted(const std::string& name) const;
  // A rename or swap to the place of the output name: its name or the end
  // of its links.
  bool puts_in_place(const std::string& name, const std::string& to) const;
  // Counts a failure and sets errno: -1.
  int fail();

  std::string target_;
  Step step_;
  size_t after_;  // bytes of the target that are written before a write fails
  int error_;
  size_t written_ = 0;
  int failures_ = 0;
  Lacks lacks_;
  StepHook before_step_;
};

// Calls on a file system that takes no open file description locks (some
// network and FUSE file systems): a lock's holder can set no mark on it
// (set_lock fails, EINVAL), and with looks_fail every look at a lock fails
// too, as where the file system does not show such locks.
class NoLockCalls : public FileCalls {
 public:
  explicit NoLockCalls(bool looks_fail) : looks_fail_(looks_fail) {}
  int set_lock(const std::string&, int, struct flock&) override {
    errno = EINVAL;
    return -1;
  }
  int look_at_lock(const std::string& name, int fd, struct flock& range) override {
    if (!looks_fail_) return FileCalls::look_at_lock(name, fd, range);
    errno = EINVAL;
    return -1;
  }

 private:
  bool looks_fail_;
};

// While the object lives, no write of this process takes a regular file
// past bytes: such a write fails with EFBIG (SIGXFSZ is ignored
// meanwhile), as on a disk with that much room. Pipes and terminals are
// not concerned, so the test's own output goes on.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  rlimit before_{};
  struct sigaction signal_before_ {};
};

}  // namespace dorek::testing

#endif  // DOREK_TESTING_FAILING_FILE_CALLS_H_
