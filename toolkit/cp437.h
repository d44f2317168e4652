// Code page 437 and UTF-8.  Only bytes 0x7F to 0xFF are translated: the
// bytes below 0x7F are ASCII control characters and letters on the line.

#ifndef VORNIX_TOOLKIT_CP437_H_
#define VORNIX_TOOLKIT_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of CP437 byte `c` to *out.
void cp437_to_utf8(unsigned char c, std::string* out);

// The Unicode code point of CP437 byte `c` (ASCII below 0x7F).
uint32_t cp437_code_point(unsigned char c);

// The CP437 byte for a code point, or 0 when CP437 has none ('?' is then
// the usual stand-in).  ASCII maps to itself.
unsigned char code_point_to_cp437(uint32_t code_point);

// Decodes UTF-8 typed by a caller one byte at a time.  feed() returns true
// and sets *out when a whole character is done: its CP437 byte, or '?' for
// one CP437 lacks or for a malformed sequence.
class Utf8Decoder {
 public:
  bool feed(unsigned char byte, unsigned char* out);
  void reset() { need_ = 0; }

 private:
  uint32_t code_ = 0;
  int need_ = 0;
};

#endif  // VORNIX_TOOLKIT_CP437_H_
