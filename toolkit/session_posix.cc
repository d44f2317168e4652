// The session's signals, waits, wall clock and log append on this
// platform's calls.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/write_all.h"
#include "toolkit/line.h"
#include "toolkit/session_platform.h"
#include "toolkit/session_signals_posix.h"

namespace odk {
namespace {

volatile sig_atomic_t g_hangup_signal = 0;
volatile sig_atomic_t g_term_signal = 0;
sigset_t g_wait_mask;
bool g_wait_mask_set = false;

void on_signal(int sig) {
  if (sig == SIGHUP) g_hangup_signal = 1;
  else g_term_signal = 1;
}

void on_fatal_signal(int sig) {
  // Crashes must not leave the caller's terminal raw.
  restore_terminals_from_signal();
  // The signal is blocked while its handler runs, so the raised one stays pending and kills the
  // program by default action on return.
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

void install_session_signals() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: a wait must come back and look at the flag
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  for (int sig : {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL}) {
    struct sigaction fa;
    std::memset(&fa, 0, sizeof fa);
    fa.sa_handler = on_fatal_signal;
    sigaction(sig, &fa, nullptr);
  }
  sigset_t block, old;
  sigemptyset(&block);
  sigaddset(&block, SIGHUP);
  sigaddset(&block, SIGTERM);
  sigaddset(&block, SIGINT);
  sigprocmask(SIG_BLOCK, &block, &old);
  g_wait_mask = old;
  sigdelset(&g_wait_mask, SIGHUP);
  sigdelset(&g_wait_mask, SIGTERM);
  sigdelset(&g_wait_mask, SIGINT);
  g_wait_mask_set = true;
}

const sigset_t* session_wait_mask() { return g_wait_mask_set ? &g_wait_mask : nullptr; }

bool hangup_signal_noted() { return g_hangup_signal != 0; }
bool shutdown_signal_noted() { return g_term_signal != 0; }

bool wait_for_input(const std::vector<int>& fds, int ms, std::vector<bool>* ready) {
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  int r = ppoll(polled.data(), polled.size(), &ts, session_wait_mask());
  if (r <= 0) return false;
  ready->assign(fds.size(), false);
  for (std::size_t i = 0; i < polled.size(); ++i) (*ready)[i] = polled[i].revents != 0;
  return true;
}

bool local_console_shows_ansi() {
  // A terminal says what it is in TERM; "dumb" shows codes as text.
  const char* term = std::getenv("TERM");
  return term != nullptr && std::strcmp(term, "dumb") != 0;
}

std::string local_time_stamp() {
  time_t t = time(nullptr);
  struct tm tm;
  localtime_r(&t, &tm);
  char stamp[32];
  strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
  return stamp;
}

void append_to_log(const char* path, const std::string& line) {
  // One write with O_APPEND puts the whole line at the end.
  int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return;
  write_all(fd, line);
  close(fd);
}

}  // namespace odk
