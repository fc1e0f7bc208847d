#include "base/output_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/leftover_notes.h"
#include "base/locked_open.h"
#include "base/output_failure.h"
#include "base/same_file.h"

namespace dorek::output_detail {

namespace {

// Whether text is the part of a unique_name after the "-".
bool is_unique_part(std::string_view text) {
  if (text.size() != kUniqueLength) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TemporaryLook look_at_temporary(const std::string& path, bool remove) {
  const int fd = open_to_look(path, O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  TemporaryLook look;
  if (fd < 0) {
    const int error = errno;
    struct stat own {};
    if (error == ENOENT) return look;
    look.found = ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) ? Leftover::kUnseen
                                                                          : Leftover::kNotAFile;
    look.step = "opened";
    look.error_number = error;
    return look;
  }
  if (lock_exclusive(fd, false) == 0) {
    if (remove && bears_name(fd, path, Links::kNotFollowed)) ::unlink(path.c_str());
    look.found = Leftover::kGone;
  } else if (errno == EWOULDBLOCK) {
    look.found = Leftover::kHeld;
  } else {
    look.found = Leftover::kUnseen;
    look.step = "locked";
    look.error_number = errno;
  }
  ::close(fd);
  return look;
}

std::string unique_name(const std::string& target, std::string_view mark) {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device device;
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof kChars) - 2);
  std::string unique(kUniqueLength, ' ');
  for (char& c : unique) c = kChars[pick(device)];
  return target + std::string(mark) + "-" + unique;
}

int create_temporary(const std::string& target, std::string_view fixed_suffix,
                     std::string& temporary, TemporaryLook& unseen) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fixed_suffix.empty()) {
      temporary = unique_name(target, kTemporaryMark);
    } else {
      temporary = target + std::string(fixed_suffix);
      const TemporaryLook look = look_at_temporary(temporary, true);
      switch (look.found) {
        case Leftover::kGone:
          break;
        case Leftover::kHeld:
          errno = EBUSY;
          return -1;
        case Leftover::kUnseen:
          unseen = look;
          errno = look.error_number;
          return -1;
        case Leftover::kNotAFile:
          // A link: no writer makes one, it is no temporary of a running
          // writer of this file.
          ::unlink(temporary.c_str());
          break;
      }
    }
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the creation and the lock a clean-up may have taken the
    // file for a leftover: it goes, and another is made.
    if (lock_exclusive(fd, false) != 0) {
      const int error = errno;
      ::close(fd);
      if (error == EWOULDBLOCK) continue;
      ::unlink(temporary.c_str());
      errno = error;
      return -1;
    }
    if (bears_name(fd, temporary, Links::kNotFollowed)) return fd;
    ::close(fd);
  }
  errno = EEXIST;
  return -1;
}

std::string unseen_temporary_reason(const std::string& temporary, const TemporaryLook& look) {
  return "Its temporary file \"" + temporary + "\" may be a running program's (it cannot be " +
         look.step + ": " + std::system_category().message(look.error_number) + ")";
}

void unseen_temporary_failure(Console& console, const std::string& name,
                              const std::string& temporary, const TemporaryLook& look) {
  const std::string reason = unseen_temporary_reason(temporary, look);
  console.write_line(output_failure_message(name, reason));
  write_leftover_notes(console, temporary);
  throw OutputFailure(look.error_number, reason);
}

std::vector<std::string> files_named_after(const std::string& target, std::string_view mark,
                                           bool bare) {
  namespace fs = std::filesystem;
  const std::string own = fs::path(target).filename().string() + std::string(mark);
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const bool named =
        (bare && entry == own) || (entry.size() == own.size() + 1 + kUniqueLength &&
                                   entry.starts_with(own) && entry[own.size()] == '-' &&
                                   is_unique_part(std::string_view(entry).substr(own.size() + 1)));
    std::error_code ignored;
    if (named && fs::is_regular_file(it->symlink_status(ignored)))
      found.push_back(it->path().string());
  }
  return found;
}

}  // namespace dorek::output_detail
