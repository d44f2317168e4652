// Telling a UTF-8 terminal from a CP437 one by asking it.
//
// The probe puts the cursor in column 1, sends one character whose UTF-8
// bytes a UTF-8 terminal shows in one column and a CP437 terminal in two
// ("\xC3\xA9": e acute, or two box and symbol glyphs), then asks where the
// cursor is (ESC [ 6 n).  A terminal answers ESC [ row ; column R.  Column
// 2 means UTF-8; any other answer, or none, means CP437.  A host between
// the door and the caller that recodes the door's CP437 for a UTF-8 caller
// shows the probe as two glyphs too, so the door keeps sending CP437 there,
// which is right.

#ifndef VORNIX_TOOLKIT_CHARSET_PROBE_H_
#define VORNIX_TOOLKIT_CHARSET_PROBE_H_

#include <string>

namespace odk {

// What the probe sends, and what erases what it drew (the cursor ends in
// column 1 of the same row).
extern const char kCharsetProbe[];
extern const char kCharsetProbeErase[];

// Longest the door waits for the terminal's answer.
constexpr int kCharsetProbeWaitMs = 1000;

// Picks the cursor-position answer out of what the caller sends; every
// other byte (keys typed meanwhile, other escape sequences) is handed on
// in order.
class CursorReplyScanner {
 public:
  // Takes one byte from the caller.  Bytes that turn out not to be part of
  // an answer are appended to *other.
  void feed(unsigned char byte, std::string* other);

  // True once a whole answer has come; column() is then its column.
  bool answered() const { return column_ > 0; }
  int column() const { return column_; }

  // Hands on the bytes of an answer cut off half way (the wait ended).
  void finish(std::string* other);

 private:
  enum State { kText, kEsc, kParams };
  State state_ = kText;
  std::string held_;     // bytes of a possible answer so far
  int column_ = 0;
};

// True when an answer in `column` says the probe character took one column.
bool probe_shows_utf8(int column);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_CHARSET_PROBE_H_
