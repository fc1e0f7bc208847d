/*
 * Builds the two notes shown after a run stops on a leftover file. user_name turns a uid into a
 * name. file_owner stats the path and words its owner as "user NAME" or "uid N". removal_advice
 * chooses, through may_remove, between removing the file oneself and asking its owner or the
 * administrator. leftover_notes joins all of these into two lines, and write_leftover_notes writes
 * them to the console.
 */
#include "base/leftover_notes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_rights.h"

namespace dorek {

namespace {

// The user's name, or empty when the system knows none.
std::string user_name(uid_t uid) {
  std::vector<char> buffer(16384);
  struct passwd entry {};
  struct passwd* found = nullptr;
  // A failed call and a uid without an entry, where found stays null, both give an empty name, so
  // callers fall back to the number.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
    return {};
  return entry.pw_name;
}

}  // namespace

std::string file_owner(const std::string& path, Links links) {
  struct stat st {};
  const int looked =
      links == Links::kFollowed ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
  if (looked != 0) return {};
  const std::string name = user_name(st.st_uid);
  // For example, uid 54321 with no entry gives "uid 54321", and uid 0 gives "user root".
  return name.empty() ? "uid " + std::to_string(st.st_uid) : "user " + name;
}

std::string removal_advice(const std::string& path, Links links) {
  return may_remove(path) ? "remove \"" + path + "\""
                          : "have " + file_owner(path, links) +
                                " or the system's administrator remove \"" + path + "\"";
}

std::vector<std::string> leftover_notes(const std::string& path) {
  struct stat named {};
  struct stat st {};
  // Both looks must succeed, so a link that leads nowhere gives no notes at all.
  if (::lstat(path.c_str(), &named) != 0 || ::stat(path.c_str(), &st) != 0) return {};
  const std::string owner = file_owner(path);
  const std::string name = user_name(st.st_uid);
  // This is the same owner as file_owner's, with links followed, but bare: "54321", not "uid
  // 54321".
  const std::string who = name.empty() ? std::to_string(st.st_uid) : name;  // as ps takes it
  const std::string removal = removal_advice(path);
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

}  // namespace dorek
