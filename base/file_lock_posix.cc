#include "base/file_lock_platform.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

namespace {

// Opens the lock file at `path`, made when missing; -1 with errno set.
int open_lock_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd >= 0) return fd;
  int refused = errno;  // the reason to give when it cannot be read either
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) errno = refused;
  return fd;
}

// Takes a record lock over the whole of `fd`, waiting for it: 0, else -1
// with errno set.  The Windows build run under wine locks a file with a
// record lock (wine's server takes it for the program), which flock never
// meets; this lock does, so the two builds exclude each other on one
// directory.  It belongs to the open file, as flock's does, so closing
// another descriptor of the file elsewhere in the process keeps it.  A
// read-only lock file takes a read lock, which still excludes every
// writer's lock.  A system or file system without record locks is left
// to flock alone.
int lock_records(int fd) {
  struct flock whole = {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;  // from the start, l_len 0: to any end
  for (;;) {
    if (fcntl(fd, F_OFD_SETLKW, &whole) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EBADF && whole.l_type == F_WRLCK) {
      whole.l_type = F_RDLCK;
      continue;
    }
    if (errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP) return 0;
    return -1;
  }
}

}  // namespace

const char kPathSeparators[] = "/";

// The lock is flock's, which every Linux copy of the door and a sysop's
// flock(1) take, and the record lock beside it for the Windows build.
LockFileHandle take_lock_file(const std::string& lock_path, Status* status) {
  int fd = open_lock_file(lock_path);
  if (fd < 0) {
    *status = Status::from_errno("open", lock_path, errno);
    return kNoLockFile;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r == 0) r = lock_records(fd);
  if (r != 0) {
    *status = Status::from_errno("lock", lock_path, errno);
    close(fd);
    return kNoLockFile;
  }
  return fd;
}

void release_lock_file(LockFileHandle lock) { close(static_cast<int>(lock)); }
