// The one rule by which text from outside is made safe to show (see
// od_harmless in toolkit.h), byte by byte for the toolkit's own streams.

#ifndef VORNIX_TOOLKIT_HARMLESS_H_
#define VORNIX_TOOLKIT_HARMLESS_H_

// Whether byte `c` is a control byte: C0 (0x00 to 0x1F) or DEL.
inline bool is_control_byte(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Byte `c` as it may be shown: a control byte becomes '.'.
inline char harmless_byte(unsigned char c) {
  return is_control_byte(c) ? '.' : static_cast<char>(c);
}

#endif  // VORNIX_TOOLKIT_HARMLESS_H_
