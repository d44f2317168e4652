// Child programs (od_spawn, whose contract is in toolkit.h): a transfer
// program takes over the caller's line while the session waits for it.

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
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
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/program_path.h"
#include "toolkit/attr.h"
#include "toolkit/line.h"
#include "toolkit/session.h"
#include "toolkit/toolkit.h"

namespace {

// How long a child told to stop gets before its whole group is killed.
// dsz stops its lrzsz program well within it, and lrzsz shares dsz's
// group, so after a hang-up nothing of a transfer outlives the door.
constexpr int kStopGraceMs = 400;

// Only there to wake a wait when the child ends.
void on_child(int) {}

long long now_ms() { return monotonic_ms(); }

std::vector<std::string> split_words(const char* command_line) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = command_line; *p != '\0'; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
      if (!word.empty()) words.push_back(word);
      word.clear();
    } else {
      word.push_back(*p);
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

std::string executable_dir() {
  char buf[PATH_MAX + 1];
  ssize_t n = readlink("/proc/self/exe", buf, PATH_MAX);
  if (n <= 0) return "";
  buf[n] = '\0';
  char* slash = std::strrchr(buf, '/');
  if (slash == nullptr) return "";
  *slash = '\0';
  return buf[0] == '\0' ? "/" : buf;
}

// The program's path, or "" when there is none to run.
std::string find_program(const std::string& name) {
  if (name.find('/') != std::string::npos) return is_program(name) ? name : "";
  std::string dir = executable_dir();
  if (!dir.empty() && is_program(dir + "/" + name)) return dir + "/" + name;
  const char* path = std::getenv("PATH");
  return find_on_path(name, path != nullptr ? path : kDefaultSearchPath);
}

const char* line_word() {
  switch (od_control.line_kind) {
    case kLineSocket:
      return od_control.telnet ? "telnet" : "raw";
    case kLineStdio:
    case kLineSerial:
      return "raw";
    case kLineLocal:
    case kLineNone:
    default:
      return "local";
  }
}

bool same_file(int a, int b) {
  struct stat sa, sb;
  if (a < 0 || b < 0 || fstat(a, &sa) != 0 || fstat(b, &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// In the child: closes every descriptor from 3 up.
void close_from_3() {
#ifdef SYS_close_range
  if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
  long max = sysconf(_SC_OPEN_MAX);
  if (max < 0 || max > 65536) max = 65536;
  for (int fd = 3; fd < max; ++fd) close(fd);
}

struct ChildPlan {
  std::string path;
  std::vector<std::string> words;
  int in = 0;
  int out = 1;
  bool keep_stderr = false;
  bool take_terminal = false;  // the line is our controlling terminal
  bool hosted = false;         // the BBS relays the line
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
  if (in < 0 || out < 0 || err < 0) _exit(127);
  if (dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
  close_from_3();

  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) signal(sig, SIG_DFL);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  setenv("VNX_LINE", line_word(), 1);
  if (plan.hosted) {
    setenv("VNX_LINE_HOSTED", "1", 1);
  } else {
    unsetenv("VNX_LINE_HOSTED");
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

// Waits for the child; true when it exited with status 0.  Ends the
// session (never returning) when a hang-up or shutdown signal comes.
bool wait_child(pid_t pid, const sigset_t* mask, bool* stopped) {
  while (!child_ended(pid)) {
    if (odk::stop_signal_pending()) {
      stop_group(pid, mask);
      *stopped = true;
      break;
    }
    pause_for_signal(1000, mask);
  }
  // Anything the child left behind in its group goes with it.
  kill(-pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return !*stopped && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Drops what the child left unread on the line: the tail of a transfer
// must not be taken for keys.
void discard_input(odk::Line* line, const sigset_t* mask) {
  if (line == nullptr) return;
  unsigned char buf[1024];
  for (int i = 0; i < 64; ++i) {
    if (line->read(buf, sizeof buf, 0, mask) <= 0) break;
  }
}

}  // namespace

bool od_spawn(const char* command_line) {
  ChildPlan plan;
  plan.words = split_words(command_line != nullptr ? command_line : "");
  if (plan.words.empty()) return false;
  plan.path = find_program(plan.words[0]);
  if (plan.path.empty()) return false;

  // Before od_init the program's own standard input and output are all
  // there is; a line that is gone has nothing to give.
  odk::Line* line = odk::line();
  if (line != nullptr) {
    if (line->in_fd() < 0 || line->out_fd() < 0) return false;
    plan.in = line->in_fd();
    plan.out = line->out_fd();
  }
  plan.keep_stderr = fcntl(2, F_GETFD) >= 0 && !same_file(2, plan.in) && !same_file(2, plan.out);
  plan.take_terminal = isatty(plan.in) && tcgetpgrp(plan.in) == getpgrp();
  plan.hosted = line != nullptr && odk::line_hosted();
  plan.parent = getpid();

  odk::flush();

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
  sigset_t wait_mask = old_mask;
  sigaddset(&wait_mask, SIGTTOU);
  for (int sig : {SIGCHLD, SIGHUP, SIGTERM, SIGINT}) sigdelset(&wait_mask, sig);

  bool ok = false;
  bool stopped = false;
  pid_t pid = fork();
  if (pid == 0) run_child(plan);
  if (pid > 0) {
    setpgid(pid, pid);
    if (plan.take_terminal) tcsetpgrp(plan.in, pid);
    ok = wait_child(pid, &wait_mask, &stopped);
    if (plan.take_terminal) tcsetpgrp(plan.in, getpgrp());
  }

  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  sigaction(SIGCHLD, &old_child_action, nullptr);

  // The child may have left the terminal in any mode and colour.
  if (line != nullptr) line->make_raw();
  odk::current_attr() = odk::kAttrUnknown;
  if (stopped) odk::poll_line();  // ends the session as a lost carrier
  discard_input(line, &wait_mask);
  odk::note_activity();
  return ok;
}
