// The temporaries of outputs: the file beside its target that an
// OutputFile writes until its commit, "NAME.incomplete-XXXXXX" (six letters
// or digits of its own) or NAME followed by a fixed suffix. While a
// temporary lives its writer holds an exclusive advisory lock (flock) on
// it, so that a look tells a temporary that a killed run left from one
// that a running writer still writes. For the output code of base/; the
// programs use OutputFile, check_fixed_temporary and
// remove_leftover_temporaries.
#ifndef DOREK_BASE_OUTPUT_TEMPORARY_H_
#define DOREK_BASE_OUTPUT_TEMPORARY_H_

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"

namespace dorek::output_detail {

// What a temporary's name adds to its target's, and the length of the
// part of its own after the "-".
inline constexpr std::string_view kTemporaryMark = ".incomplete";
// What the name of an earlier file that a commit keeps adds to its
// target's ("NAME.earlier-XXXXXX", base/commit_together.h): no clean-up
// of temporaries takes it.
inline constexpr std::string_view kKeptMark = ".earlier";
inline constexpr size_t kUniqueLength = 6;
// How many checked names (below) a commit tries for one file while the
// names are taken.
inline constexpr int kCheckedAttempts = 100;

// What a look at a temporary found.
enum class Leftover {
  kGone,      // removed, or not there
  kHeld,      // its writer runs and holds its lock: left as it is
  kUnseen,    // a file that cannot be opened or locked to see (another
              // user's): left as it is, for it may be a running writer's
  kNotAFile,  // a link or something else that no writer makes: left as it is
};

struct TemporaryLook {
  Leftover found = Leftover::kGone;
  // kUnseen: the step that failed ("opened", "locked") and its error.
  const char* step = nullptr;
  int error_number = 0;
};

// Looks at the temporary at path and, with remove, removes it when no
// writer holds its lock: a program that was killed left it. The lock is
// held while the file is removed, and only the file that was locked is
// removed, not one made under the name since. With target (the file that
// path is a temporary of), a temporary that bears the checked name of the
// file it holds is the earlier file of target that a commit cut short was
// moving to its kept name (base/commit_together.h): it is given that name
// instead, and left where that cannot be done.
TemporaryLook look_at_temporary(const std::string& path, bool remove,
                                const std::string& target = {});

// target + mark + "-" + six letters or digits drawn at random.
std::string unique_name(const std::string& target, std::string_view mark);

// target + mark + "-" + six letters or digits that are a check drawn from
// target's file name, the size and the time of last change of the file
// that will bear the name (a look at it), and attempt (0 to
// kCheckedAttempts - 1, for another name where one is taken). A commit
// names the files it keeps so, and so can tell them from files that a
// user named in the same form: a look at such a file gives its name again.
std::string checked_name(const std::string& target, std::string_view mark, const struct stat& file,
                         int attempt);

// Whether path is checked_name(target, mark, file, attempt) for one of the
// attempts, file a look at the file at path.
bool bears_checked_name(const std::string& path, const std::string& target, std::string_view mark,
                        const struct stat& file);

// The regular files (links are not followed) in the folder of target whose
// names are target's followed by mark, "-" and six letters or digits, as
// unique_name and checked_name make them, and with bare the one named
// target + mark itself, none of them one of the files spared (same_file:
// through links too): their paths. Empty when the folder cannot be read.
std::vector<std::string> files_named_after(const std::string& target, std::string_view mark,
                                           bool bare, const std::vector<std::string>& spared);

// A new temporary of target, locked: "target.incomplete-XXXXXX" of this
// call's own, or target + fixed_suffix in place of one that a killed run
// left there. -1 with errno set when the folder does not take one (EBUSY:
// a running writer holds the fixed name); unseen then tells of a file at
// the fixed name that cannot be opened or locked to see, left as it is.
int create_temporary(const std::string& target, std::string_view fixed_suffix,
                     std::string& temporary, TemporaryLook& unseen);

// The reason of a fixed temporary that may be a running writer's.
std::string unseen_temporary_reason(const std::string& temporary, const TemporaryLook& look);

// The stop on a fixed temporary that cannot be opened or locked to see:
// the message of an OutputFile's failure for name, then the notes on what
// to do if a killed run left it (base/leftover_notes.h).
[[noreturn]] void unseen_temporary_failure(Console& console, const std::string& name,
                                           const std::string& temporary,
                                           const TemporaryLook& look);

}  // namespace dorek::output_detail

#endif  // DOREK_BASE_OUTPUT_TEMPORARY_H_
