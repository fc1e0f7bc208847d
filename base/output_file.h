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
// recognisable names, never a cut file under NAME.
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
// only a file's owner may replace it.
//
// Every failure is a fatal stop that names the file: the console line
//   FATAL: Cannot write output file "NAME": REASON.
// (REASON the system's text, "No space left on device"), then an
// OutputFailure, a ProgramStop with status 1. A write fails at once, in
// the `<<` whose data no longer fit the buffer; a file's last data fail
// in finish() or commit().
#ifndef DOREK_BASE_OUTPUT_FILE_H_
#define DOREK_BASE_OUTPUT_FILE_H_

#include <signal.h>
#include <sys/types.h>

#include <ostream>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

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

// The system calls through which an output's data reach the disk. The
// programs use system_file_calls(); a test passes a stand-in that fails
// them, by name (an output's final name, as given) to fail one output
// only. Each returns what the system call returns, with errno set on
// failure.
class FileCalls {
 public:
  virtual ~FileCalls() = default;
  virtual ssize_t write(const std::string& name, int fd, const char* data, size_t size);
  virtual int fsync(const std::string& name, int fd);
  virtual int close(const std::string& name, int fd);
  // Renames from over to, as rename(2).
  virtual int rename(const std::string& name, const std::string& from, const std::string& to);
  // Swaps the files at from and to, both there, in one step (renameat2
  // with RENAME_EXCHANGE); a file system that cannot swap fails with
  // EINVAL.
  virtual int exchange(const std::string& name, const std::string& from, const std::string& to);
};

// The calls themselves (a stateless object shared by every output).
FileCalls& system_file_calls();

// The message of a failure: "FATAL: Cannot write output file "name":
// reason." with the system's text for the error number.
std::string output_failure_message(const std::string& name, int error_number);

// Writes that message to the console and throws OutputFailure.
[[noreturn]] void output_failure(Console& console, const std::string& name, int error_number);

// The file that writing name replaces: name itself, or the end of the
// chain of symbolic links at name.
std::string link_target(const std::string& name);

// Whether the names a and b lead to one file: the same device and inode
// when both are there (so also through symbolic links, or as two hard
// links of one file); else the same absolute path once the links at them
// are followed (link_target) and the folders above resolved, which a file
// made at either name would have.
bool same_file(const std::string& a, const std::string& b);

// A file that a run reads or writes, and what it is to the run ("output",
// "lock file", "input file"), for check_not_own_file.
struct OwnFile {
  std::string name;
  std::string_view role;
};

// Stops as an OutputFile does when the file name, which the run appends
// to (a summary file), is or leads to one of the run's own files
// (same_file): the console lines
//   FATAL: Cannot write output file "NAME": It is the same file as the
//   run's ROLE "OWN".
//   NOTE:  The run writes nothing; give a summary file that is not one of
//   its own files.
// (each one line). Its line would be lost as the run replaces an output,
// or go into its input; on its lock file it would wait for ever. For a
// check before any work.
void check_not_own_file(const std::string& name, std::span<const OwnFile> own, Console& console);

// The reason given for an output name that something other than a regular
// file holds: "It is KIND, not a regular file", KIND as special_file_kind
// (base/platform.h) says.
std::string not_regular_reason(const std::string& kind);

class OutputFile;

namespace output_detail {

// Puts finished outputs in place together (commit_together).
class Commits;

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

