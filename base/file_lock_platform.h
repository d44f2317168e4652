// The system's side of the file lock (base/file_lock.h): a lock file
// opened and locked, and let go.  One twin per system.

#ifndef VORNIX_BASE_FILE_LOCK_PLATFORM_H_
#define VORNIX_BASE_FILE_LOCK_PLATFORM_H_

#include <cstdint>
#include <string>

#include "base/paths.h"
#include "base/status.h"

// An open, locked lock file; kNoLockFile for none.
using LockFileHandle = std::intptr_t;
constexpr LockFileHandle kNoLockFile = -1;

// Opens the lock file `lock_path` (made when missing; opened read-only
// when it may not be written) and takes its exclusive lock, waiting for
// it.  kNoLockFile, with the reason in *status, when either fails.
LockFileHandle take_lock_file(const std::string& lock_path, Status* status);

// Lets the lock go and closes the file.
void release_lock_file(LockFileHandle lock);

#endif  // VORNIX_BASE_FILE_LOCK_PLATFORM_H_
