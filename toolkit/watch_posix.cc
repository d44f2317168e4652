// The sysop's console client on this platform's calls.

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "base/write_all.h"
#include "toolkit/watch_platform.h"

namespace odk {
namespace {

// The handler may run between any two instructions, so it only sets this flag, of a type that can
// be written whole there.
volatile sig_atomic_t g_stop = 0;

void on_stop_signal(int) { g_stop = 1; }

}  // namespace

struct SysopTerminal::Saved {
  bool raw = false;
  termios modes;
};

SysopTerminal::SysopTerminal() : saved_(new Saved) {
  // True only when the modes were really read, so the destructor never restores unset ones.
  saved_->raw = isatty(0) && tcgetattr(0, &saved_->modes) == 0;
  if (saved_->raw) {
    termios t = saved_->modes;
    cfmakeraw(&t);
    tcsetattr(0, TCSAFLUSH, &t);
  }
}

SysopTerminal::~SysopTerminal() {
  // TCSAFLUSH also drops keys not yet read, so they don't reach whatever uses the terminal next.
  if (saved_->raw) tcsetattr(0, TCSAFLUSH, &saved_->modes);
}

void SysopTerminal::size(int* rows, int* cols) const {
  winsize ws{};
  *rows = 25;
  *cols = 80;
  if (ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    *rows = ws.ws_row;
    *cols = ws.ws_col;
  }
}

bool write_terminal(const std::string& bytes) { return write_all(1, bytes); }

bool write_session(int fd, const std::string& bytes) { return write_all(fd, bytes); }

void close_session(int fd) { close(fd); }

bool wait_for_session(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  // A hang-up or error also counts, as poll reports those unasked; a signal gives -1 and so false.
  return poll(&p, 1, ms) > 0;
}

long read_session(int fd, char* buffer, std::size_t n) {
  ssize_t got = read(fd, buffer, n);
  if (got > 0) return static_cast<long>(got);
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
  // A read of 0 bytes is the end of the stream and lands here, which leaves 0 free to mean
  // "nothing yet".
  return -1;
}

int wait_session_or_keys(int fd, int ms, bool* session, bool* keys) {
  pollfd p[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
  int r = poll(p, 2, ms);
  *session = r > 0 && (p[0].revents & (POLLIN | POLLHUP | POLLERR));
  *keys = r > 0 && (p[1].revents & (POLLIN | POLLHUP));
  if (r < 0) return errno == EINTR ? 0 : -1;
  return r > 0 ? 1 : 0;
}

long read_keys(char* buffer, std::size_t n) { return static_cast<long>(read(0, buffer, n)); }

bool name_missing(const std::string& path) {
  struct stat st;
  // Any other failure, such as a directory that may not be searched, answers false: the path is
  // not known to be missing.
  return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

void catch_watch_stop_signals() {
  // The flags stay zero, without SA_RESTART, so a blocked read returns with EINTR and the caller
  // can look at watch_stop_requested().
  struct sigaction sa{};
  sa.sa_handler = on_stop_signal;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

bool watch_stop_requested() { return g_stop != 0; }

}  // namespace odk
