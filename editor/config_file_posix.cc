// VNXCFG.DAT read on this platform's calls.  The file is opened as named,
// through a link the sysop may have laid, and only read.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "editor/config_file.h"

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
