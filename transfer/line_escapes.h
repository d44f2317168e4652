// What a line kind needs escaped in ZModem, said in one place.
//
// Every line gets what every receiver needs: ZDLE, XON and XOFF (the
// last two with bit 7 set too; receivers drop them bare), and CR after
// '@'.  A raw or telnet line gets DLE and 0x90 as well, the protocol's
// full minimum (a packet network's pad took them as commands).  On top:
//   - what the receiver asks for (ESCCTL: every control byte);
//   - a hosted line, where a BBS relays the bytes and may change them
//     (LF becomes CR LF, CR becomes CR NUL): CR and LF themselves, rather
//     than every control byte.  Nothing on such a line treats DLE or a
//     byte with bit 7 set as a command, so those go as they are: for a
//     file of random bytes the line then carries under 3 % more than the
//     file (the full minimum alone would be 2.7 %, CR and LF 0.8 % more);
//   - a line where 0xFF does not reach the caller whole (a host that
//     does not double it for telnet): 0xFF as ZDLE 'm', 0x7F as ZDLE 'l'.
//     Some receivers (zmodem.js) decode those wrongly, so it is asked
//     only where the line needs it.
// A receiver asks the sender for ESCCTL only where control bytes do not
// survive the way in (a telnet client that refused BINARY, a host known
// to change the caller's bytes), never because the line is telnet: a
// widely used terminal's sender breaks once asked.

#ifndef VORNIX_TRANSFER_LINE_ESCAPES_H_
#define VORNIX_TRANSFER_LINE_ESCAPES_H_

namespace dsz {

// The line as the integration layer knows it (it fills this from the
// drop file, the host and the telnet negotiation).
struct LineEscapes {
  bool hosted = false;           // a BBS relays the line and may turn LF into CR LF
  bool ff_unsafe = false;        // 0xFF toward the caller is not kept whole
  bool controls_unsafe = false;  // control bytes from the caller may be changed or added
};

// What the ZDLE coder escapes beyond the protocol's minimum.
struct EscapeSet {
  bool dle = true;            // 0x10 and 0x90
  bool all_controls = false;  // 0x00-0x1F and 0x80-0x9F
  bool cr_lf = false;         // 0x0D and 0x0A
  bool rub = false;           // 0x7F and 0xFF as ZDLE 'l' and 'm'
};

// What a sender on `line` escapes, given whether the receiver asked for
// ESCCTL (in its ZRINIT) or it asks the receiver itself (its ZSINIT).
EscapeSet sender_escapes(const LineEscapes& line, bool escctl);

// Whether a sender on `line` tells the receiver it escapes every control
// byte (so that the receiver drops the unescaped ones a line adds).
bool sender_announces_escctl(const LineEscapes& line);

// Whether a receiver on `line` asks the sender for ESCCTL.
bool receiver_asks_escctl(const LineEscapes& line);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_LINE_ESCAPES_H_
