// ZModem's bytes as a receiver puts them on the line, for tests that look
// for them in what a line carried.

#ifndef VORNIX_TESTS_SUPPORT_ZMODEM_BYTES_H_
#define VORNIX_TESTS_SUPPORT_ZMODEM_BYTES_H_

#include <cstdint>
#include <string>

namespace support {

// The start of a receiver's hex ZRPOS asking for the file from `offset`
// on: the header's kind and position, without its CRC.
inline std::string zrpos_hex(std::uint32_t offset) {
  static const char kDigits[] = "0123456789abcdef";
  std::string h = "**\x18" "B09";
  for (int i = 0; i < 4; ++i) {
    const unsigned b = (offset >> (8 * i)) & 0xFF;
    h += kDigits[b >> 4];
    h += kDigits[b & 0xF];
  }
  return h;
}

}  // namespace support

#endif  // VORNIX_TESTS_SUPPORT_ZMODEM_BYTES_H_
