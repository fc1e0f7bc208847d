/*
 * Creates, inspects and clears the temporaries written beside an output's target, and names the
 * earlier files a commit keeps. A writer holds an exclusive advisory lock on its temporary, so
 * look_at_temporary can tell a file left by a killed run (the lock is granted) from one still
 * being written (the lock is refused). create_temporary either draws a random name or first clears
 * a leftover at a fixed name through look_at_temporary, then creates the file with O_EXCL and
 * locks it. checked_name hashes a look at a file, so bears_checked_name can recognise a kept file
 * later, and files_named_after lists entries named in either form.
 */
#include "base/output_temporary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <random>
#include <system_error>

#include "base/file_calls.h"
#include "base/leftover_notes.h"
#include "base/locked_open.h"
#include "base/output_failure.h"
#include "base/same_file.h"

namespace dorek::output_detail {

namespace {

namespace fs = std::filesystem;

// The letters and digits of the names of a target's own.
constexpr std::string_view kNameChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Gives the temporary at path, which holds the earlier file of target (a
// look at it: file), the kept name of that file; leaves it where no such
// name can be had.
void keep_as_earlier(const std::string& path, const std::string& target, const struct stat& file) {
  // Each attempt gives a different checked name. Only EEXIST, a taken name, moves on to the next
  // attempt; success or any other error ends the loop at once.
  for (int attempt = 0; attempt < kCheckedAttempts; ++attempt) {
    const std::string kept = checked_name(target, kKeptMark, file, attempt);
    if (system_file_calls().rename_new(target, path, kept) == 0 || errno != EEXIST) return;
  }
}

// Whether text is the part of a unique_name after the "-".
bool is_unique_part(std::string_view text) {
  // "toolong1" fails on its length; "ab.def" is the right length but fails the letters-or-digits
  // test.
  if (text.size() != kUniqueLength) return false;
  for (char c : text)
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

TemporaryLook look_at_temporary(const std::string& path, bool remove, const std::string& target) {
  // With O_NOFOLLOW a link fails to open instead of its target being locked, so the link is sorted
  // out by lstat below.
  const int fd = open_to_look(path, O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  TemporaryLook look;
  if (fd < 0) {
    const int error = errno;
    struct stat own {};
    // Nothing at the path counts as kGone, with no step or error.
    if (error == ENOENT) return look;
    // A regular file that cannot be opened (EACCES on another user's mode-600 file) is kUnseen;
    // anything else, including a link refused by O_NOFOLLOW, is kNotAFile.
    look.found = ::lstat(path.c_str(), &own) == 0 && S_ISREG(own.st_mode) ? Leftover::kUnseen
                                                                          : Leftover::kNotAFile;
    look.step = "opened";
    look.error_number = error;
    return look;
  }
  // A granted lock means no writer holds the file. Removal happens while this lock is still held.
  if (lock_exclusive(fd, false) == 0) {
    struct stat held {};
    // bears_name makes sure the locked descriptor is still the file at path, so a file made under
    // the name since the open is never removed.
    if (remove && bears_name(fd, path, Links::kNotFollowed, held)) {
      if (!target.empty() && bears_checked_name(path, target, kTemporaryMark, held)) {
        keep_as_earlier(path, target, held);
      } else {
        ::unlink(path.c_str());
      }
    }
    // kGone even without remove: the result only says that no writer holds the file.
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

// Six picks from 62 characters give 62^6 names; a name that is already taken is left to
// create_temporary's O_EXCL retry.
std::string unique_name(const std::string& target, std::string_view mark) {
  std::random_device device;
  std::uniform_int_distribution<size_t> pick(0, kNameChars.size() - 1);
  std::string unique(kUniqueLength, ' ');
  for (char& c : unique) c = kNameChars[pick(device)];
  return target + std::string(mark) + "-" + unique;
}

std::string checked_name(const std::string& target, std::string_view mark, const struct stat& file,
                         int attempt) {
  // FNV-1a over the target's file name and the numbers, byte by byte, then
  // mixed (as splitmix64 ends) so that every letter depends on every byte.
  uint64_t hash = 14695981039346656037ull;
  const auto add = [&](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ull;
  };
  // Only the file-name part is hashed, so different directory spellings of one target give the
  // same name.
  for (const char c : fs::path(target).filename().string()) add(static_cast<unsigned char>(c));
  // Each number is fed as 8 bytes, low byte first, so a change in size or modification time gives
  // another name.
  for (const uint64_t number :
       {static_cast<uint64_t>(file.st_size), static_cast<uint64_t>(file.st_mtim.tv_sec),
        static_cast<uint64_t>(file.st_mtim.tv_nsec), static_cast<uint64_t>(attempt)})
    for (int shift = 0; shift < 64; shift += 8) add(static_cast<unsigned char>(number >> shift));
  hash ^= hash >> 30;
  hash *= 0xbf58476d1ce4e5b9ull;
  hash ^= hash >> 27;
  hash *= 0x94d049bb133111ebull;
  hash ^= hash >> 31;
  std::string check(kUniqueLength, ' ');
  // Base-62 digits of the hash, least significant first: a hash of 63 gives "BBAAAA".
  for (char& c : check) {
    c = kNameChars[hash % kNameChars.size()];
    hash /= kNameChars.size();
  }
  return target + std::string(mark) + "-" + check;
}

bool bears_checked_name(const std::string& path, const std::string& target, std::string_view mark,
                        const struct stat& file) {
  // Only file names are compared, so path and target may spell their directories differently.
  const std::string entry = fs::path(path).filename().string();
  for (int attempt = 0; attempt < kCheckedAttempts; ++attempt)
    if (fs::path(checked_name(target, mark, file, attempt)).filename() == entry) return true;
  return false;
}

int create_temporary(const std::string& target, std::string_view fixed_suffix,
                     std::string& temporary, TemporaryLook& unseen) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (fixed_suffix.empty()) {
      temporary = unique_name(target, kTemporaryMark);
    } else {
      temporary = target + std::string(fixed_suffix);
      // The look removes, without a target, so a leftover at the fixed name is unlinked under its
      // lock.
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
    // O_EXCL never opens an existing file or follows a link; EEXIST from another creator racing
    // for the name retries.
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
    // If a clean-up removed the file between open and lock, it is closed and another is made.
    if (bears_name(fd, temporary, Links::kNotFollowed)) return fd;
    ::close(fd);
  }
  // 100 attempts, each finding the name taken, end as EEXIST.
  errno = EEXIST;
  return -1;
}

std::string unseen_temporary_reason(const std::string& temporary, const TemporaryLook& look) {
  // EACCES at the open gives "(it cannot be opened: Permission denied)".
  return "Its temporary file \"" + temporary + "\" may be a running program's (it cannot be " +
         look.step + ": " + std::system_category().message(look.error_number) + ")";
}

void unseen_temporary_failure(Console& console, const std::string& name,
                              const std::string& temporary, const TemporaryLook& look) {
  const std::string reason = unseen_temporary_reason(temporary, look);
  console.write_line(output_failure_message(name, reason));
  write_leftover_notes(console, temporary);
  // The message and notes reach the console before the throw.
  throw OutputFailure(look.error_number, reason);
}

std::vector<std::string> files_named_after(const std::string& target, std::string_view mark,
                                           bool bare, const std::vector<std::string>& spared) {
  // Target "dir/run.bot" with ".earlier" gives "run.bot.earlier", 15 characters, so the unique
  // form is 22.
  const std::string own = fs::path(target).filename().string() + std::string(mark);
  std::vector<std::string> found;
  std::error_code ec;
  // An error, a missing folder included, stops the loop and returns what was found so far.
  for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string entry = it->path().filename().string();
    const bool named =
        (bare && entry == own) || (entry.size() == own.size() + 1 + kUniqueLength &&
                                   entry.starts_with(own) && entry[own.size()] == '-' &&
                                   is_unique_part(std::string_view(entry).substr(own.size() + 1)));
    std::error_code ignored;
    // symlink_status does not follow links, so links and directories are skipped.
    if (!named || !fs::is_regular_file(it->symlink_status(ignored))) continue;
    const std::string path = it->path().string();
    // same_file also spares an entry that a spared link leads to.
    if (std::none_of(spared.begin(), spared.end(),
                     [&](const std::string& own) { return same_file(path, own); }))
      found.push_back(path);
  }
  return found;
}

}  // namespace dorek::output_detail
