/*
 * Follows a terminal's cursor through a byte stream and answers position questions. feed runs a
 * three-state machine: plain bytes go to text, which moves the cursor, while bytes after ESC [
 * collect in params_ until a final byte hands them to sequence. State, parameters and position
 * live in the object, so a sequence may span calls.
 */
#include "tests/support/terminal_cursor.h"

#include <algorithm>
#include <cstdlib>

namespace support {

std::string TerminalCursor::feed(const std::string& piece) {
  std::string answers;
  for (char c : piece) {
    unsigned char byte = static_cast<unsigned char>(c);
    switch (state_) {
      case kText:
        if (byte == 0x1b) state_ = kEscape;
        else text(byte);
        break;
      case kEscape:
        if (byte == '[') {
          params_.clear();
          // A second ESC stays in kEscape, so ESC ESC [ 6 n still counts as a question.
          state_ = kSequence;
        } else if (byte != 0x1b) {
          state_ = kText;  // not a sequence this terminal knows: the byte is lost
        }
        break;
      case kSequence:
        if (byte >= '@' && byte <= '~') {
          sequence(static_cast<char>(byte), &answers);
          state_ = kText;
        } else {
          params_.push_back(static_cast<char>(byte));
        }
        break;
    }
  }
  return answers;
}

void TerminalCursor::text(unsigned char byte) {
  switch (byte) {
    case '\r':
      column_ = 1;
      return;
    case '\n':
      row_ = std::min(row_ + 1, kRows);  // the bottom row scrolls
      return;
    case '\b':
      column_ = std::max(column_ - 1, 1);
      return;
    case '\t':
      // Stops lie at 9, 17 and so on: from column 2, 1 / 8 * 8 + 9 gives 9. From column 80 the sum
      // is 81, held to 80.
      column_ = std::min((column_ - 1) / 8 * 8 + 9, kColumns);
      return;
  }
  if (byte < 0x20 || byte == 0x7f) return;  // other control bytes show nothing
  if (charset_ == Charset::kUtf8 && (byte & 0xC0) == 0x80) return;  // within a character
  // Wraps as soon as column 80 is filled, not at the next character, so column_ stays within 1 to
  // 80.
  if (++column_ > kColumns) {
    column_ = 1;
    row_ = std::min(row_ + 1, kRows);
  }
}

// The `index`th number of the sequence, `absent` when it is not there.
int TerminalCursor::parameter(std::size_t index, int absent) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < index; ++i) {
    at = params_.find(';', at);
    if (at == std::string::npos) return absent;
    ++at;
  }
  // An empty field counts as absent: in ";9" number 0 is absent and number 1 is 9.
  if (at >= params_.size() || params_[at] < '0' || params_[at] > '9') return absent;
  return std::atoi(params_.c_str() + at);
}

void TerminalCursor::sequence(char final_byte, std::string* answers) {
  // A count of 0 moves by one, like a missing count.
  int n = std::max(parameter(0, 1), 1);
  switch (final_byte) {
    case 'H':
    case 'f':
      row_ = std::clamp(parameter(0, 1), 1, kRows);
      column_ = std::clamp(parameter(1, 1), 1, kColumns);
      break;
    case 'A':
      row_ = std::max(row_ - n, 1);
      break;
    case 'B':
      row_ = std::min(row_ + n, kRows);
      break;
    case 'C':
      column_ = std::min(column_ + n, kColumns);
      break;
    case 'D':
      column_ = std::max(column_ - n, 1);
      break;
    case 'J':
      if (parameter(0, 0) == 2) row_ = column_ = 1;
      break;
    case 'n':
      // Compared as a whole, so "?6" and "5" get no answer.
      if (params_ == "6") {
        *answers += "\x1b[" + std::to_string(row_) + ";" + std::to_string(column_) + "R";
      }
      break;
  }
}

}  // namespace support
