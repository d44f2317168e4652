/*
 * Forks a child that runs the piece and writes its text to a pipe, which the parent reads to the
 * end before judging the exit status.
 */
#include "tests/support/run_apart.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "base/write_all.h"

namespace support {

bool run_apart(const std::function<std::string()>& piece, std::string* report) {
  report->clear();
  int fds[2];
  if (pipe(fds) != 0) return false;
  // Text left in the buffers would be copied into the child and might come out twice.
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    close(fds[0]);
    _exit(write_all(fds[1], piece()) ? 0 : 1);
  }
  close(fds[1]);
  char buf[8192];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) report->append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  // Waiting before reading could hang: a child with more text than the pipe holds blocks in its
  // write.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace support
