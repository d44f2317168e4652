// The caller's screen read as text: what the door sends with its terminal
// sequences taken out.

#ifndef VORNIX_TESTS_SUPPORT_ANSI_H_
#define VORNIX_TESTS_SUPPORT_ANSI_H_

#include <string>

namespace support {

// `text` without its ANSI control sequences (ESC [ parameters, up to and
// including the final byte '@' to '~').  Every other byte stays.
std::string strip_ansi(const std::string& text);

// As strip_ansi, and a colour code the toolkit did not turn into a
// sequence ("`bright cyan`") left out too: the text as the caller reads it.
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
