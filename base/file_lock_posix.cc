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

}  // namespace

const char kPathSeparators[] = "/";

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
  if (r != 0) {
    *status = Status::from_errno("lock", lock_path, errno);
    close(fd);
    return kNoLockFile;
  }
  return fd;
}

void release_lock_file(LockFileHandle lock) { close(static_cast<int>(lock)); }
