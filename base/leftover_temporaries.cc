#include "base/leftover_temporaries.h"

#include <filesystem>
#include <system_error>

#include "base/output_temporary.h"
#include "base/same_file.h"

namespace dorek {

namespace fs = std::filesystem;

void remove_leftover_temporaries(const std::vector<std::string>& names) {
  std::vector<std::string> places;
  for (const std::string& name : names) {
    places.push_back(name);  // made there before the name became a link
    if (std::string target = link_target(name); target != name) places.push_back(target);
  }
  for (const std::string& place : places) {
    const fs::path p(place);
    const fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
    const std::string own = p.filename().string() + std::string(output_detail::kTemporaryMark);
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string entry = it->path().filename().string();
      const bool leftover =
          entry == own || (entry.size() == own.size() + 1 + output_detail::kUniqueLength &&
                           entry.compare(0, own.size(), own) == 0 && entry[own.size()] == '-' &&
                           output_detail::is_unique_part(entry.substr(own.size() + 1)));
      std::error_code ignored;
      if (leftover && fs::is_regular_file(it->symlink_status(ignored)))
        output_detail::look_at_temporary(it->path().string(), true);
    }
  }
}

}  // namespace dorek
