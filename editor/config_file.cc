#include "editor/config_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/file_lock.h"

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

Status write_config_file(const char* path, const ConfigRecord& config, Replace replace) {
  // The wait for the lock can still be ended by the sysop; the write cannot.
  FileLock lock(path);
  if (!lock.held()) return lock.status();
  return replace_file(path, &config, sizeof config, replace);
}
