#include "base/output_checks.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/output_failure.h"
#include "base/output_temporary.h"
#include "base/platform.h"
#include "base/same_file.h"

namespace dorek {

namespace {

namespace fs = std::filesystem;

// Whether the process may replace files of other users in a sticky
// folder (CAP_FOWNER, which root has unless it was dropped).
bool may_replace_files_of_others() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

constexpr std::string_view kNotOwnReason =
    "Operation not permitted: it belongs to another user, in a folder where only a file's owner "
    "may replace it";

}  // namespace

// The rename itself needs no write permission on the file: one that the
// process may not write is left as it would be if it were opened for
// writing. In a sticky folder only the file's owner, the folder's or a
// privileged process may replace it.
int replace_refusal(const std::string& target, std::string& reason) {
  struct stat file {};
  if (::lstat(target.c_str(), &file) != 0) return 0;
  if (::access(target.c_str(), W_OK) != 0) return errno;
  const fs::path path(target);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  struct stat folder {};
  if (::stat(dir.c_str(), &folder) != 0 || (folder.st_mode & S_ISVTX) == 0) return 0;
  const uid_t me = ::geteuid();
  if (file.st_uid == me || folder.st_uid == me || may_replace_files_of_others()) return 0;
  reason = kNotOwnReason;
  return EPERM;
}

void check_not_own_file(const std::string& name, std::span<const OwnFile> own, Console& console) {
  for (const OwnFile& file : own) {
    if (!same_file(name, file.name)) continue;
    const std::string reason =
        "It is the same file as the run's " + std::string(file.role) + " \"" + file.name + "\"";
    console.write_line(output_failure_message(name, reason));
    console.write_line(
        "NOTE:  The run writes nothing; give a summary file that is not one of its own files.");
    throw OutputFailure(EINVAL, reason);
  }
}

void check_can_append(const std::string& name, Console& console) {
  if (const std::string kind = special_file_kind(name); !kind.empty())
    not_regular_failure(console, name, kind);
  const std::string path = link_target(name);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  if (errno != ENOENT) output_failure(console, name, errno);
  const fs::path file(path);
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0) output_failure(console, name, errno);
}

void check_can_replace(const std::vector<std::string>& names, Console& console) {
  for (const std::string& name : names) {
    std::string reason;
    if (const int error = replace_refusal(link_target(name), reason); error != 0) {
      output_failure(console, name, error, reason);
    }
  }
}

void check_fixed_temporary(const std::string& name, std::string_view fixed_suffix,
                           Console& console) {
  const std::string temporary = link_target(name) + std::string(fixed_suffix);
  const output_detail::TemporaryLook look = output_detail::look_at_temporary(temporary, false);
  if (look.found == output_detail::Leftover::kHeld) output_failure(console, name, EBUSY);
  if (look.found == output_detail::Leftover::kUnseen)
    output_detail::unseen_temporary_failure(console, name, temporary, look);
}

}  // namespace dorek
