// The clean-up at a run's start of what runs killed while writing its
// outputs left behind.
#ifndef DOREK_BASE_LEFTOVER_TEMPORARIES_H_
#define DOREK_BASE_LEFTOVER_TEMPORARIES_H_

#include <string>
#include <vector>

namespace dorek {

// Removes the temporaries that runs killed while writing one of names
// left beside it and beside the file that the name leads to
// (link_target): "NAME.incomplete" and "NAME.incomplete-XXXXXX", each only
// when no writer holds its lock any more, so a temporary that another
// running program writes stays, and so does one that cannot be opened or
// locked to see. One that holds the earlier file of its output, as a
// commit cut short between its swap and the rename after it leaves it
// (base/commit_together.h), is given its kept name instead. An earlier
// file that a commit kept ("NAME.earlier-XXXXXX") is no temporary: it
// stays until a commit of that output. None of the files spared (the
// run's inputs and its summary file, whatever their names, through any
// link) is ever removed. Never fails.
void remove_leftover_temporaries(const std::vector<std::string>& names,
                                 const std::vector<std::string>& spared = {});

}  // namespace dorek

#endif  // DOREK_BASE_LEFTOVER_TEMPORARIES_H_
