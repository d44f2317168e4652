#include "transfer/send_dir.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/write_all.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

constexpr std::size_t kCopyChunk = 64 * 1024;

std::string failed(const std::string& what, int err) { return what + ": " + std::strerror(err); }

// The part of `file` after its last '/'.
std::string base_name(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

// A second name for the file open on `fd`.  The link is made from the
// open file itself, never from a name someone could change.  Refused,
// for one, for another user's file under protected hard links, across
// file systems, and for a file no longer in any directory.
bool link_open_file(int fd, const std::string& to) {
#ifdef __linux__
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, to.c_str(), AT_SYMLINK_FOLLOW) == 0;
#else
  (void)fd;
  (void)to;
  return false;
#endif
}

// Copies the bytes of `from` into `to`; false with *error set.
bool copy_bytes(int from, int to, std::string* error) {
  char buffer[kCopyChunk];
  off_t offset = 0;
  for (;;) {
    if (stop_signal() != 0) {
      *error = "stopped by signal " + std::to_string(stop_signal()) + " while copying the file to send";
      return false;
    }
    const ssize_t got = pread(from, buffer, sizeof buffer, offset);
    if (got == 0) return true;
    if (got < 0) {
      if (errno == EINTR) continue;
      *error = failed("cannot read the file to send", errno);
      return false;
    }
    if (!write_all(to, buffer, static_cast<std::size_t>(got))) {
      *error = failed("cannot copy the file to send", errno);
      return false;
    }
    offset += got;
  }
}

// A copy of the file open on `fd` at `to`, with its permission bits and
// times, so that the sender announces the same mode and date.
bool copy_open_file(int fd, const struct stat& st, const std::string& to, std::string* error) {
  const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    *error = failed("cannot copy the file to send", errno);
    return false;
  }
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  bool ok = copy_bytes(fd, out, error);
  if (ok && (fchmod(out, st.st_mode & 0777) != 0 || futimens(out, times) != 0)) {
    *error = failed("cannot copy the file to send", errno);
    ok = false;
  }
  if (close(out) != 0 && ok) {
    *error = failed("cannot copy the file to send", errno);
    ok = false;
  }
  if (!ok) unlink(to.c_str());
  return ok;
}

}  // namespace

bool SendDir::stage(const std::string& file, std::string* error) {
  // Without following a link: a link by the name (which could point
  // anywhere) is refused, not sent.  Non-blocking, so that a FIFO put
  // there cannot hold dsz.
  const int fd = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = errno == ELOOP ? file + " is a symbolic link; it is not sent" : failed(file, errno);
    return false;
  }
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!ok) {
    *error = file + " is not a regular file";
  } else {
    ok = stage_open(fd, base_name(file), error);
  }
  close(fd);
  return ok;
}

bool SendDir::stage_open(int fd, const std::string& name, std::string* error) {
  remove();
  if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
    *error = "cannot send as \"" + name + "\": not a plain name";
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *error = name + " is not a regular file";
    return false;
  }
  char templ[] = ".dsz-XXXXXX";
  if (mkdtemp(templ) == nullptr) {
    *error = failed("cannot make a directory to send from here", errno);
    return false;
  }
  dir_ = templ;
  chmod(templ, 0700);
  const std::string path = dir_ + "/" + name;
  if (!link_open_file(fd, path) && !copy_open_file(fd, st, path, error)) {
    remove();
    return false;
  }
  path_ = path;
  return true;
}

void SendDir::remove() {
  if (!path_.empty()) unlink(path_.c_str());
  if (!dir_.empty()) rmdir(dir_.c_str());
  path_.clear();
  dir_.clear();
}

}  // namespace dsz
