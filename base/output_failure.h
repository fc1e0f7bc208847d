// The fatal stop of an output that could not be written whole, the one
// message every program gives for it:
//   FATAL: Cannot write output file "NAME": REASON.
// (REASON the system's text, "No space left on device", or the program's
// own), then an OutputFailure, a ProgramStop with status 1.
#ifndef DOREK_BASE_OUTPUT_FAILURE_H_
#define DOREK_BASE_OUTPUT_FAILURE_H_

#include <string>

#include "base/console.h"

namespace dorek {

// The stop after an output could not be written whole; its message has
// been written to the console.
class OutputFailure : public ProgramStop {
 public:
  explicit OutputFailure(int error_number, std::string reason = {})
      : ProgramStop(1), error_number_(error_number), reason_(std::move(reason)) {}
  // The system's error number of the failure (errno).
  int error_number() const { return error_number_; }
  // The reason as the message gives it: the system's text for the error
  // number, or the program's own.
  std::string reason() const;

 private:
  int error_number_;
  std::string reason_;
};

// The message of a failure: "FATAL: Cannot write output file "name":
// reason." with the system's text for the error number.
std::string output_failure_message(const std::string& name, int error_number);

// The same with the program's own reason.
std::string output_failure_message(const std::string& name, const std::string& reason);

// Writes that message to the console and throws OutputFailure.
[[noreturn]] void output_failure(Console& console, const std::string& name, int error_number);

// The same with the program's own reason (the system's text when reason is
// empty).
[[noreturn]] void output_failure(Console& console, const std::string& name, int error_number,
                                 const std::string& reason);

// The reason given for an output name that something other than a regular
// file holds: "It is KIND, not a regular file", KIND as special_file_kind
// (base/platform.h) says.
std::string not_regular_reason(const std::string& kind);

// The stop for an output name that kind (special_file_kind) holds: a
// directory's with the system's own reason ("Is a directory"), as a rename
// would give it; anything else's with not_regular_reason.
[[noreturn]] void not_regular_failure(Console& console, const std::string& name,
                                      const std::string& kind);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_FAILURE_H_
