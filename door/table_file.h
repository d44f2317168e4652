// The door's binary data files (VNX.DAT, REQUESTS.DAT, SLIPS.DAT): each the
// exact image of one fixed-size table, read and written whole.
//
// A write never leaves a torn file and is made only under the table's lock
// (base/replace_file.h): a reader sees the old image or the new one and
// nothing between, and a write that cannot be made leaves the old file
// exactly as it was.
//
// Several nodes share the files.  Every read-modify-write holds the
// table's lock (an exclusive advisory lock on a hidden lock file beside
// it, ".NAME.lock", never deleted) from the read to the write, and never
// while waiting for the caller.

#ifndef VORNIX_DOOR_TABLE_FILE_H_
#define VORNIX_DOOR_TABLE_FILE_H_

#include <cstddef>
#include <memory>

#include "base/file_system.h"
#include "base/replace_file.h"
#include "base/status.h"

enum class TableRead {
  kOk,       // read (a short file leaves the rest of the image zero)
  kMissing,  // the file does not exist
  kError,    // it exists but cannot be read
};

// Every file the door reads or writes goes through the file system of
// base/file_system.h.  A failure is told to the caller in the command's
// own words; its reason ("operation path: reason") goes to the session
// log (log_file_failure, door/file_log.h), so the sysop can find why a
// notice appeared.

// Reads at most `size` bytes of file `name` into `image`, zero-filling
// what the file lacks; bytes past `size` are ignored.  A file that is a
// symbolic link is not read (kError).
TableRead read_table(const char* name, void* image, std::size_t size);

// Reads table file `name` for a reader that changes nothing (the log-on
// notice, the sysop's report), without its lock: a writer never changes
// the file where it lies but renames a whole new image over it, so the
// read sees one whole table, never part of a write, and waits for no
// writer.  The file must hold exactly `size` bytes, as every write leaves
// it; any other size is a damaged table.  kMissing when it is not there;
// kError with the reason in *why ("read NAME: reason", or "NAME: N bytes,
// not a whole table of SIZE") when it cannot be read or is damaged, the
// image then all zero.  Nothing is logged.
TableRead read_whole_table(const char* name, void* image, std::size_t size, Status* why);

// Replaces file `name` with the `size` bytes of `image`, under its lock.
// False, with the old file untouched, when it cannot be written (no lock
// to be had, read-only file or directory, disk full).
bool write_table(const char* name, const void* image, std::size_t size);

// Holds the lock of table `name` while it lives.  When no lock can be had
// (a read-only directory) the caller still reads the table, and a write
// inside is refused.
class TableLock {
 public:
  explicit TableLock(const char* name) : lock_(file_system().lock(name)) {}
  bool held() const { return lock_->held(); }

 private:
  std::unique_ptr<FileSystem::Lock> lock_;
};

// For tests: called between writing the temporary file and renaming it.
// Returning false makes the write fail there.
using TableWriteHook = ReplaceHook;
void set_table_write_hook(TableWriteHook hook);

#endif  // VORNIX_DOOR_TABLE_FILE_H_
