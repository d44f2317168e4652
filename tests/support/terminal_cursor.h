// Where a caller's terminal has its cursor, followed through what the
// door sends, so that the terminal can answer when the door asks (ESC [ 6 n)
// as a real one does: at once, with ESC [ row ; column R.
//
// The screen is 80 columns by 25 rows, as a BBS terminal's.  Printable
// bytes move the cursor one column (a CP437 terminal shows each byte as a
// glyph; a UTF-8 one a whole character in one column) and wrap at the
// right edge; CR, LF, BS and TAB move it as a terminal does; of the ANSI
// sequences, cursor position (H, f), cursor up/down/right/left (A B C D)
// and clear screen (2 J, which also homes the cursor on BBS terminals)
// move it and every other one leaves it.

#ifndef VORNIX_TESTS_SUPPORT_TERMINAL_CURSOR_H_
#define VORNIX_TESTS_SUPPORT_TERMINAL_CURSOR_H_

#include <string>

namespace support {

enum class Charset { kCp437, kUtf8 };

class TerminalCursor {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  explicit TerminalCursor(Charset charset = Charset::kCp437) : charset_(charset) {}

  // Follows `piece` of what the door sends (a sequence may be cut across
  // pieces); returns what the terminal answers to it: one answer for each
  // cursor-position question, in order, and nothing when there was none.
  std::string feed(const std::string& piece);

  int row() const { return row_; }
  int column() const { return column_; }

 private:
  void text(unsigned char byte);
  void sequence(char final_byte, std::string* answers);
  int parameter(std::size_t index, int absent) const;

  enum State { kText, kEscape, kSequence };
  Charset charset_;
  State state_ = kText;
  std::string params_;  // of the sequence being read
  int row_ = 1;
  int column_ = 1;
};

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_TERMINAL_CURSOR_H_
