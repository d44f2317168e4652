#include "editor/terminal_platform.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstring>

#include "base/locale.h"
#include "base/write_all.h"

namespace terminal {
namespace {

termios saved_modes;

// Read by the signal handler.
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t colour_sent = 0;

// Only async-signal-safe calls: put the terminal back, then die of the
// signal as if no handler had been there.
void on_signal(int sig) {
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  if (colour_sent) {
    ssize_t ignored = ::write(STDOUT_FILENO, kNormalColours, sizeof kNormalColours - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

}  // namespace

Console open_console() {
  Console c;
  std::setlocale(LC_ALL, "");
  c.utf8 = locale_is_utf8();
  c.out_terminal = isatty(STDOUT_FILENO) == 1;
  c.in_terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_modes) == 0;

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed output must not change the exit status
  return c;
}

void set_raw(bool raw) {
  if (!raw) {
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
    raw_active = 0;
    return;
  }
  termios modes = saved_modes;
  modes.c_lflag &= ~(ICANON | ECHO | IEXTEN);  // ISIG stays: ^C still stops the editor
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void set_colour_sent(bool sent) { colour_sent = sent ? 1 : 0; }

void restore_console() {
  if (!raw_active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  raw_active = 0;
}

int read_byte() {
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

void write_out(const std::string& bytes) { write_all(STDOUT_FILENO, bytes); }

}  // namespace terminal
