/*
 * Checks, run before any work, that the run's outputs can be put in place. Each refusal writes its
 * FATAL line to the console and throws OutputFailure, either through refuse_own_file or through
 * the output_failure helpers. check_not_own_file and check_spared_files compare with same_file, so
 * a link or a second name counts as the file itself. check_can_append, check_can_replace and
 * check_fixed_temporary work on the file a link leads to (link_target). None of them creates or
 * removes a file.
 */
#include "base/output_checks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/file_rights.h"
#include "base/output_failure.h"
#include "base/output_temporary.h"
#include "base/platform.h"
#include "base/same_file.h"

namespace dorek {

namespace {

// The stop of the file name, which is the run's own file: the message
// that names both, then note.
[[noreturn]] void refuse_own_file(const std::string& name, const OwnFile& file,
                                  const std::string& note, Console& console) {
  // One reason string serves both the console message and the thrown OutputFailure, so the two
  // always agree.
  const std::string reason =
      "It is the same file as the run's " + std::string(file.role) + " \"" + file.name + "\"";
  console.write_line(output_failure_message(name, reason));
  console.write_line(note);
  throw OutputFailure(EINVAL, reason);
}

}  // namespace

void check_not_own_file(const std::string& name, std::span<const OwnFile> own, Console& console) {
  // The first own file in the given order that matches is the one named, so its role appears in
  // the message.
  for (const OwnFile& file : own)
    if (same_file(name, file.name))
      refuse_own_file(
          name, file,
          "NOTE:  The run writes nothing; give a summary file that is not one of its own files.",
          console);
}

void check_spared_files(std::span<const OwnFile> spared, const std::vector<std::string>& made,
                        Console& console) {
  // Made files are the outer loop: the first made file with any match is named, together with the
  // first spared file it matches.
  for (const std::string& name : made)
    for (const OwnFile& file : spared)
      if (same_file(name, file.name))
        refuse_own_file(name, file,
                        "NOTE:  The run writes nothing and removes nothing: it would replace or "
                        "remove that file as it works. Give the " +
                            std::string(file.role) +
                            " a name that is none of the run's outputs, lock files or "
                            "temporaries.",
                        console);
}

std::vector<std::string> own_file_names(std::span<const OwnFile> files) {
  std::vector<std::string> names;
  for (const OwnFile& file : files) names.push_back(file.name);
  return names;
}

void check_can_append(const std::string& name, Console& console) {
  // A non-empty kind, such as a named pipe, is refused with that kind as the reason instead of an
  // error number.
  if (const std::string kind = special_file_kind(name); !kind.empty())
    not_regular_failure(console, name, kind);
  const std::string path = link_target(name);
  // There is no O_CREAT, so the check makes nothing, and O_NONBLOCK keeps the open from waiting on
  // a pipe.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return;
  }
  // Only a missing file goes on, and then its folder must take a new entry. For "gone/new.sum",
  // access fails with ENOENT.
  if (errno != ENOENT) output_failure(console, name, errno);
  if (::access(folder_of(path).c_str(), W_OK | X_OK) != 0) output_failure(console, name, errno);
}

void check_can_replace(const std::vector<std::string>& names, Console& console) {
  for (const std::string& name : names) {
    std::string reason;
    // A name that leads to nothing yields 0 and passes. The reason is filled in for the
    // sticky-folder refusal.
    if (const int error = replace_refusal(link_target(name), reason); error != 0) {
      output_failure(console, name, error, reason);
    }
  }
}

void check_fixed_temporary(const std::string& name, std::string_view fixed_suffix,
                           Console& console) {
  const std::string temporary = link_target(name) + std::string(fixed_suffix);
  const output_detail::TemporaryLook look = output_detail::look_at_temporary(temporary, false);
  // A held temporary stops the run with EBUSY, and one that cannot be opened to look at stops it
  // with its own message. A killed run's leftover passes and stays where it is.
  if (look.found == output_detail::Leftover::kHeld) output_failure(console, name, EBUSY);
  if (look.found == output_detail::Leftover::kUnseen)
    output_detail::unseen_temporary_failure(console, name, temporary, look);
}

}  // namespace dorek
