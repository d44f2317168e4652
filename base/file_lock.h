// The lock a shared data file is read, changed and replaced inside.
//
// Several door nodes and the sysop's editor share the data files.  A data
// file NAME is guarded by an exclusive advisory lock on the hidden lock
// file ".NAME.lock" beside it.  Lock files are never deleted: deleting
// one while another process waits on it would let two processes each hold
// "the" lock, on two different files.
//
// The lock is reentrant within a process: a FileLock made while this
// process already holds the same file's lock is held at once, without
// waiting on itself.
// A file is known by the path it is named with: name it the same way
// each time.  The programs are single-threaded; the lock is not meant to
// order threads.

#ifndef VORNIX_BASE_FILE_LOCK_H_
#define VORNIX_BASE_FILE_LOCK_H_

#include <string>

#include "base/status.h"

// The lock file's path for data file `path`: "dir/NAME" gives
// "dir/.NAME.lock", a bare "NAME" gives ".NAME.lock".
std::string lock_file_path(const std::string& path);

// Holds the lock of data file `path` while it lives.  The constructor
// waits for the lock (a signal whose handler returns does not end
// the wait).  The lock file is
// made when missing (readable and writable by all, as the umask allows),
// and opened read-only when it may not be written, since a read-only lock
// file locks as well.
class FileLock {
 public:
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Whether the lock is held.  It is not when the lock file can be neither
  // made nor opened (a read-only directory without one, a lock file this
  // user may not read) or the system refuses the lock; status() says why.
  bool held() const { return status_.ok(); }
  const Status& status() const { return status_; }

  // Why a write to data file `path` must be refused now: a FileLock of
  // this process asked for its lock, is still alive and could not have it
  // (and no other holds it).  OK otherwise.
  static Status refusal(const std::string& path);

 private:
  std::string lock_path_;
  Status status_;
};

#endif  // VORNIX_BASE_FILE_LOCK_H_
