// Code page 437 and UTF-8.  Only bytes 0x7F to 0xFF are translated: the
// bytes below 0x7F are ASCII control characters and letters on the line.

#ifndef VORNIX_BASE_CP437_H_
#define VORNIX_BASE_CP437_H_

#include <cstddef>
#include <cstdint>
#include <string>

// Appends the UTF-8 form of code point `cp` (below U+10000) to *out.
void append_utf8(uint32_t cp, std::string* out);

// Appends the UTF-8 form of CP437 byte `c` to *out (0x7F is the house
// sign U+2302, 0xFF the no-break space U+00A0).
void cp437_to_utf8(unsigned char c, std::string* out);

// Appends the NUL-terminated CP437 `text` to *out in UTF-8, for a local
// console: bytes below 0x80 (DEL included) pass unchanged, the rest as
// cp437_to_utf8 gives them.
void append_cp437_text_as_utf8(const char* text, std::string* out);

// The Unicode code point of CP437 byte `c` (ASCII below 0x7F).
uint32_t cp437_code_point(unsigned char c);

// The CP437 byte for a code point, or 0 when CP437 has none ('?' is then
// the usual stand-in).  ASCII (0 to 0x7F, DEL included) maps to itself;
// only the glyphs of bytes 0x7F to 0xFF are looked up, so a code point
// never turns into a control character.
unsigned char code_point_to_cp437(uint32_t code_point);

// Decodes UTF-8 typed by a caller one byte at a time.  feed() returns true
// and sets *out when a whole character is done: its CP437 byte, or '?' for
// one CP437 lacks or for a malformed sequence.  ASCII bytes come out at
// once.  A continuation byte out of place, a byte that never occurs in
// UTF-8, an overlong form, a surrogate or a code point above U+10FFFF each
// give one '?'.  A lead byte inside a sequence ends the old one as '?' and
// starts the new one; an ASCII byte inside a sequence drops the unfinished
// sequence and comes out itself, so a key such as Enter is never lost.
class Utf8Decoder {
 public:
  bool feed(unsigned char byte, unsigned char* out);
  void reset() { need_ = 0; }

 private:
  uint32_t code_ = 0;
  uint32_t min_ = 0;  // smallest code point of the sequence's length
  int need_ = 0;      // continuation bytes still expected
};

#endif  // VORNIX_BASE_CP437_H_