 private:
  friend class output_detail::FileBuffer;
  friend class output_detail::Commits;
  enum class State { kClosed, kOpen, kFinished, kCommitted };
  // Removes the temporary, writes the message and throws OutputFailure;
  // in_stream: called by the buffer, inside a write of the stream.
  [[noreturn]] void fail(int error_number, bool in_stream = false);
  // The same with the program's own reason.
  [[noreturn]] void fail(int error_number, const std::string& reason);
  // The same for a target that is not a regular file; kind: what it is.
  [[noreturn]] void refuse(const std::string& kind);
  void close_and_remove() noexcept;
  void release_lock() noexcept;
  void stop_writing();
  // Commits a finished file as commit() does, keeping the file that the
  // rename replaces under a name of its own (earlier_), so that
  // put_back_earlier() can undo the commit until keep_new() is called.
  void commit_keeping_earlier();
  // Puts the file that was there before the commit back in place (none:
  // the new file goes); nothing unless committed by
  // commit_keeping_earlier(). Never fails.
  void put_back_earlier() noexcept;
  // Removes the earlier file kept by commit_keeping_earlier(). Never fails.
  void keep_new() noexcept;

  FileCalls& calls_;
  Console* console_ = nullptr;
  State state_ = State::kClosed;
  // A second descriptor of the temporary that holds its lock from its
  // creation until the rename or the removal (the buffer's descriptor is
  // closed, checked, when the file is finished).
  int lock_fd_ = -1;
  std::string name_;       // as given
  std::string target_;     // what the rename replaces: name_, or the end of its links
  std::string temporary_;  // beside target_
  // After commit_keeping_earlier(): the name under which the file that
  // was replaced lies (empty: none was kept), whether no file was there,
  // and the committed file itself (device and inode), which only a
  // put_back replaces or removes.
  std::string earlier_;
  bool none_earlier_ = false;
  dev_t committed_device_ = 0;
  ino_t committed_inode_ = 0;
};

// While the object lives, the signals that ask a program to stop (SIGHUP,
// SIGINT, SIGQUIT, SIGTERM) are held back on the calling thread; one that
// came meanwhile takes effect as the object goes. For a step that a stop
// must not cut in two.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Puts outputs that belong together in place: finishes each (a failure is
// the fatal stop of an OutputFile, with none of them renamed yet), checks
// again that each file they replace can be replaced (check_can_replace),
// then commits each in the order given with the stop signals held, so that
// a run stopped on the way leaves either all of them new or all of them as
// they were. Each file that a rename replaces is kept under a temporary's
// name (swapped with the new file in one step where the file system can,
// else by a second name made before the rename; where neither can be had,
// that file cannot be put back) until every rename has been made: when one
// fails, the files already replaced are put back (and a new file where
// none was is removed) before the stop, and after the last rename the
// earlier files go. (A kill that cannot be held, SIGKILL, may still come
// among the renames: the order given says which files can then be new; the
// earlier files are left under their temporaries' names, for the next
// run's clean-up.)
void commit_together(std::span<OutputFile* const> outputs);

// Text appended to a file that several runs share (a summary file, one
// line a run), in one system write under an exclusive advisory lock
// (flock) on the file; when the file is empty under the lock, the header
// comes first in the same write. So runs that append to one file at once
// never tear a line, and only the run that finds the file empty writes
// the header. Until it is kept the text can be taken back: the lock is
// held from lock() to keep() or undo(), and undo() cuts the file back to
// its size from before and removes a file that lock() created. A symbolic
// link at the name is followed, as for an OutputFile.
class SharedFileAppend {
 public:
  SharedFileAppend(std::string name, Console& console, FileCalls& calls = system_file_calls());
  // An append that was not kept is taken back.
  ~SharedFileAppend() { undo(); }
  SharedFileAppend(const SharedFileAppend&) = delete;
  SharedFileAppend& operator=(const SharedFileAppend&) = delete;

  // Opens the file, creating it when missing, and takes its lock, waiting
  // while another run holds it. A file that its creator removed meanwhile
  // (a run whose line failed) is passed by for the one that bears the name.
  void lock();
  // Takes the lock unless held, writes header (when the file is empty)
  // and text in one write, syncs and closes the file, each checked; the
  // lock stays held. Once a call.
  void append(std::string_view header, std::string_view text);
  // The text stays; the lock is released.
  void keep() noexcept;
  // Takes the text back, and the file too when lock() created it and it
  // holds nothing else; the lock is released. Nothing when kept or when
  // nothing was locked. Never fails.
  void undo() noexcept;
  // The file itself could not be locked or written (a fatal stop was
  // made); false after an undo() for a failure elsewhere.
  bool failed() const { return failed_; }

