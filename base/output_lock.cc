#include "base/output_lock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "base/file_rights.h"
#include "base/leftover_notes.h"
#include "base/locked_open.h"
#include "base/output_failure.h"
#include "base/platform.h"
#include "base/same_file.h"

namespace dorek {

OutputLock::Outcome OutputLock::acquire(const std::string& lock_name, int& error_number) {
  release();
  // The file is emptied and written: only one that is the name's alone,
  // never the end of a link or a second name that another planted there.
  const LockedOpen opened = open_locked(lock_name, O_WRONLY, false, Links::kNotFollowed);
  switch (opened.outcome) {
    case LockedOpen::Outcome::kLocked: {
      fd_ = opened.fd;
      name_ = lock_name;
      // A file that a killed holder left may hold its sign of its mark
      // (base/lock_mark.h): that sign is not this holder's. Emptied
      // through the descriptor held, so the file locked is the one emptied.
      [[maybe_unused]] const int emptied = ::ftruncate(fd_, 0);
      return Outcome::kHeld;
    }
    case LockedOpen::Outcome::kBusy:
      error_number = opened.error_number;
      return Outcome::kBusy;
    case LockedOpen::Outcome::kNotRegular:
    case LockedOpen::Outcome::kLinked:
    case LockedOpen::Outcome::kFailed:
      break;
  }
  error_number = opened.error_number;
  return Outcome::kFailed;
}

void OutputLock::release() noexcept {
  if (fd_ < 0) return;
  // Removed before the lock goes, so a run that opened the file meanwhile
  // finds it gone and takes the next one.
  ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
}

std::string output_lock_name(const std::string& output) { return link_target(output) + ".lock"; }

OutputLocks::Refusal OutputLocks::acquire(const std::vector<std::string>& outputs) {
  release();
  if (outputs.empty()) return {};
  struct Wanted {
    std::string order;  // the lock file's path, the folders' links resolved
    std::string lock;
    std::string output;
  };
  std::vector<Wanted> wanted;
  for (const std::string& output : outputs) {
    std::string lock = output_lock_name(output);
    std::error_code ec;
    std::string order = std::filesystem::weakly_canonical(lock, ec).string();
    if (ec) order = lock;
    wanted.push_back({std::move(order), std::move(lock), output});
  }
  const std::string report_order = wanted.front().order;
  // A file that several outputs lead to is locked once, named as the
  // first of them (the report before its companions).
  std::stable_sort(wanted.begin(), wanted.end(),
                   [](const Wanted& a, const Wanted& b) { return a.order < b.order; });
  Refusal refusal;
  bool report_held = false;
  for (size_t i = 0; i < wanted.size(); ++i) {
    if (i > 0 && wanted[i].order == wanted[i - 1].order) continue;  // held already
    auto lock = std::make_unique<OutputLock>();
    int error = 0;
    const OutputLock::Outcome outcome = lock->acquire(wanted[i].lock, error);
    if (outcome != OutputLock::Outcome::kHeld) {
      refusal = {outcome, wanted[i].output, wanted[i].lock, error};
      break;
    }
    report_held = report_held || wanted[i].order == report_order;
    locks_.push_back(std::move(lock));
    marks_.emplace_back(locks_.back()->fd(), wanted[i].lock);
  }
  if (!refusal.refused()) return refusal;
  release();
  // Another run that holds a companion's lock may hold the report's too:
  // the message then says that it writes the report and its companions.
  // Seen by its mark, never by taking the lock: a run that came for it
  // just then would be refused too.
  if (refusal.outcome == OutputLock::Outcome::kBusy && !report_held &&
      refusal.output != outputs.front()) {
    const std::string report_lock = output_lock_name(outputs.front());
    if (marked_held(report_lock))
      refusal = {OutputLock::Outcome::kBusy, outputs.front(), report_lock, refusal.error_number};
  }
  return refusal;
}

namespace {

// The stop on a lock name that is a symbolic link (ELOOP) or one of the
// names of a file that has others (EMLINK): the run would empty and write
// the file behind it, which anyone who may write the folder could have put
// there.
[[noreturn]] void refuse_linked_lock(Console& console, const std::string& lock, int error_number) {
  std::string reason = "It is a symbolic link";
  std::string gone = "only the link goes";
  if (error_number == ELOOP) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(lock, ec).string();
    if (!ec) reason += " to \"" + target + "\"";
  } else {
    struct stat st {};
    const nlink_t names = ::lstat(lock.c_str(), &st) == 0 ? st.st_nlink : 2;
    reason = "It is one of " + std::to_string(names) + " names (hard links) of one file";
    gone = "only that name goes";
  }
  reason += ", not a lock file of its own";
  console.write_line(output_failure_message(lock, reason));
  const std::string removal = removal_advice(lock, Links::kNotFollowed);
  console.write_line(
      "NOTE:  The run writes nothing, and the file behind it stays as it is (a run empties its "
      "lock file and writes into it): " +
      removal + " (" + gone + ") and run again.");
  throw OutputFailure(error_number, reason);
}

}  // namespace

void lock_file_failure(Console& console, const std::string& lock, int error_number) {
  if (error_number == ELOOP || error_number == EMLINK)
    refuse_linked_lock(console, lock, error_number);
  console.write_line(output_failure_message(lock, error_number));
  struct stat st {};
  if ((error_number == EACCES || error_number == EPERM) && ::stat(lock.c_str(), &st) == 0 &&
      S_ISREG(st.st_mode))
    write_leftover_notes(console, lock);
  throw OutputFailure(error_number);
}

std::string lock_file_kind(const std::string& lock_name) {
  std::string kind = special_file_kind(lock_name);
  struct stat own {};
  struct stat led {};
  if (kind.empty() && ::lstat(lock_name.c_str(), &own) == 0 && S_ISLNK(own.st_mode) &&
      ::stat(lock_name.c_str(), &led) != 0)
    kind = "a dangling symbolic link";
  return kind;
}

bool is_output_lock(const std::string& name, const std::vector<std::string>& written) {
  return std::any_of(written.begin(), written.end(),
                     [&](const std::string& output) { return output_lock_name(output) == name; });
}

std::string output_name_kind(const std::string& name, const std::vector<std::string>& written) {
  return is_output_lock(name, written) ? lock_file_kind(name) : special_file_kind(name);
}

}  // namespace dorek
