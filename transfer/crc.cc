/*
 * Computes the CRCs from tables built at compile time, so nothing has to be set up before the
 * first call. The functions keep no state: a caller with data in pieces passes each result into
 * the next call, in the order of the bytes.
 */
#include "transfer/crc.h"

#include <array>

namespace dsz {
namespace {

constexpr std::array<std::uint16_t, 256> make_crc16_table() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    // The byte enters at the top because this CRC shifts left. For i = 1 the bit reaches 0x8000
    // after seven shifts, and the eighth gives 0x1021.
    std::uint16_t crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    table[i] = crc;
  }
  return table;
}

// Eight tables, so that CRC-32 takes eight bytes a step: table k gives
// the CRC of a byte followed by k zero bytes.  Table 0 is the usual one.
constexpr std::array<std::array<std::uint32_t, 256>, 8> make_crc32_tables() {
  std::array<std::array<std::uint32_t, 256>, 8> tables{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    tables[0][i] = crc;
  }
  // Each table is made from the one before it, so k must go upward.
  for (std::size_t k = 1; k < 8; ++k)
    for (std::size_t i = 0; i < 256; ++i)
      tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
  return tables;
}

constexpr auto kCrc16Table = make_crc16_table();
constexpr auto kCrc32Tables = make_crc32_tables();
constexpr const std::array<std::uint32_t, 256>& kCrc32Table = kCrc32Tables[0];

}  // namespace

std::uint16_t crc16(const unsigned char* data, std::size_t n, std::uint16_t crc) {
  for (std::size_t i = 0; i < n; ++i)
    crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[((crc >> 8) ^ data[i]) & 0xFF]);
  return crc;
}

std::uint32_t crc32(const unsigned char* data, std::size_t n, std::uint32_t crc) {
  // This undoes the final inversion of the piece before; a start of 0 becomes all ones.
  crc = ~crc;
  const auto& t = kCrc32Tables;
  std::size_t i = 0;
  // With n = 20 this loop takes 16 bytes and the one below the last 4.
  for (; i + 8 <= n; i += 8) {
    // Built by shifts, the word is the same on any byte order and needs no alignment.
    const std::uint32_t low = crc ^ (static_cast<std::uint32_t>(data[i]) | static_cast<std::uint32_t>(data[i + 1]) << 8 |
                                     static_cast<std::uint32_t>(data[i + 2]) << 16 |
                                     static_cast<std::uint32_t>(data[i + 3]) << 24);
    crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24] ^
          t[3][data[i + 4]] ^ t[2][data[i + 5]] ^ t[1][data[i + 6]] ^ t[0][data[i + 7]];
  }
  for (; i < n; ++i) crc = (crc >> 8) ^ kCrc32Table[(crc ^ data[i]) & 0xFF];
  return ~crc;
}

unsigned char checksum8(const unsigned char* data, std::size_t n) {
  // The sum may wrap without harm, as 256 divides the unsigned range: 200 + 100 gives 44.
  unsigned sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += data[i];
  return static_cast<unsigned char>(sum);
}

}  // namespace dsz
