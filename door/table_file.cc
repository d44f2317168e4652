#include "door/table_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

TableWriteHook g_write_hook = nullptr;


}  // namespace

bool write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

TableRead read_table(const char* name, void* image, std::size_t size) {
  std::memset(image, 0, size);
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT ? TableRead::kMissing : TableRead::kError;
  char* p = static_cast<char*>(image);
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::read(fd, p + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return TableRead::kError;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  close(fd);
  return TableRead::kOk;
}

bool table_exists(const char* name) {
  int fd = open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool write_table(const char* name, const void* image, std::size_t size) {
  // A file that is there but may not be written stays as it is, even though
  // the directory would let a rename replace it.
  if (access(name, F_OK) == 0 && access(name, W_OK) != 0) return false;
  std::string tmp = std::string(".") + name + ".XXXXXX";
  int fd = mkstemp(&tmp[0]);
  if (fd < 0) return false;
  bool ok = write_all(fd, static_cast<const char*>(image), size) && fsync(fd) == 0;
  struct stat st;
  ok = (close(fd) == 0) && ok;
  if (ok) {
    // New files get ordinary permissions (mkstemp makes them private); an
    // existing file keeps its own.
    mode_t mode = 0666;
    if (stat(name, &st) == 0) {
      mode = st.st_mode & 07777;
    } else {
      mode_t mask = umask(0);
      umask(mask);
      mode &= ~mask;
    }
    chmod(tmp.c_str(), mode);
  }
  if (ok && g_write_hook != nullptr) ok = g_write_hook();
  if (ok) ok = rename(tmp.c_str(), name) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  // The rename itself reaches the disk, so a crash now cannot bring the
  // old image back.
  int dir = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

TableLock::TableLock(const char* name) {
  std::string path = std::string(".") + name + ".lock";
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return;
  while (flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(fd_);
      fd_ = -1;
      return;
    }
  }
}

TableLock::~TableLock() {
  if (fd_ >= 0) close(fd_);  // closing lets the lock go
}

void set_table_write_hook(TableWriteHook hook) { g_write_hook = hook; }
