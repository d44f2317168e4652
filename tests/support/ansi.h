// The caller's screen read as text: what the door sends with its terminal
// sequences taken out.

#ifndef VORNIX_TESTS_SUPPORT_ANSI_H_
#define VORNIX_TESTS_SUPPORT_ANSI_H_

#include <string>

namespace support {

// `text` without its ANSI control sequences (ESC [ parameters, up to and
// including the final byte '@' to '~').  Every other byte stays.
std::string strip_ansi(const std::string& text);

// `text` without its back-quoted colour codes ("`bright cyan`").
std::string strip_codes(const std::string& text);

// Both: the text as the caller reads it, whether the colour codes reached
// the line as sequences or (where the toolkit did not turn them into any)
// as they were written.
std::string visible(const std::string& text);

// strip_ansi for a stream that arrives in pieces: a sequence cut at the end
// of one piece is taken out when the rest comes.
class AnsiStripper {
 public:
  // The text of `piece`, sequences left out.
  std::string feed(const std::string& piece);
  // Whether the last piece ended just after an ESC.
  bool inside_escape() const { return state_ == kEscape; }

 private:
  enum State { kText, kEscape, kSequence };
  State state_ = kText;
};

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_ANSI_H_
