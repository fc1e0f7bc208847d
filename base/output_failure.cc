/*
 * Builds the single fatal message for an output that could not be written, writes it to the
 * console and throws OutputFailure, whose reason() gives back either the program's own text or the
 * system's text for the stored error number.
 */
#include "base/output_failure.h"

#include <cerrno>
#include <system_error>

namespace dorek {

std::string OutputFailure::reason() const {
  // An empty stored reason means the system's text, so OutputFailure(ENOSPC).reason() gives "No
  // space left on device".
  return reason_.empty() ? std::system_category().message(error_number_) : reason_;
}

std::string output_failure_message(const std::string& name, const std::string& reason) {
  return "FATAL: Cannot write output file \"" + name + "\": " + reason + ".";
}

std::string output_failure_message(const std::string& name, int error_number) {
  return output_failure_message(name, std::system_category().message(error_number));
}

void output_failure(Console& console, const std::string& name, int error_number) {
  console.write_line(output_failure_message(name, error_number));
  throw OutputFailure(error_number);
}

void output_failure(Console& console, const std::string& name, int error_number,
                    const std::string& reason) {
  // The delegated call throws, so an empty reason never reaches the lines below: the message and
  // the stored reason both come from the error number.
  if (reason.empty()) output_failure(console, name, error_number);
  console.write_line(output_failure_message(name, reason));
  throw OutputFailure(error_number, reason);
}

std::string not_regular_reason(const std::string& kind) {
  return "It is " + kind + ", not a regular file";
}

void not_regular_failure(Console& console, const std::string& name, const std::string& kind) {
  // ends_with matches both "a directory" and "a symbolic link to a directory", which stop with
  // EISDIR; any other kind stops with EINVAL and the program's sentence.
  if (kind.ends_with("a directory")) output_failure(console, name, EISDIR);
  output_failure(console, name, EINVAL, not_regular_reason(kind));
}

}  // namespace dorek
