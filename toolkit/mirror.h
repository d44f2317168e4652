// Shows on the sysop's terminal what the caller's terminal shows: the
// caller's byte stream (CP437 text with ANSI or AVATAR codes) turned into
// what a modern terminal understands.
//
// CP437 bytes from 0x80 up become their UTF-8 characters when the sysop's
// terminal is UTF-8 (else they pass as they are), and so do the picture
// characters CP437 has for control bytes that are no terminal command
// (0x01 smiley, 0x10 pointer, ...).  BEL, BS, TAB, LF, CR and ESC stay
// commands; ANSI (CSI) escape sequences pass unchanged, even when split
// across calls.  Form feed clears the screen.  Nothing else that a
// terminal takes for a command ever passes: an escape that does not start
// a CSI sequence is dropped, and so is a CSI sequence broken by a byte that
// has no place in one.  On a terminal that is not UTF-8, control bytes
// other than those commands, DEL and the bytes 0x80 to 0x9F (C1 controls
// there) show as '?'.  For an AVATAR caller, the AVATAR/0
// codes (^V^A attribute, ^V^B blink, cursor moves, ^V^G clear to end of
// line, ^V^H position, ^Y repeat) become their ANSI forms; other ^V
// commands are dropped whole.

#ifndef VORNIX_TOOLKIT_MIRROR_H_
#define VORNIX_TOOLKIT_MIRROR_H_

#include <cstddef>
#include <string>

namespace odk {

class MirrorRenderer {
 public:
  explicit MirrorRenderer(bool utf8) : utf8_(utf8) {}

  void set_avatar(bool avatar) { avatar_ = avatar; }

  // Appends the sysop's terminal form of `n` bytes of the caller's stream.
  void render(const char* data, std::size_t n, std::string* out);

 private:
  enum State { kText, kEsc, kCsi, kAvCommand, kAvArgs, kRepeat };
  // A CSI sequence longer than this is no sequence the door sends.
  static constexpr std::size_t kMaxCsi = 32;

  void text_byte(unsigned char b, std::string* out);
  void avatar_command(std::string* out);
  void set_attr(int attr, std::string* out);

  bool utf8_;
  bool avatar_ = false;
  State state_ = kText;
  int attr_ = -1;             // as far as AVATAR codes set it; -1 unknown
  unsigned char command_ = 0;
  std::string args_;
  std::size_t args_needed_ = 0;
  std::string csi_;  // the CSI sequence so far, sent once it is whole
};

}  // namespace odk

#endif  // VORNIX_TOOLKIT_MIRROR_H_
