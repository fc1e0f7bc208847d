#include "base/leftover_notes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "base/output_file.h"

namespace dorek {

namespace {

namespace fs = std::filesystem;

// The user's name, or empty when the system knows none.
std::string user_name(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  return entry.pw_name;
}

// Whether this process may remove the file at path (not its links'
// targets): it may write the folder, and in a sticky folder the file or
// the folder is its own, or it is privileged.
bool may_remove(const std::string& path, const struct stat& file) {
  const fs::path p(path);
  const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  struct stat folder {};
  if (::access(dir.c_str(), W_OK | X_OK) != 0 || ::stat(dir.c_str(), &folder) != 0) return false;
  if ((folder.st_mode & S_ISVTX) == 0) return true;
  const uid_t me = ::geteuid();
  return me == 0 || file.st_uid == me || folder.st_uid == me;
}

}  // namespace

std::string file_owner(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  const std::string name = user_name(st.st_uid);
  return name.empty() ? "uid " + std::to_string(st.st_uid) : "user " + name;
}

std::vector<std::string> leftover_notes(const std::string& path) {
  struct stat named {};
  struct stat st {};
  if (::lstat(path.c_str(), &named) != 0 || ::stat(path.c_str(), &st) != 0) return {};
  const std::string owner = file_owner(path);
  const std::string name = user_name(st.st_uid);
  const std::string who = name.empty() ? std::to_string(st.st_uid) : name;  // as ps takes it
  const std::string removal =
      may_remove(path, named)
          ? "remove \"" + path + "\""
          : "have " + owner + " or the system's administrator remove \"" + path + "\"";
  return {"NOTE:  \"" + path + "\" belongs to " + owner +
              ": a dorek7 or dorekp run that is still working may be using it, or one that was "
              "killed outright left it behind.",
          "NOTE:  Make sure that no dorek7 or dorekp process of " + owner +
              " is working on these files (ps -u " + who + " -f), then " + removal +
              " and run again."};
}

void write_leftover_notes(Console& console, const std::string& path) {
  for (const std::string& line : leftover_notes(path)) console.write_line(line);
}

void lock_file_failure(Console& console, const std::string& lock, int error_number) {
  console.write_line(output_failure_message(lock, error_number));
  struct stat st {};
  if ((error_number == EACCES || error_number == EPERM) && ::stat(lock.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode))
    write_leftover_notes(console, lock);
  throw OutputFailure(error_number);
}

}  // namespace dorek
