/*
 * Takes a process's byte counts from one read of its /proc text; off Linux it returns false.
 */
#include "transfer/program_io.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace dsz {

bool program_io(pid_t pid, ProgramIo* io) {
#ifdef __linux__
  const std::string path = "/proc/" + std::to_string(pid) + "/io";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  // Leaves a byte for the terminator strstr needs.
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  // "rchar: N" and "wchar: N" are the first two lines.
  const char* r = std::strstr(buf, "rchar: ");
  const char* w = std::strstr(buf, "wchar: ");
  // 7 skips the label, so "rchar: 52" yields 52; on false, io->read may already be set.
  return r != nullptr && w != nullptr && std::sscanf(r + 7, "%llu", &io->read) == 1 &&
         std::sscanf(w + 7, "%llu", &io->written) == 1;
#else
  (void)pid;
  (void)io;
  return false;
#endif
}

}  // namespace dsz
