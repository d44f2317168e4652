#include "transfer/lrzsz_process.h"

#include <fcntl.h>
#include <signal.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/program_path.h"
#include "base/write_all.h"
#include "transfer/stop_signals.h"

namespace dsz {
namespace {

// How long a program told to stop gets before it is killed: lrzsz answers
// SIGTERM at once, except for the sender's rare hang in its handler.
constexpr int kStopGraceMs = 200;

bool set_nonblocking(int fd) { return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0; }

void sleep_ms(int ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

// Closes every descriptor from `first` on.  Async-signal-safe.
void close_from(int first, int limit) {
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  (void)limit;
  closefrom(first);
#else
  for (int fd = first; fd < limit; ++fd) close(fd);
#endif
}

// In the child: `in` as 0 and `out` as 1 (the socket, or the caller's
// line), the log pipe as 2, the exec-error pipe as 3 (close-on-exec),
// nothing else; then the program.
[[noreturn]] void exec_child(int in, int out, int log, int exec_error, int fd_limit, const char* dir,
                             const char* path, char* const argv[], char* const envp[],
                             pid_t parent) {
#ifdef __linux__
  // Should dsz itself be killed, the program goes with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(127);
#else
  (void)parent;
#endif
  reset_signals_in_child();
  int err = 0;
  // `in` may be 0 and `out` 1 already; neither is ever 1 and 0.
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(log, 2) < 0 || dup2(exec_error, 3) < 0 ||
      fcntl(3, F_SETFD, FD_CLOEXEC) != 0) {
    err = errno;
  } else {
    close_from(4, fd_limit);
    if (chdir(dir) != 0) {
      err = errno;
    } else {
      execve(path, argv, envp);
      err = errno;
    }
  }
  write_all(3, &err, sizeof err);
  _exit(127);
}

// The descriptors of one start: the program's socket pair, its log pipe
// and the pipe on which a failed exec reports; closed unless taken.
struct StartFds {
  int pair[2] = {-1, -1};
  int log[2] = {-1, -1};
  int exec_error[2] = {-1, -1};

  StartFds() = default;
  StartFds(const StartFds&) = delete;
  StartFds& operator=(const StartFds&) = delete;
  ~StartFds() {
    for (int* fds : {pair, log, exec_error}) {
      for (int i = 0; i < 2; ++i) {
        if (fds[i] >= 0) close(fds[i]);
      }
    }
  }

  bool open(std::string* error) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0 ||
        pipe2(log, O_CLOEXEC) != 0 || pipe2(exec_error, O_CLOEXEC) != 0) {
      *error = std::string("cannot make the program's descriptors: ") + std::strerror(errno);
      return false;
    }
    return true;
  }

  void close_child_ends() {
    for (int* fd : {&pair[1], &log[1], &exec_error[1]}) close(take(fd));
  }

  static int take(int* fd) {
    const int taken = *fd;
    *fd = -1;
    return taken;
  }
};

}  // namespace

LrzszProcess::~LrzszProcess() {
  terminate();
  close_line();
  close_log();
}

bool LrzszProcess::start(const std::vector<std::string>& argv, const std::string& path,
                         const std::string& dir, std::string* error, int direct_in,
                         int direct_out) {
  name_ = argv.at(0);
  const std::string program = find_on_path(name_, path);
  if (program.empty()) {
    *error = "cannot find " + name_ + " on the PATH (is lrzsz installed?)";
    return false;
  }
  StartFds fds;
  if (!fds.open(error)) return false;
  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  const std::vector<std::string> env = {"PATH=" + path, "LC_ALL=C", "SHELL=/bin/sh"};
  std::vector<char*> c_argv, c_env;
  for (const auto& a : argv) c_argv.push_back(const_cast<char*>(a.c_str()));
  c_argv.push_back(nullptr);
  for (const auto& e : env) c_env.push_back(const_cast<char*>(e.c_str()));
  c_env.push_back(nullptr);
  const long open_max = sysconf(_SC_OPEN_MAX);
  const int fd_limit = (open_max < 0 || open_max > 65536) ? 65536 : static_cast<int>(open_max);
  const pid_t parent = getpid();

  pid_ = fork();
  if (pid_ < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    return false;
  }
  if (pid_ == 0) {
    exec_child(direct_in >= 0 ? direct_in : fds.pair[1], direct_out >= 0 ? direct_out : fds.pair[1],
               fds.log[1], fds.exec_error[1], fd_limit, dir.c_str(), program.c_str(),
               c_argv.data(), c_env.data(), parent);
  }
  fds.close_child_ends();
  line_ = StartFds::take(&fds.pair[0]);
  log_ = StartFds::take(&fds.log[0]);
  set_nonblocking(line_);
  set_nonblocking(log_);
  return exec_succeeded(fds.exec_error[0], program, error);
}

bool LrzszProcess::exec_succeeded(int exec_error, const std::string& program, std::string* error) {
  // The pipe closes on a successful exec; otherwise the child sends errno.
  int child_errno = 0;
  ssize_t got;
  do {
    got = read(exec_error, &child_errno, sizeof child_errno);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return true;
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  exited_ = true;
  *error = "cannot run " + program + ": " + std::strerror(child_errno);
  return false;
}

void LrzszProcess::close_line() {
  if (line_ >= 0) close(line_);
  line_ = -1;
}

void LrzszProcess::close_log() {
  if (log_ >= 0) close(log_);
  log_ = -1;
}

bool LrzszProcess::poll_exit() {
  if (exited_ || pid_ <= 0) return true;
  pid_t r;
  do {
    r = waitpid(pid_, &status_, WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_ || (r < 0 && errno == ECHILD)) exited_ = true;
  return exited_;
}

void LrzszProcess::terminate() {
  if (pid_ <= 0 || poll_exit()) return;
  // The program is not reaped until it has gone, so its pid cannot have
  // been reused by the time it is signalled.
  kill(pid_, SIGTERM);
  for (int waited = 0; waited < kStopGraceMs; waited += 10) {
    sleep_ms(10);
    if (poll_exit()) return;
  }
  kill(pid_, SIGKILL);
  while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
  }
  exited_ = true;
}

std::string describe_end(const std::string& program, int wait_status, const LrzszLog& log) {
  std::string what;
  if (WIFEXITED(wait_status)) {
    const int code = WEXITSTATUS(wait_status);
    if (code == 0) return "";
    if (code == 127) {
      what = program + " refused the file name the sender gave";
    } else if (code > 128 && code < 160) {
      what = program + " stopped on signal " + std::to_string(code - 128);
    } else {
      what = program + " failed (exit status " + std::to_string(code) + ")";
    }
  } else if (WIFSIGNALED(wait_status)) {
    what = program + " was killed by signal " + std::to_string(WTERMSIG(wait_status));
  } else {
    what = program + " ended abnormally";
  }
  const std::string tail = log.tail();
  return tail.empty() ? what : what + ": " + tail;
}

}  // namespace dsz
