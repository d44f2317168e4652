// Terminal output: formatted text with colour codes, attributes, screen
// clearing, cursor moves and boxes, for ANSI, AVATAR and plain callers.

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "toolkit/attr.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {

// The longest text one od_printf call sends.
constexpr int kPrintfLimit = 512;

// The bytes of CP437's single-line frame.
constexpr char kTopLeft = '\xDA', kTopRight = '\xBF', kBottomLeft = '\xC0',
               kBottomRight = '\xD9', kHorizontal = '\xC4', kVertical = '\xB3';

// Sends `count` copies of `c`: AVATAR repeats it in three bytes.
void send_run(char c, int count) {
  if (count <= 0) return;
  if (odk::uses_avatar() && count > 3) {
    char rep[3] = {'\x19', c, static_cast<char>(count)};
    odk::send(rep, 3);
  } else {
    odk::send(std::string(static_cast<std::size_t>(count), c));
  }
}

}  // namespace

void od_disp_str(const char* text) { odk::send(text, std::strlen(text)); }

void od_putch(int character) {
  char c = static_cast<char>(character);
  odk::send(&c, 1);
}

void od_set_attrib(int attribute) {
  odk::ensure_started();
  attribute &= 0xFF;
  int& current = odk::current_attr();
  std::string seq;
  if (odk::uses_avatar()) {
    seq = odk::avatar_attr_change(current, attribute);
  } else if (odk::uses_ansi()) {
    seq = odk::ansi_attr_change(current, attribute);
  } else {
    return;  // a plain caller gets no colour at all
  }
  current = attribute;
  odk::send(seq);
}

void od_printf(const char* format, ...) {
  char text[kPrintfLimit + 1];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return;
  int len = n > kPrintfLimit ? kPrintfLimit : n;

  // Plain runs go out as they are; a back-quoted colour code and '@' with
  // the byte after it become attribute changes.
  int run = 0;
  for (int i = 0; i < len; ++i) {
    char c = text[i];
    if (c == '`') {
      const char* close = static_cast<const char*>(std::memchr(text + i + 1, '`', len - i - 1));
      int attr;
      if (close != nullptr &&
          odk::parse_colour_code(text + i + 1, static_cast<int>(close - text - i - 1), &attr)) {
        odk::send(text + run, i - run);
        od_set_attrib(attr);
        i = static_cast<int>(close - text);
        run = i + 1;
      }
    } else if (c == '@') {
      odk::send(text + run, i - run);
      if (i + 1 < len) od_set_attrib(static_cast<unsigned char>(text[i + 1]));
      ++i;
      run = i + 1;
    }
  }
  if (run < len) odk::send(text + run, len - run);
}

void od_clr_scr() {
  odk::ensure_started();
  if (odk::uses_avatar()) {
    odk::send("\x0C", 1);
    odk::current_attr() = 3;  // AVATAR's clear leaves cyan on black
  } else if (odk::uses_ansi()) {
    odk::send("\x1B[2J\x1B[H", 7);
  } else {
    odk::send("\x0C", 1);
  }
}

void od_set_cursor(int row, int column) {
  odk::ensure_started();
  if (row < 1 || column < 1) return;
  char seq[32];
  if (odk::uses_avatar()) {
    if (row > 255 || column > 255) return;
    seq[0] = '\x16';
    seq[1] = '\x08';
    seq[2] = static_cast<char>(row);
    seq[3] = static_cast<char>(column);
    odk::send(seq, 4);
  } else if (odk::uses_ansi()) {
    int n = std::snprintf(seq, sizeof seq, "\x1B[%d;%dH", row, column);
    odk::send(seq, static_cast<std::size_t>(n));
  }
}

void od_draw_box(int left, int top, int right, int bottom) {
  odk::ensure_started();
  if (!odk::uses_avatar() && !odk::uses_ansi()) return;
  if (left < 1 || top < 1 || right > 80 || bottom > 25 || right <= left || bottom <= top) return;
  int inner = right - left - 1;
  od_set_cursor(top, left);
  od_putch(kTopLeft);
  send_run(kHorizontal, inner);
  od_putch(kTopRight);
  for (int row = top + 1; row < bottom; ++row) {
    od_set_cursor(row, left);
    od_putch(kVertical);
    send_run(' ', inner);
    od_putch(kVertical);
  }
  od_set_cursor(bottom, left);
  od_putch(kBottomLeft);
  send_run(kHorizontal, inner);
  od_putch(kBottomRight);
}
