// Where a receive that broke off keeps its bytes for the next try of the
// same file: ".dsz-partial/FILE" in the working directory, the directory
// private (0700) and hidden, like every name the door's file traffic
// never offers, lists or counts.  Only ZModem continues from them.
//
// A receive takes its file's partial out of the store with one rename into
// its own private receive directory and puts it back only when it breaks
// off again, so two transfers never share one, and nothing in the store
// is ever being written: removing a partial older than a week can never
// cut into a live transfer (none runs that long).

#ifndef VORNIX_TRANSFER_PARTIAL_STORE_H_
#define VORNIX_TRANSFER_PARTIAL_STORE_H_

#include <string>

namespace dsz {

// The store's directory (the name the door shares, kPartialUploadDir).
extern const char* const kPartialDir;

// Moves the partial of `file` (a bare name) to `to`.  True when there was
// one; false, with nothing moved, otherwise.
bool take_partial(const std::string& file, const std::string& to);

// Keeps the file at `from` as the partial of `file`, replacing an older
// one.  False when it cannot (`from` is then left where it is).
bool keep_partial(const std::string& from, const std::string& file);

// Removes the partial of `file`, if any.
void drop_partial(const std::string& file);

// Removes the partials whose last change is more than a week old.
void drop_stale_partials();

}  // namespace dsz

#endif  // VORNIX_TRANSFER_PARTIAL_STORE_H_
