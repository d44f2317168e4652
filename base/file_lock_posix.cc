#include "base/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

namespace {

// What this process has of one lock file.
struct Entry {
  int fd = -1;       // the open lock file, while held; closing it lets go
  int holders = 0;   // FileLocks holding it
  int refusals = 0;  // FileLocks alive that could not have it
  Status reason;     // why the latest of those could not
};

std::map<std::string, Entry>& entries() {
  static std::map<std::string, Entry> by_path;
  return by_path;
}

// Opens the lock file at `path`, made when missing; -1 with errno set.
int open_lock_file(const std::string& path) {
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd >= 0) return fd;
  int refused = errno;  // the reason to give when it cannot be read either
  fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) errno = refused;
  return fd;
}

// Takes the lock on `path`, waiting for it; the open lock file, or -1 with
// the reason in *status.
int take_lock(const std::string& path, Status* status) {
  int fd = open_lock_file(path);
  if (fd < 0) {
    *status = Status::from_errno("open", path, errno);
    return -1;
  }
  int r;
  do {
    r = flock(fd, LOCK_EX);
  } while (r != 0 && errno == EINTR);
  if (r != 0) {
    *status = Status::from_errno("lock", path, errno);
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::string lock_file_path(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return "." + path + ".lock";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".lock";
}

FileLock::FileLock(const std::string& path) : lock_path_(lock_file_path(path)) {
  Entry& e = entries()[lock_path_];
  if (e.holders == 0) e.fd = take_lock(lock_path_, &status_);
  if (status_.ok()) {
    ++e.holders;
  } else {
    ++e.refusals;
    e.reason = status_;
  }
}

FileLock::~FileLock() {
  auto it = entries().find(lock_path_);
  Entry& e = it->second;
  if (held()) {
    if (--e.holders == 0) {
      close(e.fd);
      e.fd = -1;
    }
  } else {
    --e.refusals;
  }
  if (e.holders == 0 && e.refusals == 0) entries().erase(it);
}

Status FileLock::refusal(const std::string& path) {
  auto it = entries().find(lock_file_path(path));
  if (it == entries().end() || it->second.holders > 0 || it->second.refusals == 0) {
    return Status();
  }
  return it->second.reason;
}
