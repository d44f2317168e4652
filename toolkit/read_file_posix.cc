// Reading regular files on this platform's calls.

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "toolkit/read_file.h"

namespace odk {

ReadFile::~ReadFile() {
  if (fd_ >= 0) close(fd_);
}

bool ReadFile::open(const std::string& path) {
  // The new descriptor stays local until it passes the checks, so a failed open leaves a file
  // opened earlier in use.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  // Asking the descriptor, not the path, checks the very file that was opened. A directory also
  // opens read-only and is turned away here.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return false;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  size_ = static_cast<long long>(st.st_size);
  return true;
}

long ReadFile::read(void* buffer, std::size_t n) {
  // A signal that interrupts the call before any data came is no failure: the read is tried again.
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

long ReadFile::read_at(void* buffer, std::size_t n, long long offset) {
  for (;;) {
    ssize_t got = pread(fd_, buffer, n, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    return static_cast<long>(got);
  }
}

bool read_drop_text(const std::string& path, std::size_t limit, std::string* text, bool* cut,
                    std::string* reason) {
  // O_NONBLOCK: a FIFO by the file's name must not hang the door.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *reason = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *reason = "not a regular file";
    close(fd);
    return false;
  }
  // Failures above leave *text as it was; a read error below can leave part of the file in it.
  // *cut is set only on success.
  text->clear();
  char buf[8192];
  while (text->size() < limit) {
    std::size_t want = limit - text->size();
    // With a limit of 10000 the reads ask for 8192 and then 1808 bytes, so *text never outgrows
    // the limit.
    if (want > sizeof buf) want = sizeof buf;
    ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *reason = std::strerror(errno);
      close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<std::size_t>(n));
  }
  *cut = false;
  // A full *text does not tell whether the file ends there, so one more byte is tried: a file of
  // exactly `limit` bytes is not cut.
  if (text->size() >= limit) {
    char more;
    ssize_t n;
    while ((n = read(fd, &more, 1)) < 0 && errno == EINTR) {
    }
    *cut = n > 0;
  }
  close(fd);
  return true;
}

}  // namespace odk
