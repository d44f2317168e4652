// The one ZDLE coder: ZModem's escaping of the bytes in binary headers
// and data subpackets, and its undoing.
//
// Escaping x means sending ZDLE (0x18) and then x ^ 0x40; only control
// bytes (0x00-0x1F, 0x80-0x9F) can be escaped that way, and 0x7F and
// 0xFF as ZDLE 'l' and ZDLE 'm'.  The encoder's table is built once from
// the EscapeSet (transfer/line_escapes.h); encoding is one table look-up
// a byte.

#ifndef VORNIX_TRANSFER_ZDLE_H_
#define VORNIX_TRANSFER_ZDLE_H_

#include <cstddef>
#include <string>

#include "transfer/line_escapes.h"

namespace dsz {

constexpr unsigned char kZdle = 0x18;
constexpr unsigned char kZrub0 = 'l';  // ZDLE 'l' stands for 0x7F
constexpr unsigned char kZrub1 = 'm';  // ZDLE 'm' stands for 0xFF

class ZdleEncoder {
 public:
  explicit ZdleEncoder(const EscapeSet& set = EscapeSet());

  // Appends `n` bytes to *out, escaped.
  void encode(const unsigned char* data, std::size_t n, std::string* out);
  void encode_byte(unsigned char c, std::string* out) { encode(&c, 1, out); }

  // Appends ZDLE and `c` unescaped (a subpacket's frame end).
  void put_frame_end(unsigned char c, std::string* out);

  // Whether `c` is always escaped (for tests and the fuzzer).
  bool escapes(unsigned char c) const { return kind_[c] == kEscape || kind_[c] == kRub; }

 private:
  enum : unsigned char { kPlain, kEscape, kCrAfterAt, kRub };
  unsigned char kind_[256];
  unsigned char last_ = 0;  // the last byte put on the line
};

// How the decoder treats a byte that arrives unescaped.
enum class ZdleByte : unsigned char {
  kData,    // the byte itself
  kEscape,  // an escape follows
  kIgnore,  // XON or XOFF (either parity), or a control byte under ESCCTL
};

// The decoder's table: with `drop_controls`, every unescaped control byte
// (ZDLE apart) is dropped, as a receiver that asked for ESCCTL does.
class ZdleDecoderTable {
 public:
  explicit ZdleDecoderTable(bool drop_controls = false);
  ZdleByte operator[](unsigned char c) const { return kind_[c]; }

 private:
  ZdleByte kind_[256];
};

// What follows a ZDLE: the byte it stands for (>= 0), a frame end ('h'
// to 'k', returned as kFrameEndBase + the letter), or -1 for an escape
// no sender makes.
constexpr int kFrameEndBase = 0x100;
int zdle_unescape(unsigned char c);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_ZDLE_H_
