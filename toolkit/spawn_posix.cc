// Child programs on this platform's calls: fork and exec, a process
// group of the child's own, the terminal handed over and back, and the
// waits for its end that a hang-up or shutdown signal cuts short.

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "toolkit/child_program.h"
#include "toolkit/line.h"
#include "toolkit/session.h"

namespace {

// How long a child told to stop gets before its whole group is killed.
// dsz stops its lrzsz program well within it, and lrzsz shares dsz's
// group, so after a hang-up nothing of a transfer outlives the door.
constexpr int kStopGraceMs = 400;

// Only there to wake a wait when the child ends.
void on_child(int) {}

long long now_ms() { return monotonic_ms(); }

// In the child: closes every descriptor from `first` up.
void close_from(int first) {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
#endif
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = first; fd < max; ++fd) close(fd);
}

// The child's status pipe: its writing end becomes this descriptor.
constexpr int kStatusFd = 3;

struct ChildPlan {
  std::string path;
  std::vector<std::string> words;
  int in = 0;
  int out = 1;
  bool keep_stderr = false;
  bool take_terminal = false;  // the line is our controlling terminal
  bool hosted = false;         // the BBS relays the line
  bool double_ff = false;      // 0xFF toward the caller is doubled
  const char* line_word = "local";
  int status_fd = -1;  // the status pipe's writing end, -1 none
  pid_t parent = 0;
};

[[noreturn]] void run_child(const ChildPlan& plan) {
  setpgid(0, 0);
#ifdef __linux__
  // Should the door be killed outright, the child is told to stop.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != plan.parent) _exit(127);
#endif
  if (plan.take_terminal) tcsetpgrp(plan.in, getpid());  // SIGTTOU is blocked here
  // Move the line's descriptors out of the way, then into place.
  int in = fcntl(plan.in, F_DUPFD, 10);
  int out = fcntl(plan.out, F_DUPFD, 10);
  int err = plan.keep_stderr ? fcntl(2, F_DUPFD, 10) : open("/dev/null", O_WRONLY);
  int status = plan.status_fd >= 0 ? fcntl(plan.status_fd, F_DUPFD, 10) : -1;
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  if (status >= 0 && dup2(status, kStatusFd) < 0) status = -1;
  close_from(status >= 0 ? kStatusFd + 1 : kStatusFd);

  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  setenv("VNX_LINE", plan.line_word, 1);
  if (status >= 0) {
    setenv("VNX_STATUS_FD", "3", 1);
  } else {
    unsetenv("VNX_STATUS_FD");
  }
  const std::pair<const char*, bool> traits[] = {{"VNX_LINE_HOSTED", plan.hosted},
                                                 {"VNX_LINE_DOUBLE_FF", plan.double_ff}};
  for (const auto& trait : traits) {
    if (trait.second) {
      setenv(trait.first, "1", 1);
    } else {
      unsetenv(trait.first);
    }
  }
  std::vector<char*> argv;
  for (const std::string& w : plan.words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  execv(plan.path.c_str(), argv.data());
  _exit(127);
}

// Whether the child has ended, without reaping it (its pid, and so its
// process group's number, stay taken until it is reaped).
bool child_ended(pid_t pid) {
  siginfo_t info;
  std::memset(&info, 0, sizeof info);
  if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    return errno != EINTR;  // ECHILD: nothing left to wait for
  }
  return info.si_pid == pid;
}

// Waits up to `ms` for a signal: the child's end or one of the session's.
void pause_for_signal(int ms, const sigset_t* mask) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  ppoll(nullptr, 0, &ts, mask);
}

// Ends the child's whole group: asked first, then killed.  Leaves the
// child itself unreaped.
void stop_group(pid_t pid, const sigset_t* mask) {
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);  // should it not have reached its own group yet
  long long end = now_ms() + kStopGraceMs;
  while (!child_ended(pid) && now_ms() < end) pause_for_signal(50, mask);
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
}

// The child's status lines, read from the pipe as they come.
class StatusReader {
 public:
  explicit StatusReader(int fd) : fd_(fd) {}
  int fd() const { return fd_; }
  // Reads what is there and passes on each whole line.
  void read(const odk::ChildWatch& watch) {
    char buf[1024];
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n == 0) fd_ = -1;  // the child closed it: nothing more comes
    if (n > 0) lines_.feed(buf, static_cast<std::size_t>(n), watch);
  }

 private:
  int fd_;
  odk::StatusLines lines_;
};

