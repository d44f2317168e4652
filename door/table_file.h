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

#include "base/file_lock.h"
#include "base/replace_file.h"

enum class TableRead {
  kOk,       // read (a short file leaves the rest of the image zero)
  kMissing,  // the file does not exist
  kError,    // it exists but cannot be read
};

// Reads at most `size` bytes of file `name` into `image`, zero-filling
// what the file lacks; bytes past `size` are ignored.
TableRead read_table(const char* name, void* image, std::size_t size);

// Replaces file `name` with the `size` bytes of `image`, under its lock.
// False, with the old file untouched, when it cannot be written (no lock
// to be had, read-only file or directory, disk full).
bool write_table(const char* name, const void* image, std::size_t size);

// Whether file `name` could be opened for reading now.
bool table_exists(const char* name);

// Holds the lock of table `name` while it lives.  When no lock can be had
// (a read-only directory) the caller still reads the table, and a write
// inside is refused.
class TableLock {
 public:
  explicit TableLock(const char* name) : lock_(name) {}
  bool held() const { return lock_.held(); }

 private:
  FileLock lock_;
};

// For tests: called between writing the temporary file and renaming it.
// Returning false makes the write fail there.
using TableWriteHook = ReplaceHook;
void set_table_write_hook(TableWriteHook hook);

#endif  // VORNIX_DOOR_TABLE_FILE_H_
