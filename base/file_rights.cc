#include "base/file_rights.h"

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "base/same_file.h"

namespace dorek {

namespace {

constexpr std::string_view kNotOwnReason =
    "Operation not permitted: it belongs to another user, in a folder where only a file's owner "
    "may replace it";

// Whether the process may replace or remove the files of others in a
// sticky folder: CAP_FOWNER in its effective set. Root without it may not,
// as the system then refuses it too.
bool may_act_on_files_of_others() {
  __user_cap_header_struct header{};
  header.version = _LINUX_CAPABILITY_VERSION_3;
  header.pid = 0;
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return ::geteuid() == 0;
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// Whether the folder (a look at it) lets this process replace or remove a
// file of the owner given, as far as its sticky bit goes.
bool sticky_folder_allows(uid_t owner, const struct stat& folder) {
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t me = ::geteuid();
  return owner == me || folder.st_uid == me || may_act_on_files_of_others();
}

}  // namespace

int replace_refusal(const std::string& target, std::string& reason) {
  struct stat file {};
  if (::lstat(target.c_str(), &file) != 0) return 0;
  if (::access(target.c_str(), W_OK) != 0) return errno;
  struct stat folder {};
  if (::stat(folder_of(target).c_str(), &folder) != 0) return 0;
  if (sticky_folder_allows(file.st_uid, folder)) return 0;
  reason = kNotOwnReason;
  return EPERM;
}

bool may_remove(const std::string& path) {
  struct stat file {};
  struct stat folder {};
  const std::string dir = folder_of(path);
  return ::lstat(path.c_str(), &file) == 0 && ::access(dir.c_str(), W_OK | X_OK) == 0 &&
         ::stat(dir.c_str(), &folder) == 0 && sticky_folder_allows(file.st_uid, folder);
}

}  // namespace dorek
