#include "editor/terminal.h"

#include <cstdlib>

#include "base/cp437.h"
#include "editor/terminal_platform.h"

namespace terminal {
namespace {

Console console;
bool started = false;
int colour = -1;             // attribute last sent; -1 before the first
bool colour_used = false;
bool raw = false;
bool skip_lf = false;        // the last line ended with CR: an LF after it belongs to it
std::string pending;         // output not yet written

void at_exit() { finish(); }

// PC colour numbers 0-7 as ANSI colour digits.
const char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

void enter_raw() {
  if (!console.in_terminal) return;
  raw = true;
  set_raw(true);
}

void leave_raw() {
  if (!raw) return;
  set_raw(false);
  raw = false;
}

void echo_input(int c) {
  if (console.in_terminal) return;  // the terminal shows typed lines itself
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
  console = open_console();
  std::atexit(at_exit);
}

void finish() {
  leave_raw();
  if (colour_used) {
    pending += kNormalColours;
    colour_used = false;
    set_colour_sent(false);
    colour = -1;
  }
  flush();
  restore_console();
}

void flush() {
  write_out(pending);
  pending.clear();
}

void set_colour(int attribute) {
  if (!console.out_terminal || attribute == colour) return;
  colour = attribute;
  colour_used = true;
  set_colour_sent(true);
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
  if (console.utf8) {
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
