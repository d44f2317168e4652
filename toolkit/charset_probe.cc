// The cursor-position answer to the character-set probe.

#include "toolkit/charset_probe.h"

#include <cstdlib>

namespace odk {

const char kCharsetProbe[] = "\r\xC3\xA9\x1B[6n";
const char kCharsetProbeErase[] = "\r  \r";

namespace {

constexpr char kEscape = 0x1B;
// ESC [ and at most two numbers of five digits and the ';' between.
constexpr std::size_t kMaxAnswer = 2 + 11;

// The column of "ESC [ row ; column", 0 when it is not that form.
int column_of(const std::string& held) {
  std::size_t semi = held.find(';');
  if (semi == std::string::npos || semi == 2 || semi + 1 >= held.size()) return 0;
  if (held.find(';', semi + 1) != std::string::npos) return 0;
  return std::atoi(held.c_str() + semi + 1);
}

}  // namespace

void CursorReplyScanner::feed(unsigned char byte, std::string* other) {
  if (answered()) {
    other->push_back(static_cast<char>(byte));
    return;
  }
  switch (state_) {
    case kText:
      if (byte == kEscape) {
        held_.assign(1, kEscape);
        state_ = kEsc;
      } else {
        other->push_back(static_cast<char>(byte));
      }
      return;
    case kEsc:
      if (byte == '[') {
        held_.push_back('[');
        state_ = kParams;
        return;
      }
      break;
    case kParams:
      if ((byte >= '0' && byte <= '9') || byte == ';') {
        held_.push_back(static_cast<char>(byte));
        if (held_.size() <= kMaxAnswer) return;
        finish(other);  // too long for an answer
        return;
      } else if (byte == 'R') {
        int column = column_of(held_);
        if (column > 0) {
          column_ = column;
          held_.clear();
          state_ = kText;
          return;
        }
      }
      break;
  }
  // Not an answer after all: what was held goes on as it came.
  held_.push_back(static_cast<char>(byte));
  other->append(held_);
  held_.clear();
  state_ = kText;
}

void CursorReplyScanner::finish(std::string* other) {
  other->append(held_);
  held_.clear();
  state_ = kText;
}

bool probe_shows_utf8(int column) { return column == 2; }

}  // namespace odk
