#include "editor/terminal.h"

#include <errno.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include "base/cp437.h"
#include "base/locale.h"
#include "base/write_all.h"

namespace terminal {
namespace {

bool in_terminal = false;    // standard input is a terminal whose modes we hold
bool out_terminal = false;   // standard output is a terminal: colour goes out
bool utf8 = false;           // the locale's character set is UTF-8
bool started = false;
int colour = -1;             // attribute last sent; -1 before the first
bool skip_lf = false;        // the last line ended with CR: an LF after it belongs to it
termios saved_modes;
std::string pending;         // output not yet written

// Read by the signal handler.
volatile sig_atomic_t raw_active = 0;
volatile sig_atomic_t colour_used = 0;

const char kNormalColours[] = "\x1b[0m";

// Only async-signal-safe calls: put the terminal back, then die of the
// signal as if no handler had been there.
void on_signal(int sig) {
  if (raw_active) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  if (colour_used) {
    ssize_t ignored = ::write(STDOUT_FILENO, kNormalColours, sizeof kNormalColours - 1);
    (void)ignored;
  }
  signal(sig, SIG_DFL);
  raise(sig);
}

void at_exit() { finish(); }

// PC colour numbers 0-7 as ANSI colour digits.
const char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void enter_raw() {
  if (!in_terminal) return;
  termios raw = saved_modes;
  raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);  // ISIG stays: ^C still stops the editor
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_active = 1;
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

void leave_raw() {
  if (!raw_active) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
  raw_active = 0;
}

// The next byte of standard input, or -1 at its end (or on an error, which
// ends the input just the same).
int read_byte() {
  for (;;) {
    unsigned char c;
    ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && errno == EINTR) continue;
    return -1;
  }
}

void echo_input(int c) {
  if (in_terminal) return;  // the terminal shows typed lines itself
  char ch = static_cast<char>(c);
  write_bytes(std::string(1, ch));
}

// The next byte, the LF of a CR LF line end already past.
int next_byte() {
  int c = read_byte();
  if (skip_lf && c == '\n') {
    echo_input(c);
    c = read_byte();
  }
  skip_lf = false;
  return c;
}

bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }
bool is_line_end(int c) { return c == '\n' || c == '\r'; }

}  // namespace

void start() {
  if (started) return;
  started = true;
  std::setlocale(LC_ALL, "");
  utf8 = locale_is_utf8();
  out_terminal = isatty(STDOUT_FILENO) == 1;
  in_terminal = isatty(STDIN_FILENO) == 1 && tcgetattr(STDIN_FILENO, &saved_modes) == 0;

  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a closed output must not change the exit status
  std::atexit(at_exit);
}

void finish() {
  leave_raw();
  if (colour_used) {
    pending += kNormalColours;
    colour_used = 0;
    colour = -1;
  }
  flush();
}

void flush() {
  // With nowhere to write, the text is lost; the editing is not.
  write_all(STDOUT_FILENO, pending);
  pending.clear();
}

void set_colour(int attribute) {
  if (!out_terminal || attribute == colour) return;
  colour = attribute;
  colour_used = 1;
  std::string seq = "\x1b[0";
  if (attribute & 0x08) seq += ";1";
  if (attribute & 0x80) seq += ";5";
  seq += ";3";
  seq += kAnsiDigit[attribute & 0x07];
  int background = (attribute >> 4) & 0x07;
  if (background != 0) {  // black stays the terminal's own background
    seq += ";4";
    seq += kAnsiDigit[background];
  }
  seq += "m";
  pending += seq;
}

void write(const char* text) {
  if (utf8) {
    append_cp437_text_as_utf8(text, &pending);
  } else {
    pending += text;
  }
}

void write_colour(int attribute, const char* text) {
  set_colour(attribute);
  write(text);
}

void write_bytes(const std::string& bytes) { pending += bytes; }

bool read_key(int* key) {
  enter_raw();
  flush();  // the question is on the screen only once the terminal is raw
  int c = next_byte();
  leave_raw();
  if (c < 0) return false;
  if (is_line_end(c)) {
    skip_lf = c == '\r';
    pending += "\n";
    c = '\r';
  } else if (c >= 0x20 && c < 0x7F) {
    pending += static_cast<char>(c);
  }
  *key = c;
  return true;
}

bool read_word(std::string* word) {
  flush();
  word->clear();
  int c = next_byte();
  while (c >= 0 && (is_blank(c) || is_line_end(c))) {
    echo_input(c);
    c = read_byte();
  }
  if (c < 0) return false;
  while (c >= 0 && !is_blank(c) && !is_line_end(c)) {
    echo_input(c);
    if (word->size() < kMaxWord) word->push_back(static_cast<char>(c));
    c = read_byte();
  }
  // The rest of the word's line is dropped.
  while (c >= 0 && !is_line_end(c)) {
    echo_input(c);
    c = read_byte();
  }
  if (c >= 0) {
    echo_input(c);
    skip_lf = c == '\r';
  }
  return true;
}

}  // namespace terminal
