// Putting the outputs of a run in place together: all of them new, or all
// of them as they were.
#ifndef DOREK_BASE_COMMIT_TOGETHER_H_
#define DOREK_BASE_COMMIT_TOGETHER_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/output_file.h"
#include "base/shared_file_append.h"

namespace dorek {

// Puts outputs that belong together in place: finishes each (a failure is
// the fatal stop of an OutputFile, with none of them renamed yet), checks
// again that each file they replace can be replaced (check_can_replace),
// then commits each in the order given with the stop signals held, so that
// a run stopped on the way leaves either all of them new or all of them as
// they were. Before the first rename each file that a rename will replace
// is kept beside it (swapped with the new file in one step where the file
// system can, else by a second name, else as a copy synced to the disk;
// where none can be had the console says so, "NOTE: The earlier file
// "NAME" cannot be kept ...", and that file cannot be put back) until
// every rename has been made: when one fails, the files already replaced
// are put back (and a new file where none was is removed) before the stop,
// and after the last rename the earlier files go, with those that earlier
// commits of these outputs, cut short, left beside them. A put-back that
// fails leaves the earlier file under its kept name, which the console
// gives ("NOTE:  The earlier file of "NAME" could not be put back
// (REASON): it is kept as "KEPT"; ...").
//
// The kept name is "TARGET.earlier-XXXXXX", its six letters or digits a
// check drawn from the file it holds (checked_name in
// base/output_temporary.h), and it never holds anything but a whole
// earlier file: a copy is made under a temporary's name first, and the
// swap reserves "TARGET.incomplete-XXXXXX" (the new file waits there, and
// the earlier file lies there between the swap and its rename to the kept
// name). A kill that cannot be held, SIGKILL, may still come among the
// renames: the order given says which files can then be new; the earlier
// files of those are left under their kept names (the next run's clean-up
// gives one that the swap left under the reserved name its kept name),
// which no clean-up of temporaries removes, until a later commit of the
// output removes those whose check it finds. The files spared (the run's
// inputs and summary file) are never removed, whatever their names and
// through any link.
void commit_together(std::span<OutputFile* const> outputs,
                     const std::vector<std::string>& spared = {});

// Puts outputs in place together with a line that records them in a
// shared file: finishes each output (a failure leaves the shared file
// untouched), takes the file's lock, and then, with the stop signals
// held, appends the line and renames the outputs in the order given, as
// the call above does. So no run leaves a line for outputs that are not
// in place, nor outputs in place whose line could not be written: a
// failed append renames nothing, and a rename that fails puts back the
// files already replaced and takes the line back. (A SIGKILL among the
// renames leaves the line, with the outputs as the order says.) The shared
// file is spared too.
void commit_together(std::span<OutputFile* const> outputs, SharedFileAppend& record,
                     std::string_view header, std::string_view text,
                     const std::vector<std::string>& spared = {});

}  // namespace dorek

#endif  // DOREK_BASE_COMMIT_TOGETHER_H_
