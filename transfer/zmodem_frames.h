// ZModem's frames: the header types and flags, the header writer (hex,
// and binary with CRC-16 or CRC-32) and the reader of headers and data
// subpackets.
//
// A header is a type and four bytes b1..b4.  As a position they are
// little-endian (b1 lowest); as flags the main one, ZF0, is b4.
//
// The reader takes bytes from a LinePort in large pieces into its own
// buffer and parses them there, so the same code serves the engine on a
// real line and a fuzzer on bytes in memory.  It tolerates what real
// peers and lines add: junk before a header, CR LF, CR 0x8A or nothing
// after a hex header, ZPAD with bit 7 set, hex digits with parity, XON
// and XOFF anywhere.  Five CANs in a row anywhere are the peer's cancel.

#ifndef VORNIX_TRANSFER_ZMODEM_FRAMES_H_
#define VORNIX_TRANSFER_ZMODEM_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "transfer/line_port.h"
#include "transfer/zdle.h"

namespace dsz {

enum ZType : unsigned char {
  kZRqInit = 0,
  kZRInit = 1,
  kZSInit = 2,
  kZAck = 3,
  kZFile = 4,
  kZSkip = 5,
  kZNak = 6,
  kZAbort = 7,
  kZFin = 8,
  kZRPos = 9,
  kZData = 10,
  kZEof = 11,
  kZFErr = 12,
  kZCrc = 13,
  kZChallenge = 14,
  kZCompl = 15,
  kZCan = 16,
  kZFreeCnt = 17,
  kZCommand = 18,
};

// ZRINIT's flags (ZF0).
constexpr unsigned char kCanFdx = 0x01;
constexpr unsigned char kCanOvio = 0x02;
constexpr unsigned char kCanFc32 = 0x20;
constexpr unsigned char kEscCtl = 0x40;
constexpr unsigned char kEsc8 = 0x80;
// ZSINIT's flag (ZF0): the sender escapes every control byte.
constexpr unsigned char kTEscCtl = 0x40;
// ZFILE's conversion (ZF0): binary, and resume.
constexpr unsigned char kZcBin = 1;
constexpr unsigned char kZcResume = 3;
// Subpacket ends (after a ZDLE).
constexpr unsigned char kZCrcE = 'h';  // frame ends, a header follows, no answer
constexpr unsigned char kZCrcG = 'i';  // frame goes on, no answer
constexpr unsigned char kZCrcQ = 'j';  // frame goes on, the receiver answers ZACK
constexpr unsigned char kZCrcW = 'k';  // frame ends, the receiver answers

// The most data a subpacket may carry (lrzsz sends up to 8192).
constexpr std::size_t kMaxSubpacket = 8192;

struct ZHeader {
  unsigned char type = 0;
  unsigned char b[4] = {0, 0, 0, 0};

  std::uint32_t pos() const {
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  unsigned char zf0() const { return b[3]; }
  unsigned char zf1() const { return b[2]; }

  static ZHeader at(unsigned char type, std::uint32_t pos);
  static ZHeader flags(unsigned char type, unsigned char zf0, unsigned char zf1 = 0);
};

// Appends a hex header: "**" ZDLE 'B', 14 lowercase hex digits, CR 0x8A,
// and XON except after ZACK and ZFIN.
void put_hex_header(const ZHeader& h, std::string* out);

// Appends a binary header with CRC-32 (ZBIN32) or CRC-16 (ZBIN), escaped
// by `enc`.
void put_binary_header(const ZHeader& h, bool crc32, ZdleEncoder* enc, std::string* out);

// Appends a data subpacket: the data escaped, ZDLE, `end`, the CRC over
// data and `end`, escaped; and XON after ZCRCW.
void put_subpacket(const unsigned char* data, std::size_t n, unsigned char end, bool crc32,
                   ZdleEncoder* enc, std::string* out);

enum class ZRead {
  kOk,       // a header or subpacket, whole and checked
  kTimeout,  // nothing came for the time given
  kBad,      // a damaged header or subpacket (CRC, bad escape, too long)
  kGarbage,  // only junk so far (returned every few KiB, so callers can keep time)
  kCancel,   // five CANs: the peer cancelled
  kEnd,      // the port ended the transfer
};

class ZReader {
 public:
  explicit ZReader(LinePort* port);

  // Drop every unescaped control byte from now on (this side asked for,
  // or was told of, ESCCTL).
  void drop_controls();

  // Reads the next header, skipping junk; waits at most `quiet_ms` for
  // each piece.  *crc32 says whether data after it carries CRC-32.
  ZRead read_header(ZHeader* h, bool* crc32, int quiet_ms);

  // Reads one data subpacket with the CRC kind of its header.  On kOk,
  // data() and size() are its data and *end its frame end.  After a
  // kTimeout the next call goes on with the same subpacket (a line that
  // holds bytes back delivers the rest later); any other result, or a
  // read_header(), starts afresh.
  ZRead read_subpacket(bool crc32, unsigned char* end, int quiet_ms);
  const unsigned char* data() const { return packet_.data(); }
  std::size_t size() const { return packet_size_; }

  // Takes what the peer has sent meanwhile, without waiting: kOk with
  // the header when a whole one is there, kCancel, kEnd, or kTimeout
  // when nothing calls for attention.  Junk is dropped; the start of a
  // header is kept for the next call; a damaged header is kBad.
  ZRead poll_header(ZHeader* h, bool* crc32);

  // Reads and drops bytes until `quiet_ms` pass without any or `max_ms`
  // have gone; true when "OO" was among them.
  bool drain_for_oo(int quiet_ms, int max_ms);

 private:
  // The next byte, or kNoByte / kEndByte.
  static constexpr int kNoByte = -1;
  static constexpr int kEndByte = -2;
  int next(int quiet_ms) { return at_ < len_ ? buf_[at_++] : fill(quiet_ms); }
  int fill(int quiet_ms);
  int next_decoded(int quiet_ms);  // after ZDLE handling; kFrameEndBase+x for ends
  ZRead read_hex(ZHeader* h, int quiet_ms);
  ZRead read_binary(ZHeader* h, bool crc32, int quiet_ms);
  ZRead byte_failure(int c) const;
  void skip_hex_trailer();
  ZRead read_subpacket_part(bool crc32, int quiet_ms);

  LinePort* port_;
  ZdleDecoderTable table_;
  std::vector<unsigned char> buf_;
  std::size_t at_ = 0;
  std::size_t len_ = 0;
  bool ended_ = false;
  bool after_hex_ = false;
  bool no_fill_ = false;  // parse only what is buffered
  std::vector<unsigned char> packet_;
  std::size_t packet_size_ = 0;
  // A subpacket cut short by a timeout: its data so far, its frame end
  // once seen (0 before), and the check bytes so far.
  std::size_t part_n_ = 0;
  unsigned char part_end_ = 0;
  unsigned char part_check_[4] = {0, 0, 0, 0};
  int part_checks_ = 0;
  int escape_cans_ = 0;  // inside an escape: the CANs so far (the ZDLE is one)
};

}  // namespace dsz

#endif  // VORNIX_TRANSFER_ZMODEM_FRAMES_H_