// One wait for the child's end, a signal, a status line or a watched
// descriptor; serves what is ready.
void wait_once(const odk::ChildWatch& watch, StatusReader* status, const sigset_t* mask) {
  std::vector<int> watched = watch.fds ? watch.fds() : std::vector<int>();
  std::vector<pollfd> fds;
  fds.push_back({status->fd(), POLLIN, 0});
  for (int fd : watched) fds.push_back({fd, POLLIN, 0});
  timespec ts{1, 0};
  if (ppoll(fds.data(), fds.size(), &ts, mask) <= 0) return;
  if (fds[0].fd >= 0 && fds[0].revents != 0) status->read(watch);
  for (std::size_t i = 1; i < fds.size(); ++i) {
    if (fds[i].revents != 0 && watch.ready) watch.ready(fds[i].fd);
  }
}

// Waits for the child, serving `watch`; true when it exited with status
// 0.  Ends the child's group when a hang-up or shutdown signal comes.
bool wait_child(pid_t pid, const odk::ChildWatch& watch, int status_fd, const sigset_t* mask,
                bool* stopped) {
  StatusReader status(status_fd);
  while (!child_ended(pid)) {
    if (odk::stop_signal_pending()) {
      stop_group(pid, mask);
      *stopped = true;
      break;
    }
    wait_once(watch, &status, mask);
  }
  // Anything the child left behind in its group goes with it.
  kill(-pid, SIGKILL);
  int exit_status = 0;
  while (waitpid(pid, &exit_status, 0) < 0 && errno == EINTR) {
  }
  return !*stopped && WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0;
}

// The mask in force while waiting: the one outside the waits, SIGTTOU
// still held back, the child's end and the session's signals let in.
sigset_t wait_mask_from(const sigset_t& outside) {
  sigset_t mask = outside;
  sigaddset(&mask, SIGTTOU);
  for (int sig : {SIGCHLD, SIGHUP, SIGTERM, SIGINT}) sigdelset(&mask, sig);
  return mask;
}

}  // namespace

namespace odk {

std::string executable_directory() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  buf[n] = '\0';
  char* slash = std::strrchr(buf, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  return buf[0] == '\0' ? "/" : buf;
}

bool run_child_program(const ChildProgram& program, const ChildWatch& watch, bool* stopped) {
  ChildPlan plan;
  plan.path = program.path;
  plan.words = program.words;
  plan.in = program.in;
  plan.out = program.out;
  plan.line_word = program.line_word;
  plan.hosted = program.hosted;
  plan.double_ff = program.double_ff;
  plan.keep_stderr = fcntl(2, F_GETFD) >= 0 && !fd_same_file(2, plan.in) && !fd_same_file(2, plan.out);
  plan.take_terminal = isatty(plan.in) && tcgetpgrp(plan.in) == getpgrp();
  plan.parent = getpid();

  // SIGCHLD is held back outside the waits, as the session's own signals
  // are, so the child's end cannot slip between a look and a wait.
  struct sigaction child_action, old_child_action;
  std::memset(&child_action, 0, sizeof child_action);
  child_action.sa_handler = on_child;
  sigemptyset(&child_action.sa_mask);
  child_action.sa_flags = SA_NOCLDSTOP;
  sigaction(SIGCHLD, &child_action, &old_child_action);
  sigset_t hold, old_mask;
  sigemptyset(&hold);
  sigaddset(&hold, SIGCHLD);
  sigaddset(&hold, SIGTTOU);
  sigprocmask(SIG_BLOCK, &hold, &old_mask);
  sigset_t wait_mask = wait_mask_from(old_mask);

  // The status pipe: the child writes, the wait reads without waiting.
  int status_pipe[2] = {-1, -1};
  if (pipe2(status_pipe, O_CLOEXEC) == 0) {
    fcntl(status_pipe[0], F_SETFL, fcntl(status_pipe[0], F_GETFL) | O_NONBLOCK);
    fcntl(status_pipe[1], F_SETFL, fcntl(status_pipe[1], F_GETFL) | O_NONBLOCK);
    plan.status_fd = status_pipe[1];
  }

  bool ok = false;
  pid_t pid = fork();
  if (pid == 0) run_child(plan);
  if (status_pipe[1] >= 0) close(status_pipe[1]);
  if (pid > 0) {
    setpgid(pid, pid);
    if (plan.take_terminal) tcsetpgrp(plan.in, pid);
    ok = wait_child(pid, watch, status_pipe[0], &wait_mask, stopped);
    if (plan.take_terminal) tcsetpgrp(plan.in, getpgrp());
  }
  if (status_pipe[0] >= 0) close(status_pipe[0]);

  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGCHLD, &old_child_action, nullptr);
  return ok;
}

}  // namespace odk
