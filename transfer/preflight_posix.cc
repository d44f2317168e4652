/*
 * Probes the system with calls that change nothing, each answering yes or no.
 */
#include "transfer/preflight.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "transfer/program_io.h"

namespace dsz {

bool name_taken(const std::string& name) {
  struct stat st;
  // stat would follow a dangling link and fail.
  return lstat(name.c_str(), &st) == 0;
}

bool line_can_be_handed_over(int in, int out) {
  ProgramIo io;
  // A trial on dsz's own process shows whether the counts exist.
  if (!program_io(getpid(), &io)) return false;
  for (int fd : {in, out}) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !(S_ISSOCK(st.st_mode) || S_ISFIFO(st.st_mode))) return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || (flags & O_NONBLOCK) != 0) return false;
  }
  return true;
}

}  // namespace dsz
