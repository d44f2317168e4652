#include "door/table_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/replace_file.h"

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
  return replace_file(name, image, size).ok();
}

void set_table_write_hook(TableWriteHook hook) { set_replace_hook(hook); }
