// Lines appended to a file that several runs share, such as the summary
// file: whole, under a lock, and taken back when the run's outputs could
// not be put in place.
#ifndef DOREK_BASE_SHARED_FILE_APPEND_H_
#define DOREK_BASE_SHARED_FILE_APPEND_H_

#include <sys/types.h>

#include <string>
#include <string_view>

#include "base/console.h"
#include "base/file_calls.h"

namespace dorek {

// Text appended to a file that several runs share (a summary file, one
// line a run), in one system write under an exclusive advisory lock
// (flock) on the file; when the file is empty under the lock, the header
// comes first in the same write. So runs that append to one file at once
// never tear a line, and only the run that finds the file empty writes
// the header. Until it is kept the text can be taken back: the lock is
// held from lock() to keep() or undo(), and undo() cuts the file back to
// its size from before and removes a file that lock() created. A symbolic
// link at the name is followed, as for an OutputFile. A file whose last
// line has no line end (cut short by a full disk, or edited by hand) gets
// one before the text, so that the text starts on a line of its own, and
// the console a note after the append:
//   NOTE:  Line N of "NAME" had no line end (it was cut short, or edited
//   by hand): the run's line starts on a line of its own after it. Check
//   that line: it may be incomplete.
// (one line); an undo() takes that line end back with the text.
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
  // The file's name as given.
  const std::string& name() const { return name_; }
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

// Appends text to the file name as a SharedFileAppend does, and keeps it.
// A failure is the fatal stop of an OutputFile; the file keeps what it
// held (a file that the call created is removed again).
void append_to_shared_file(const std::string& name, std::string_view header, std::string_view text,
                           Console& console, FileCalls& calls = system_file_calls());

}  // namespace dorek

#endif  // DOREK_BASE_SHARED_FILE_APPEND_H_
