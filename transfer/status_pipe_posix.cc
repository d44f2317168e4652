#include "transfer/status_pipe.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dsz {

bool status_pipe_usable(int fd) {
  struct stat st;
  if (fd <= 2 || fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) return false;
  // The pipe is dsz's alone: it must never wait on it.
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 &&
         fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

void send_status_line(int fd, const std::string& line) {
  if (line.size() >= PIPE_BUF) return;
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
}

}  // namespace dsz
