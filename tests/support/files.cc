/*
 * Wraps whole-file reads and writes and directory listings for tests, and walks /proc to count
 * processes by working directory. The functions keep no state and report trouble through their
 * return values: false, the `missing` text, an empty list or 0.
 */
#include "tests/support/files.h"

#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace support {

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the stream's buffer, so a write that fails that late still shows in fail().
  f.close();
  return !f.fail();
}

std::string read_file(const std::string& path, const std::string& missing) {
  std::ifstream f(path, std::ios::binary);
  if (!f.is_open()) return missing;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

bool file_exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

int processes_in(const std::string& dir) {
  char real[PATH_MAX];
  // The cwd links in /proc hold resolved paths, so `dir` is resolved too before comparing.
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
    if (n <= 0) continue;
    const std::string cwd(buf, static_cast<std::size_t>(n));
    // The added slash keeps /tmp/ab from counting as inside /tmp/a.
    if (cwd == prefix || cwd.rfind(prefix + "/", 0) == 0) ++count;
  }
  closedir(proc);
  return count;
}

}  // namespace support
