// The checks the transfer protocols use, in one place.
//
// CRC-16 is the XModem parameter set (polynomial 0x1021, start 0, no
// reflection, no final XOR): XModem-CRC and YModem blocks and ZModem's
// hex and 16-bit binary frames.  CRC-32 is the common one (reflected
// polynomial 0xEDB88320, start and final XOR all ones): ZModem's 32-bit
// frames and its ZCRC file check.  Both can be continued over pieces.

#ifndef VORNIX_TRANSFER_CRC_H_
#define VORNIX_TRANSFER_CRC_H_

#include <cstddef>
#include <cstdint>

namespace dsz {

// CRC-16 of `n` bytes, continuing from `crc` (0 to start).
std::uint16_t crc16(const unsigned char* data, std::size_t n, std::uint16_t crc = 0);
inline std::uint16_t crc16_byte(unsigned char c, std::uint16_t crc) { return crc16(&c, 1, crc); }

// CRC-32 of `n` bytes, continuing from the CRC-32 of the bytes before
// (`crc`, 0 to start); the result is the finished CRC of everything.
std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc = 0);

// The XModem checksum: the sum of the bytes, mod 256.
unsigned char checksum8(const unsigned char* data, std::size_t n);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_CRC_H_
