#include "base/replace_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "base/file_lock.h"
#include "base/write_all.h"

namespace {

ReplaceHook g_hook = nullptr;

// Holds the signals that end the programs for as long as it lives.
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

// "dir/NAME" as its directory ("." for a bare name) and the temporary
// file's pattern beside it.
void split_path(const std::string& path, std::string* dir, std::string* pattern) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) {
    *dir = ".";
    *pattern = "." + path + ".XXXXXX";
  } else {
    *dir = slash == 0 ? "/" : path.substr(0, slash);
    *pattern = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".XXXXXX";
  }
}

mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Whether something is at `path` and, for a file, that it may be written;
// *old gets its status.  A failure says why it may not be replaced.
Status look_at_old(const char* path, bool* exists, struct stat* old) {
  *exists = false;
  int fd = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Status();
    return Status::from_errno("open", path, errno);
  }
  int r = fstat(fd, old);
  int err = errno;
  close(fd);
  if (r != 0) return Status::from_errno("stat", path, err);
  *exists = true;
  return Status();
}

// Writes the bytes into a fresh temporary file from `pattern` and makes
// them safe on the disk.  On success *tmp names it; on failure nothing is
// left.
Status write_temporary(const std::string& pattern, const void* data, std::size_t size,
                       const struct stat* old, std::string* tmp) {
  std::string name = pattern;
  int fd = mkstemp(&name[0]);
  if (fd < 0) return Status::from_errno("create", pattern, errno);
  Status s;
  if (old != nullptr) {
    // Keep the owner when allowed (a sysop working as root); the mode always.
    if (fchown(fd, old->st_uid, old->st_gid) != 0) {
      // Not allowed: the file becomes this user's, as any new file would.
    }
    if (fchmod(fd, old->st_mode & 07777) != 0) s = Status::from_errno("chmod", name, errno);
  } else if (fchmod(fd, new_file_mode()) != 0) {
    s = Status::from_errno("chmod", name, errno);
  }
  if (s.ok() && !write_all(fd, data, size)) s = Status::from_errno("write", name, errno);
  if (s.ok() && fsync(fd) != 0) s = Status::from_errno("fsync", name, errno);
  if (close(fd) != 0 && s.ok()) s = Status::from_errno("close", name, errno);
  if (s.ok() && g_hook != nullptr && !g_hook()) {
    s = Status::failure("write " + name + ": stopped before the rename");
  }
  if (!s.ok()) {
    unlink(name.c_str());
    return s;
  }
  *tmp = name;
  return s;
}

void sync_directory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);  // the rename is done; a failure here cannot undo it
  close(fd);
}

}  // namespace

Status replace_file(const char* path, const void* data, std::size_t size, Replace replace) {
  Status s = FileLock::refusal(path);
  if (!s.ok()) return s;
  SignalHold hold;

  bool exists;
  struct stat old;
  s = look_at_old(path, &exists, &old);
  if (!s.ok()) return s;
  struct stat link;
  if (replace == Replace::kNever && (exists || lstat(path, &link) == 0)) {
    return Status::from_errno("create", path, EEXIST);
  }
  std::string dir, pattern, tmp;
  split_path(path, &dir, &pattern);
  s = write_temporary(pattern, data, size, exists ? &old : nullptr, &tmp);
  if (!s.ok()) return s;
  if (rename(tmp.c_str(), path) != 0) {
    s = Status::from_errno("rename", tmp + " to " + path, errno);
    unlink(tmp.c_str());
    return s;
  }
  // The rename itself reaches the disk, so a crash now cannot bring the
  // old file back.
  sync_directory(dir);
  return s;
}

void set_replace_hook(ReplaceHook hook) { g_hook = hook; }
