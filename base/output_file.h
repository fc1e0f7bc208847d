// Output files written whole or not at all.
//
// An OutputFile is a stream onto a temporary file beside its target, in
// the target's own folder so that the last step, a rename, is atomic: the
// temporary is "NAME.incomplete-XXXXXX" (six letters or digits of its
// own), or NAME followed by a fixed suffix for a caller that alone writes
// NAME. Every system write is checked (a short write, ENOSPC, EFBIG are
// errors); finish() flushes, syncs the file to the disk and closes it,
// each step checked; commit() then renames it over NAME. A file that
// fails, that is discarded, or that is destroyed before its commit (a run
// that stops with an exception) is removed, and NAME keeps what it held.
// A process killed outright leaves at most its temporaries, under their
// recognisable names (and, in a commit of several outputs, the earlier
// files kept meanwhile: base/commit_together.h), never a cut file under
// NAME.
//
// A symbolic link at NAME is followed: its target is replaced, as writing
// through the link would replace it, and the temporary lies beside the
// target. While a temporary lives its writer holds an exclusive advisory
// lock (flock) on it, so that the clean-up of a later run
// (remove_leftover_temporaries) tells a temporary that a killed run left
// from one that a running one still writes; a temporary under a fixed
// name that cannot be opened or locked to see (another user's) may be a
// running writer's, and is never replaced. A replaced file keeps its
// permissions; a new one gets those that the process's umask gives. Only
// a regular file is ever replaced: a directory, pipe, device or socket at
// NAME, or at the end of its links, is refused when the file is opened
// and again just before the rename, and left as it is (REASON "Is a
// directory", or "It is a named pipe (FIFO), not a regular file"). So is
// a file that the rename could not replace (check_can_replace): one that
// the process may not write, and one of another user in a folder where
// only a file's owner may replace it. A run puts its outputs in place
// together (commit_together, base/commit_together.h).
//
// Every failure is a fatal stop that names the file: the console line
//   FATAL: Cannot write output file "NAME": REASON.
// (REASON the system's text, "No space left on device"), then an
// OutputFailure, a ProgramStop with status 1. A write fails at once, in
// the `<<` whose data no longer fit the buffer; a file's last data fail
// in finish() or commit().
#ifndef DOREK_BASE_OUTPUT_FILE_H_
#define DOREK_BASE_OUTPUT_FILE_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "base/console.h"
#include "base/file_calls.h"
#include "base/output_failure.h"
#include "base/same_file.h"

namespace dorek {

class OutputFile;

namespace output_detail {

// The buffer of an OutputFile: collects the text and hands it to the
// system in large writes, each checked; a write that fails stops the run
// through its OutputFile.
class FileBuffer : public std::streambuf {
 public:
  FileBuffer();
  void attach(int fd, FileCalls& calls, const std::string& name, OutputFile& owner);
  void detach() { fd_ = -1; }
  int fd() const { return fd_; }
  // Hands every pending byte to the system; false (error() set) when a
  // write failed.
  bool drain();
  int error() const { return error_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  std::vector<char> storage_;
  int fd_ = -1;
  int error_ = 0;
  FileCalls* calls_ = nullptr;
  const std::string* name_ = nullptr;
  OutputFile* owner_ = nullptr;
};

// Holds the buffer so that it is built before the stream that uses it.
struct FileBufferHolder {
  FileBuffer buffer;
};

}  // namespace output_detail

class OutputFile : private output_detail::FileBufferHolder, public std::ostream {
 public:
  explicit OutputFile(FileCalls& calls = system_file_calls());
  // An output that was not committed is discarded.
  ~OutputFile() override;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary beside name and makes the stream write into it;
  // messages of later failures go to console. With fixed_suffix the
  // temporary is the target's name followed by it, and a file that a
  // killed run left there is replaced; one that a running writer holds
  // is a fatal stop (EBUSY). A temporary that cannot be created is a
  // fatal stop.
  void open(const std::string& name, Console& console, std::string_view fixed_suffix = {});

  // Open, being written.
  bool is_open() const { return state_ == State::kOpen; }
  // Finished or committed: complete and closed.
  bool is_complete() const { return state_ == State::kFinished || state_ == State::kCommitted; }
  bool is_committed() const { return state_ == State::kCommitted; }
  // The final name as given to open, and where the data are until the
  // commit.
  const std::string& name() const { return name_; }
  const std::string& temporary() const { return temporary_; }

