// lrzsz, the engine under dsz: which program runs with which options and
// what its standard error says.
//
// The program never sees the caller's descriptor.  Its standard input and
// output are one end of a socket pair whose other end dsz copies to and
// from the caller; its standard error is a pipe dsz reads, never the
// caller's line.  It stays in dsz's process group, so that whatever stops
// that group (the door, after a hang-up) stops it too, and on Linux it is
// killed should dsz die first.  It has only descriptors 0, 1 and 2, and a
// clean environment (PATH, LC_ALL=C, SHELL=/bin/sh) so that its messages
// are untranslated and it is never put into its restricted mode by the
// caller's or the BBS's environment.

#ifndef VORNIX_TRANSFER_LRZSZ_H_
#define VORNIX_TRANSFER_LRZSZ_H_

#include <cstddef>
#include <string>
#include <vector>

namespace dsz {

enum class Direction { kSend, kReceive };
enum class Protocol { kXModem, kYModem, kZModem };

// The name received XModem data is written under inside the receive
// directory (XModem carries no name; rx needs one).
extern const char kXModemName[];

// What the caller's line asks of the programs' options.
struct LineTraits {
  bool telnet = false;  // dsz does the telnet coding, BINARY mode not sure
  bool hosted = false;  // a BBS relays the line and may change bytes on it
  // Every 0xFF toward the caller is doubled, the caller's bytes taken as
  // they come: a host that undoes telnet on the caller's bytes but not on
  // the door's (Mystic).
  bool double_ff = false;
};

// The command line for one transfer, program name first:
//   send    X: sx -q FILE        Y: sb -q -k FILE     Z: sz -q -b [-e] FILE
//   receive X: rx -q -c NAME     Y: rb -q -E          Z: rz -q -E [-e]
// A ZModem send escapes every control character (-e) on a hosted line,
// where a BBS may rewrite LF as CR LF; a ZModem receive asks the sender
// for it on a telnet line, which may not be in BINARY mode.  A relative
// FILE is given as "./FILE", so that a name beginning with "-" is never
// read as an option.
std::vector<std::string> lrzsz_command(Direction direction, Protocol protocol,
                                       const LineTraits& line, const std::string& file);

// An XModem receive with the 8-bit checksum (rx -q NAME), for a sender
// that never answered the CRC method's 'C'.
std::vector<std::string> xmodem_checksum_command();

// What the program writes to standard error, kept in small pieces: its
// last meaningful lines for a one-line reason, and whether it reported a
// file as skipped (a sender still exits 0 when the receiver refused the
// file).
class LrzszLog {
 public:
  void add(const char* data, std::size_t n);

  bool skipped() const { return skipped_; }

  // The last one or two meaningful lines joined by "; ", printable ASCII
  // only; "" when there were none.
  std::string tail() const;

 private:
  void end_line();

  std::string partial_;
  std::string last_[2];
  bool skipped_ = false;
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_LRZSZ_H_
