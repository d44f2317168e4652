/*
 * Runs a program in a forked child with one end of a socket pair as its input and output, and
 * collects its exit status by polling. A negative status_ means no exit status has been collected;
 * wait() and the destructor both go by it.
 */
#include "tests/support/peer_program.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"

namespace support {

PeerProgram::PeerProgram(const std::vector<std::string>& argv, const std::string& dir) {
  signal(SIGPIPE, SIG_IGN);
  int pair[2];
  // Close-on-exec drops both original descriptors in the program, while the dup2 copies stay. Were
  // the test's end left open there, closing the line would not give the program the end of its
  // input.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
  const std::string log = logs_.file("stderr");
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_ = fork();
  if (pid_ < 0) std::abort();
  if (pid_ == 0) {
    const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (chdir(dir.c_str()) != 0 || err < 0 || dup2(pair[1], 0) < 0 || dup2(pair[1], 1) < 0 || dup2(err, 2) < 0)
      _exit(126);
    setenv("LC_ALL", "C", 1);
    setenv("SHELL", "/bin/sh", 1);
    unsetenv("LANGUAGE");
    unsetenv("ZMODEM_RESTRICTED");
    execvp(args[0], args.data());
    _exit(127);
  }
  // With this copy closed, the test reads the end of the line once the program has gone.
  close(pair[1]);
  fd_ = pair[0];
}

PeerProgram::~PeerProgram() {
  if (pid_ > 0 && status_ < 0) {  // still running
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  close_line();
}

void PeerProgram::close_line() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

int PeerProgram::wait(int timeout_ms) {
  for (int waited = 0; status_ < 0; waited += 10) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      // A program ended by SIGKILL (9) gives 137.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      break;
    }
    if (waited >= timeout_ms) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &raw, 0);
      status_ = -1;
      // status_ is -1 both here and before the end, so pid_ is what tells the destructor that the
      // child is already reaped.
      pid_ = -1;
      break;
    }
    usleep(10 * 1000);
  }
  return status_;
}

std::string PeerProgram::errors() const { return read_file(logs_.file("stderr")); }

}  // namespace support
