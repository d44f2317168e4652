#include "editor/config_file.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "dir/NAME" as its directory ("." for a bare name) and its base name.
void split_path(const std::string& path, std::string* dir, std::string* base) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *base = path;
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *base = path.substr(slash + 1);
  }
}

bool write_all(int fd, const void* data, std::size_t n) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return true;
}

// Holds the signals that end the program for as long as it lives, so that
// a write is never cut off between its steps.
class SignalHold {
 public:
  SignalHold() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &old_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t old_;
};

// An exclusive advisory lock on a lock file, held for as long as it lives.
class FileLock {
 public:
  explicit FileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd_ < 0) fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return;
    int r;
    do {
      r = flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    locked_ = r == 0;
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes the record into a fresh temporary file in `dir` and makes it safe
// on the disk.  On success *tmp_path names it; on failure nothing is left.
bool write_temporary(const std::string& dir, const std::string& base,
                     const ConfigRecord& config, const struct stat* old,
                     std::string* tmp_path) {
  std::string name = dir + "/." + base + ".XXXXXX";
  int fd = mkstemp(&name[0]);
  if (fd < 0) return false;
  bool ok = true;
  if (old != nullptr) {
    // Keep the owner when allowed (a sysop editing as root); the mode always.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Not allowed: the file becomes the editing user's, as any new file would.
    }
    ok = fchmod(fd, old->st_mode & 07777) == 0;
  } else {
    ok = fchmod(fd, new_file_mode()) == 0;
  }
  ok = ok && write_all(fd, &config, sizeof config);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  if (!ok) {
    unlink(name.c_str());
    return false;
  }
  *tmp_path = name;
  return true;
}

void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename is done; a failure here cannot undo it
  close(fd);
}

}  // namespace

bool read_config_file(const char* path, ConfigRecord* config) {
  std::memset(config, 0, sizeof *config);
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  char* p = reinterpret_cast<char*>(config);
  std::size_t got = 0;
  while (got < sizeof *config) {
    ssize_t n = read(fd, p + got, sizeof *config - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // what is missing stays zero
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return true;
}

bool write_config_file(const char* path, const ConfigRecord& config, Replace replace) {
  std::string dir, base;
  split_path(path, &dir, &base);
  // The wait for the lock can still be ended by the sysop; the write cannot.
  FileLock lock(dir + "/." + base + ".lock");
  if (!lock.locked()) return false;
  SignalHold hold;

  // A file that is there must be writable by us: rename would replace even
  // a read-only one.
  struct stat old;
  bool exists = false;
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    exists = fstat(fd, &old) == 0;
    close(fd);
    if (!exists) return false;
  } else if (errno != ENOENT) {
    return false;
  }
  struct stat link_stat;
  if (replace == Replace::kNever && (exists || lstat(path, &link_stat) == 0)) return false;

  std::string tmp;
  if (!write_temporary(dir, base, config, exists ? &old : nullptr, &tmp)) return false;
  if (rename(tmp.c_str(), path) != 0) {
    unlink(tmp.c_str());
    return false;
  }
  sync_directory(dir);
  return true;
}
