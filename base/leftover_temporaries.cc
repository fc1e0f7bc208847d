/*
 * Collects each name, plus the file it links to when that differs. It then hands every temporary
 * found beside each of these to look_at_temporary, together with the spared files.
 */
#include "base/leftover_temporaries.h"

#include "base/output_temporary.h"
#include "base/same_file.h"

namespace dorek {

void remove_leftover_temporaries(const std::vector<std::string>& names,
                                 const std::vector<std::string>& spared) {
  std::vector<std::string> places;
  for (const std::string& name : names) {
    places.push_back(name);  // made there before the name became a link
    // When link_target returns something other than the name, the folder of the file it leads to
    // is searched too.
    if (std::string target = link_target(name); target != name) places.push_back(target);
  }
  for (const std::string& place : places)
    for (const std::string& leftover :
         output_detail::files_named_after(place, output_detail::kTemporaryMark, true, spared))
      output_detail::look_at_temporary(leftover, true, place);
}

}  // namespace dorek
