/*
 * Lets tests run code as user and group 65534 or as root without CAP_FOWNER, and sets up temporary
 * folders and program copies that user can reach. Whole commands are prefixed with setpriv. A part
 * given as a function runs in a forked child that first changes who it is, and its exit code
 * carries the result back: 0 for true, 1 for false, 2 when the change failed. SharedTempDir and
 * ProgramCopy set their modes and then, only when this process is root, check access by asking as
 * the other user.
 */
#include "testing/other_user.h"

#include <grp.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "testing/program_run.h"

namespace dorek::testing {

namespace fs = std::filesystem;

// Only root can change to another user's ids, so an effective uid of 0 is the whole test.
bool can_become_other_user() { return ::geteuid() == 0; }

std::vector<std::string> as_other_user(const std::vector<std::string>& command) {
  const std::string id = std::to_string(kOtherUser);
  // setpriv sets the real and effective uid and gid to kOtherUser and drops every supplementary
  // group, then runs the command appended after these options.
  std::vector<std::string> full = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id,
                                   "--clear-groups"};
  full.insert(full.end(), command.begin(), command.end());
  return full;
}

namespace {

// Runs part in a child process after become() (false: it could not) and
// returns what part returned.
std::optional<bool> run_in_child(const std::function<bool()>& become,
                                 const std::function<bool()>& part) {
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    // Exit code 2 tells the parent that the change failed, so it is not mistaken for part
    // returning false (1).
    if (!become()) ::_exit(2);
    ::_exit(part() ? 0 : 1);
  }
  int status = 0;
  // A wait interrupted by a signal is retried; any other failure gives nothing.
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return std::nullopt;
  // A child ended by a signal, or one that exited with 2 or more, gives nothing.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<bool> run_as_other_user(const std::function<bool()>& part) {
  return run_in_child(
      [] {
        // Groups and gid are changed before the uid, because once the uid is no longer root the
        // process may not change them.
        return ::setgroups(0, nullptr) == 0 && ::setgid(kOtherUser) == 0 &&
               ::setuid(kOtherUser) == 0;
      },
      part);
}

std::optional<bool> run_as_root_without_fowner(const std::function<bool()>& part) {
  return run_in_child(
      [] {
        // Version 3 takes two 32-bit words per capability set; pid 0 names the calling thread.
        __user_cap_header_struct header{};
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
        if (::geteuid() != 0 || ::syscall(SYS_capget, &header, data) != 0) return false;
        // The capability's bit within its 32-bit word; the word index is CAP_FOWNER / 32.
        const __u32 fowner = 1u << (CAP_FOWNER % 32);
        __user_cap_data_struct& word = data[CAP_FOWNER / 32];
        // Clearing it from all three sets keeps the child, and anything it runs, from getting it
        // back.
        word.effective &= ~fowner;
        word.permitted &= ~fowner;
        word.inheritable &= ~fowner;
        return ::syscall(SYS_capset, &header, data) == 0;
      },
      part);
}

std::optional<bool> run_as(Runner who, const std::function<bool()>& part) {
  switch (who) {
    case Runner::kTestProcess:
      // Runs in this process, so the result is never empty.
      return part();
    case Runner::kOtherUser:
      return run_as_other_user(part);
    case Runner::kRootWithoutFowner:
      return run_as_root_without_fowner(part);
  }
  // Reached only for a value outside the three enumerators.
  return std::nullopt;
}

::testing::AssertionResult other_user_can_read(const fs::path& path) {
  // An empty result (the child failed) counts as unreadable, just as false does.
  if (run_as_other_user([&] { return ::access(path.c_str(), R_OK) == 0; }) == true)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "user " << kOtherUser << " cannot read " << path
         << ": the file or a folder above it is closed to that user. A test that runs a "
            "program as that user needs its files where every user can reach them "
            "(SharedTempDir, under TMPDIR when it is set).";
}

SharedTempDir::SharedTempDir(mode_t mode)
    : dir_((fs::temp_directory_path() / "dorek-shared-XXXXXX").string()) {
  // chmod is not reduced by the umask, so a mode such as 01777 keeps its sticky and world bits.
  if (::chmod(dir_.path().c_str(), mode) != 0)
    throw std::runtime_error("cannot set the mode of " + dir_.path().string());
  // Without root reachable_ stays false.
  if (!can_become_other_user()) return;
  const std::string dir = dir_.path().string();
  // Entering needs X and creating files needs W, so both are asked for.
  reachable_ = run_as_other_user([&] { return ::access(dir.c_str(), W_OK | X_OK) == 0; }) == true;
}

// dir_ is declared before path_, so the folder exists before path_ is taken from it; 0755 lets
// others enter but not write.
ProgramCopy::ProgramCopy(std::string_view name) : dir_(0755), path_(dir_.file(name)) {
  // This overload of copy_file throws when the copy fails.
  fs::copy_file(program_path(name), path_);
  fs::permissions(path_, fs::perms(0755));
  if (!can_become_other_user()) return;
  reachable_ = run_as_other_user([&] { return ::access(path_.c_str(), X_OK) == 0; }) == true;
}

}  // namespace dorek::testing
