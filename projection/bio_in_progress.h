// A .bio file that a bootstrap run of dorek7 has not yet put in place: the
// run writes it under a temporary name (kPartialBioSuffix) and holds the
// lock of its outputs (output_lock_name) while it works, and only a
// complete run renames the temporary to the .bio file. So when dorekp
// finds no .bio file, or an empty one, a running bootstrap is the likely
// cause, and the message says so rather than leave the analyst to wonder.
#ifndef DOREK_PROJECTION_BIO_IN_PROGRESS_H_
#define DOREK_PROJECTION_BIO_IN_PROGRESS_H_

#include <string>

#include "base/file_calls.h"

namespace dorek {

// The note after dorekp's "not found" or "is empty" of the .bio file
// bio_name (its full name): that a bootstrap run is still writing it (the
// holder's mark is on the lock of the .bio file, base/lock_mark.h), or that
// a run that did not end left its temporary; empty when neither is so.
// Where the mark cannot be seen (a file system without such locks, a lock
// file that cannot be opened) while the lock file or the temporary is
// there, or where the lock file is there without the mark and with its
// holder's sign that it could set none, that whether a bootstrap still
// writes it cannot be told, and what to do in either case. A lock file
// that no holder marked or signed (one that a run of an earlier build left
// behind) is no running bootstrap's. The lock is looked at (through calls), never
// taken: a lock taken even for a moment could make a bootstrap that starts
// then find its outputs busy.
std::string bio_being_written_note(const std::string& bio_name,
                                   FileCalls& calls = system_file_calls());

}  // namespace dorek

#endif  // DOREK_PROJECTION_BIO_IN_PROGRESS_H_
