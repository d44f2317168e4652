// The programs a test left running, found through /proc.

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "tests/support/files.h"

namespace support {

// Counts the processes whose working directory is `dir` or below it. The path is resolved first
// because the cwd links in /proc hold resolved paths.
int processes_in(const std::string& dir) {
  char real[PATH_MAX];
  if (realpath(dir.c_str(), real) == nullptr) return 0;
  const std::string prefix = real;
  int count = 0;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return 0;
  while (dirent* e = readdir(proc)) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    char buf[PATH_MAX];
    const ssize_t n = readlink(("/proc/" + pid + "/cwd").c_str(), buf, sizeof buf - 1);
    // The process may have ended since it was listed, or its link may be unreadable.
    if (n <= 0) continue;
    const std::string cwd(buf, static_cast<std::size_t>(n));
    // The added slash keeps /tmp/ab from counting as inside /tmp/a.
    if (cwd == prefix || cwd.rfind(prefix + "/", 0) == 0) ++count;
  }
  closedir(proc);
  return count;
}

}  // namespace support
