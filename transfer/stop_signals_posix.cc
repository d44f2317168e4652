/*
 * Turns signals into a stored number and a byte in a non-blocking pipe. The handlers write these;
 * normal code polls signal_wake_fd(), drains it and reads stop_signal(). install_stop_signals()
 * has to come first: until then both pipe descriptors are -1.
 */
#include "transfer/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace dsz {
namespace {

volatile sig_atomic_t g_stop_signal = 0;
int g_wake[2] = {-1, -1};

// Signals whose action dsz sets or that a child must not inherit as ignored.
constexpr int kResetSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGCHLD, SIGALRM};

void wake() {
  // Keeps the interrupted code's errno intact.
  const int saved = errno;
  const char byte = 0;
  // A full pipe drops the byte but is readable already, so the wake-up still happens.
  ssize_t ignored = write(g_wake[1], &byte, 1);
  (void)ignored;
  errno = saved;
}

void on_stop(int sig) {
  // The first signal wins: SIGHUP followed by SIGTERM still reports SIGHUP.
  if (g_stop_signal == 0) g_stop_signal = sig;
  wake();
}

void on_child(int) { wake(); }

bool set_flags(int fd) {
  return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 &&
         fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0;
}

void handle(int sig, void (*handler)(int)) {
  struct sigaction sa = {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = (sig == SIGCHLD) ? SA_NOCLDSTOP | SA_RESTART : SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

}  // namespace

bool install_stop_signals() {
  if (pipe(g_wake) != 0) return false;
  if (!set_flags(g_wake[0]) || !set_flags(g_wake[1])) return false;
  handle(SIGHUP, on_stop);
  handle(SIGTERM, on_stop);
  handle(SIGINT, on_stop);
  handle(SIGCHLD, on_child);
  handle(SIGPIPE, SIG_IGN);
  // A mask inherited through exec could otherwise hold these signals back.
  sigset_t mask;
  sigemptyset(&mask);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
  return true;
}

int stop_signal() { return g_stop_signal; }

int signal_wake_fd() { return g_wake[0]; }

void clear_signal_wake() {
  char buf[64];
  // Ends with EAGAIN once empty, because set_flags() made the reading end non-blocking.
  while (read(g_wake[0], buf, sizeof buf) > 0) {
  }
}

void reset_signals_in_child() {
  struct sigaction sa = {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  for (int sig : kResetSignals) sigaction(sig, &sa, nullptr);
  sigset_t mask;
  sigemptyset(&mask);
  sigprocmask(SIG_SETMASK, &mask, nullptr);
}

}  // namespace dsz
