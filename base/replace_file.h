// Replacing a data file whole, so that it is never left torn.
//
// The new bytes go to a hidden temporary file in the same directory
// (".NAME.XXXXXX"), are flushed to the disk and renamed over the file, and
// the rename is flushed too: a reader sees the old file or the new one
// whole, and a crash at any point leaves one of them.  A replacement that
// cannot be made leaves the file exactly as it was and no temporary file.
//
// The one policy for every data file the programs write: a shared file is
// replaced only inside its lock (base/file_lock.h), which the caller takes
// for the whole read-modify-write; when that lock cannot be had, reading
// goes on and the replacement is refused.  Writing without the lock could
// silently undo another node's or the sysop's change made at the same
// moment; a refused write is reported, loses nothing that was there, and
// can be made again.  Reading needs no lock, since a reader always sees a
// whole image: a door whose lock cannot be had (a read-only directory)
// still shows what the files hold.

#ifndef VORNIX_BASE_REPLACE_FILE_H_
#define VORNIX_BASE_REPLACE_FILE_H_

#include <cstddef>

#include "base/status.h"

enum class Replace {
  kAllowed,  // the file may already be there
  kNever,    // only a file that is not there yet is written
};

// Replaces the file at `path` with the `size` bytes of `data`.  SIGINT,
// SIGTERM and SIGHUP wait until the replacement is over, so that it is
// never cut off between its steps.  A file that is replaced keeps its
// permissions (and its owner where the process may set it); a new one gets
// the usual permissions for the process's umask.
//
// REQUIRES: where another process may replace the same file, a FileLock of
// `path` alive in this process, named the same way.
//
// Fails, with the file as it was, when that lock could not be had, the
// file is there but may not be written (even though the directory would
// let a rename replace it), `replace` is kNever and something of that name
// is there, the directory may not be written, or the disk is full.
Status replace_file(const char* path, const void* data, std::size_t size,
                    Replace replace = Replace::kAllowed);

// For tests: called between writing the temporary file and renaming it.
// Returning false makes the replacement fail there.  nullptr for none.
using ReplaceHook = bool (*)();
void set_replace_hook(ReplaceHook hook);

#endif  // VORNIX_BASE_REPLACE_FILE_H_