  // Flushes, syncs and closes the temporary; nothing to do unless open.
  // A failure is a fatal stop and removes the temporary.
  void finish();
  // Finishes the file when it is open, then renames the temporary over
  // the target; nothing to do unless open or finished.
  void commit();
  // Closes and removes the temporary of a file not committed; the stream
  // writes nothing from now on. Never fails.
  void discard() noexcept;

  // Removes the temporary, writes the message of the failure and throws
  // OutputFailure: the fatal stop of this output (reason the program's
  // own; empty, the system's text for the error number).
  [[noreturn]] void fail(int error_number, const std::string& reason = {});

  // What a commit of several outputs together (base/commit_together.h)
  // asks of each. It keeps the earlier file at each target under a name
  // of its own before the first rename, and puts it back when a later
  // rename fails; the steps go through this output's file calls and stop
  // as the output's own steps do.

  // The file that the rename replaces: name(), or the end of its links.
  const std::string& target() const { return target_; }
  // Finished and not yet committed: what such a commit puts in place.
  bool is_finished() const { return state_ == State::kFinished; }
  // The checks of open() again, each a fatal stop: that a rename could
  // replace the file at the target (replace_refusal), and that nothing
  // but a regular file stands there.
  void check_replaceable();
  void check_regular_target();
  // How the earlier file is kept until every output is in place, under a
  // name that a check drawn from it makes (checked_name, base/output_temporary.h):
  // kSwap reserves the name "TARGET.incomplete-CHECK" with an empty file and
  // swaps the finished file with it, so that the file system is found to
  // swap two files in one step and the finished file waits there until
  // commit_swapping() swaps it with the earlier file; kSecondName makes
  // "TARGET.earlier-CHECK" a second name of the earlier file (a hard link);
  // kCopy copies it, synced to the disk, under a temporary's name that
  // becomes "TARGET.earlier-CHECK" once the copy is whole. So a name
  // "TARGET.earlier-CHECK" never holds anything but a whole earlier file.
  enum class Keeping { kSwap, kSecondName, kCopy };
  // Keeps the earlier file at the target as how says; kept is its name
  // (empty for kSwap until the swap). 0, or -1 with errno set.
  int keep_earlier(Keeping how, std::string& kept);
  // Commits the finished file by swapping it with the earlier file (kept by
  // kSwap), which is then renamed to its kept name, kept; nothing to do
  // unless finished. Where that rename cannot be made the earlier file
  // stays under the temporary's name, which kept then gives.
  void commit_swapping(std::string& kept);
  // Takes back the commit of this output in a set that failed; the output
  // is closed from now on. Only while the target still bears the file
  // that the commit put there: the earlier file kept under earlier is
  // renamed back over it, or, with earlier empty (no file was there), the
  // new file is removed. 0; EEXIST when another file is in its place;
  // else the rename's error number.
  int take_back(const std::string& earlier) noexcept;
  // Where the messages of this output go.
  Console& console() const { return *console_; }

 private:
  friend class output_detail::FileBuffer;
  enum class State { kClosed, kOpen, kFinished, kCommitted };
  // fail() from the buffer, inside a write of the stream, which must still
  // pass the exception on (it marks itself bad on the way).
  [[noreturn]] void fail_in_stream(int error_number);
  // The stop for a target that is not a regular file; kind: what it is.
  [[noreturn]] void refuse(const std::string& kind);
  // The rename over the target (with swap, the swap), as commit() and
  // commit_swapping() make it.
  void put_in_place(bool swap);
  void close_and_remove() noexcept;
  void release_lock() noexcept;
  void stop_writing();

  FileCalls& calls_;
  Console* console_ = nullptr;
  State state_ = State::kClosed;
  // A second descriptor of the temporary that holds its lock from its
  // creation until the rename or the removal (the buffer's descriptor is
  // closed, checked, when the file is finished).
  int lock_fd_ = -1;
  std::string name_;    // as given
  std::string target_;  // what the rename replaces: name_, or the end of its links
  // Beside target_; a commit together may move the finished file to the
  // name of a kept copy (base/commit_together.h) before its rename.
  std::string temporary_;
  // A look at the file that the commit put in place, for take_back().
  struct stat placed_ {};
};

// Makes text the whole content of the file name, through an OutputFile.
// Returns false with the system's reason in error (no message, no stop)
// when the file cannot be written; nothing new is then left behind.
bool write_whole_file(const std::string& name, std::string_view text, std::string& error);

// The same with the fatal stop of an OutputFile on failure.
void write_output_file(Console& console, const std::string& name, std::string_view text);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_FILE_H_