 private:
  // Takes the text and the file back (undo) and makes the fatal stop of
  // an OutputFile.
  [[noreturn]] void fail(int error_number);

  std::string name_;  // as given
  std::string path_;  // the end of its links
  Console& console_;
  FileCalls& calls_;
  int fd_ = -1;       // written through calls_, closed by append()
  int lock_fd_ = -1;  // holds the lock from lock() to keep() or undo()
  bool created_ = false;
  bool done_ = false;  // kept or taken back
  bool failed_ = false;
  off_t size_before_ = 0;
};

// Puts outputs in place together with a line that records them in a
// shared file: finishes each output (a failure leaves the shared file
// untouched), takes the file's lock, and then, with the stop signals
// held, appends the line and renames the outputs in the order given, as
// the call above does. So no run leaves a line for outputs that are not
// in place, nor outputs in place whose line could not be written: a
// failed append renames nothing, and a rename that fails puts back the
// files already replaced and takes the line back.
void commit_together(std::span<OutputFile* const> outputs, SharedFileAppend& record,
                     std::string_view header, std::string_view text);

// Appends text to the file name as a SharedFileAppend does, and keeps it.
// A failure is the fatal stop of an OutputFile; the file keeps what it
// held (a file that the call created is removed again).
void append_to_shared_file(const std::string& name, std::string_view header, std::string_view text,
                           Console& console, FileCalls& calls = system_file_calls());

// Stops as an OutputFile does when text could not be appended to the file
// name: something other than a regular file is there, the file cannot be
// opened for writing, or it is missing and its folder takes no new file.
// For a check before any work; that the disk has room is found only when
// the text is written.
void check_can_append(const std::string& name, Console& console);

// Stops as an OutputFile does when one of names leads to a file that a
// rename could not replace: one that the process may not write (REASON
// the system's), and one that another user owns in a folder where only a
// file's owner, the folder's or a privileged process may replace it (a
// sticky folder such as the system's folder for temporary files): "FATAL:
// Cannot write output file "NAME": Operation not permitted: it belongs to
// another user, in a folder where only a file's owner may replace it." A name
// that leads to nothing yet passes. For a check before any work.
void check_can_replace(const std::vector<std::string>& names, Console& console);

// Stops as an OutputFile does when the temporary that an OutputFile opened
// with fixed_suffix would take in place of a leftover (beside the file
// that name leads to) may be a running writer's: one whose lock another
// holds (REASON "Device or resource busy"), and one that cannot be opened
// or locked to see (another user's): "FATAL: Cannot write output file
// "NAME": Its temporary file "TEMPORARY" may be a running program's (it
// cannot be opened: Permission denied)." Removes nothing. For a check
// before any work.
void check_fixed_temporary(const std::string& name, std::string_view fixed_suffix,
                           Console& console);

// Makes text the whole content of the file name, through an OutputFile.
// Returns false with the system's reason in error (no message, no stop)
// when the file cannot be written; nothing new is then left behind.
bool write_whole_file(const std::string& name, std::string_view text, std::string& error);

// The same with the fatal stop of an OutputFile on failure.
void write_output_file(Console& console, const std::string& name, std::string_view text);

// Removes the temporaries that runs killed while writing one of names
// left beside it and beside the file that the name leads to
// (link_target): "NAME.incomplete" and "NAME.incomplete-XXXXXX", each only
// when no writer holds its lock any more, so a temporary that another
// running program writes stays, and so does one that cannot be opened or
// locked to see. Never fails.
void remove_leftover_temporaries(const std::vector<std::string>& names);

}  // namespace dorek

#endif  // DOREK_BASE_OUTPUT_FILE_H_
