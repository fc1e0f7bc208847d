/*
 * Each override hands its call to FileCalls unless the output's name ends in the target and the
 * configured step is this call's. On the failing path it counts a failure and sets errno. Every
 * rename, rename to a new name, swap, link and copy first runs the before-step hook, then applies
 * what the file system lacks, and only then the targeted failure. ScopedFileSizeLimit changes the
 * process's file-size limit and SIGXFSZ handling, and restores both.
 */
#include "testing/failing_file_calls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include "base/same_file.h"

namespace dorek::testing {

// A suffix match: target "run.fit" matches "/x/run.fit", and a name shorter than the target never
// matches.
bool FailingFileCalls::targeted(const std::string& name) const {
  return name.size() >= target_.size() &&
         name.compare(name.size() - target_.size(), target_.size(), target_) == 0;
}

bool FailingFileCalls::puts_in_place(const std::string& name, const std::string& to) const {
  // A rename aimed at the final name, or at what link_target gives for it, fails; a rename to any
  // other destination goes through.
  return targeted(name) && step_ == Step::kRename && (to == name || to == link_target(name));
}

int FailingFileCalls::fail() {
  ++failures_;
  errno = error_;
  return -1;
}

ssize_t FailingFileCalls::write(const std::string& name, int fd, const char* data, size_t size) {
  if (!targeted(name) || step_ != Step::kWrite) return FileCalls::write(name, fd, data, size);
  // written_ adds up across calls. With after_ = 100, a 60-byte write passes, the next 60-byte
  // write is cut to 40 bytes, and the one after that fails.
  if (written_ >= after_) return fail();
  const size_t n = std::min(size, after_ - written_);
  const ssize_t done = FileCalls::write(name, fd, data, n);
  // Only bytes the system reports as written count; an error or a zero result leaves the byte
  // budget unchanged.
  if (done > 0) written_ += static_cast<size_t>(done);
  return done;
}

int FailingFileCalls::fsync(const std::string& name, int fd) {
  if (!targeted(name) || step_ != Step::kSync) return FileCalls::fsync(name, fd);
  return fail();
}

int FailingFileCalls::close(const std::string& name, int fd) {
  if (!targeted(name) || step_ != Step::kClose) return FileCalls::close(name, fd);
  // The descriptor goes all the same, as with the system's close.
  FileCalls::close(name, fd);
  return fail();
}

int FailingFileCalls::rename(const std::string& name, const std::string& from,
                             const std::string& to) {
  // The hook runs before any failure check, so a test that stops the process there sees the files
  // as they were before this step, whether or not the step would fail.
  if (before_step_) before_step_(name, to);
  if (!puts_in_place(name, to)) return FileCalls::rename(name, from, to);
  return fail();
}

int FailingFileCalls::rename_new(const std::string& name, const std::string& from,
                                 const std::string& to) {
  if (before_step_) before_step_(name, to);
  return FileCalls::rename_new(name, from, to);
}

int FailingFileCalls::exchange(const std::string& name, const std::string& from,
                               const std::string& to) {
  if (before_step_) before_step_(name, to);
  // A missing capability sets errno directly, without fail(), so it is not counted in failures().
  if (lacks_.swap) {
    errno = EINVAL;
    return -1;
  }
  if (!puts_in_place(name, to)) return FileCalls::exchange(name, from, to);
  return fail();
}

int FailingFileCalls::link(const std::string& name, const std::string& from,
                           const std::string& to) {
  if (before_step_) before_step_(name, to);
  if (lacks_.link) {
    errno = EPERM;
    return -1;
  }
  return FileCalls::link(name, from, to);
}

int FailingFileCalls::copy(const std::string& name, const std::string& from,
                           const std::string& to) {
  if (before_step_) before_step_(name, to);
  if (lacks_.copy_error != 0) {
    errno = lacks_.copy_error;
    return -1;
  }
  return FileCalls::copy(name, from, to);
}

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  // SIGXFSZ is ignored first so that a write past the limit returns EFBIG instead of ending the
  // process. The previous disposition is kept for the destructor.
  sigaction(SIGXFSZ, &ignore, &signal_before_);
  getrlimit(RLIMIT_FSIZE, &before_);
  rlimit limit = before_;
  // Only the soft limit changes and the hard limit stays; a soft limit above the hard one makes
  // setrlimit fail.
  limit.rlim_cur = bytes;
  EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0) << "cannot set a file-size limit";
}

ScopedFileSizeLimit::~ScopedFileSizeLimit() {
  // Undoes the constructor in reverse order: the limit first, then the saved SIGXFSZ disposition.
  setrlimit(RLIMIT_FSIZE, &before_);
  sigaction(SIGXFSZ, &signal_before_, nullptr);
}

}  // namespace dorek::testing
