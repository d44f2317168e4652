/*
 * Takes ANSI sequences and back-quoted colour codes out of text. The sequences go through the
 * state machine in feed, which carries its state from piece to piece; strip_ansi runs it over one
 * whole text, and visible applies it before removing the codes.
 */
#include "tests/support/ansi.h"

namespace support {

std::string strip_ansi(const std::string& text) {
  AnsiStripper stripper;
  std::string r = stripper.feed(text);
  if (stripper.inside_escape()) r += '\x1b';  // a lone ESC at the very end
  return r;
}

std::string strip_codes(const std::string& text) {
  std::string r;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '`') {
      std::size_t close = text.find('`', i + 1);
      // A back quote without a partner stays as text.
      if (close != std::string::npos) {
        i = close;
        continue;
      }
    }
    r += text[i];
  }
  return r;
}

std::string visible(const std::string& text) { return strip_codes(strip_ansi(text)); }

std::string AnsiStripper::feed(const std::string& piece) {
  std::string r;
  for (char c : piece) {
    switch (state_) {
      case kText:
        if (c == '\x1b') state_ = kEscape;
        else r += c;
        break;
      case kEscape:
        if (c == '[') {
          state_ = kSequence;
        } else {
          // A lone ESC is text like any other byte.
          r += '\x1b';
          // The second ESC may still open a sequence.
          if (c == '\x1b') break;
          r += c;
          state_ = kText;
        }
        break;
      case kSequence:
        if (c >= '@' && c <= '~') state_ = kText;
        break;
    }
  }
  return r;
}

}  // namespace support
