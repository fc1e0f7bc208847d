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
// locked to see. An earlier file that a commit cut short kept
// ("NAME.earlier-XXXXXX", base/commit_together.h) is no temporary: it
// stays until a commit of that output. Never fails.
void remove_leftover_temporaries(const std::vector<std::string>& names);

}  // namespace dorek

#endif  // DOREK_BASE_LEFTOVER_TEMPORARIES_H_
