/*
 * Builds ZModem headers and data subpackets as bytes appended to a caller's string, and parses
 * them back out of a LinePort. Writers and reader share header_bytes(), so both sides agree on the
 * CRC's place and byte order. The reader draws bytes with next(), which refills buf_ through
 * fill(); binary headers and subpackets also pass through next_decoded(), which undoes ZDLE
 * escapes. Negative codes carry timeouts, damage, cancel and port end upwards until byte_failure()
 * turns them into a ZRead. A header is read first, since it tells the CRC kind for
 * read_subpacket() and clears any half-read subpacket.
 */
#include "transfer/zmodem_frames.h"

#include <algorithm>

#include "base/clock.h"
#include "transfer/crc.h"

namespace dsz {
namespace {

constexpr unsigned char kZPad = '*';
constexpr unsigned char kXon = 0x11;
constexpr std::size_t kReadPiece = 32 * 1024;
// Junk skipped in one header search before the caller hears of it.
constexpr std::size_t kJunkPiece = 4096;
// A byte after ZDLE that no sender makes, and five CANs.
constexpr int kBadByte = -3;
// Continues the negative codes after kNoByte (-1) and kEndByte (-2), so one test for c < 0 catches
// them all.
constexpr int kCancelByte = -4;

bool is_flow_control(int c) { return (c & 0x7F) == 0x11 || (c & 0x7F) == 0x13; }

int hex_value(int c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void put_hex_byte(unsigned char c, std::string* out) {
  static const char kDigits[] = "0123456789abcdef";
  out->push_back(kDigits[c >> 4]);
  out->push_back(kDigits[c & 0x0F]);
}

// The type and four bytes, then the CRC: 2 bytes high first, or 4 low first.
std::size_t header_bytes(const ZHeader& h, bool crc32, unsigned char* raw) {
  raw[0] = h.type;
  for (int i = 0; i < 4; ++i) raw[1 + i] = h.b[i];
  if (crc32) {
    // The parameter crc32 hides the function of that name, hence the `dsz::`.
    const std::uint32_t crc = dsz::crc32(raw, 5);
    for (int i = 0; i < 4; ++i) raw[5 + i] = static_cast<unsigned char>(crc >> (8 * i));
    return 9;
  }
  const std::uint16_t crc = crc16(raw, 5);
  raw[5] = static_cast<unsigned char>(crc >> 8);
  raw[6] = static_cast<unsigned char>(crc);
  return 7;
}

bool crc_matches(const unsigned char* data, std::size_t n, unsigned char end, bool crc32,
                 const unsigned char* check) {
  if (crc32) {
    // The frame end is summed after the data, so one altered on the line fails the check too.
    const std::uint32_t crc = dsz::crc32(&end, 1, dsz::crc32(data, n));
    for (int i = 0; i < 4; ++i)
      if (check[i] != static_cast<unsigned char>(crc >> (8 * i))) return false;
    return true;
  }
  const std::uint16_t crc = crc16_byte(end, crc16(data, n));
  return check[0] == static_cast<unsigned char>(crc >> 8) && check[1] == static_cast<unsigned char>(crc);
}

}  // namespace

ZHeader ZHeader::at(unsigned char type, std::uint32_t pos) {
  ZHeader h;
  h.type = type;
  // Lowest byte first: position 0x00012345 becomes 45 23 01 00.
  for (int i = 0; i < 4; ++i) h.b[i] = static_cast<unsigned char>(pos >> (8 * i));
  return h;
}

ZHeader ZHeader::flags(unsigned char type, unsigned char zf0, unsigned char zf1) {
  ZHeader h;
  h.type = type;
  h.b[3] = zf0;
  h.b[2] = zf1;
  return h;
}

void put_hex_header(const ZHeader& h, std::string* out) {
  unsigned char raw[9];
  const std::size_t n = header_bytes(h, false, raw);
  // The literal is split because "\x18B" would be read as one hex escape that swallows the B.
  out->append("**\x18" "B");
  for (std::size_t i = 0; i < n; ++i) put_hex_byte(raw[i], out);
  out->append("\r\x8a");
  if (h.type != kZAck && h.type != kZFin) out->push_back(static_cast<char>(kXon));
}

void put_binary_header(const ZHeader& h, bool crc32, ZdleEncoder* enc, std::string* out) {
  unsigned char raw[9];
  const std::size_t n = header_bytes(h, crc32, raw);
  out->push_back(static_cast<char>(kZPad));
  enc->put_frame_end(crc32 ? 'C' : 'A', out);
  enc->encode(raw, n, out);
}

void put_subpacket(const unsigned char* data, std::size_t n, unsigned char end, bool crc32,
                   ZdleEncoder* enc, std::string* out) {
  enc->encode(data, n, out);
  enc->put_frame_end(end, out);
  unsigned char check[4];
  if (crc32) {
    const std::uint32_t crc = dsz::crc32(&end, 1, dsz::crc32(data, n));
    for (int i = 0; i < 4; ++i) check[i] = static_cast<unsigned char>(crc >> (8 * i));
  } else {
    const std::uint16_t crc = crc16_byte(end, crc16(data, n));
    check[0] = static_cast<unsigned char>(crc >> 8);
    check[1] = static_cast<unsigned char>(crc);
  }
  // Check bytes can take any value, so they are escaped like the data.
  enc->encode(check, crc32 ? 4 : 2, out);
  if (end == kZCrcW) out->push_back(static_cast<char>(kXon));
}

ZReader::ZReader(LinePort* port) : port_(port), buf_(kReadPiece), packet_(kMaxSubpacket) {}

void ZReader::drop_controls() { table_ = ZdleDecoderTable(true); }

int ZReader::fill(int quiet_ms) {
  // Tested before at_ and len_ are reset: poll_header() rewinds at_ to the start of a partial
  // header, which has to be still in the buffer.
  if (no_fill_) return kNoByte;
  at_ = len_ = 0;
  if (ended_) return kEndByte;
  std::size_t got = 0;
  switch (port_->read(buf_.data(), buf_.size(), quiet_ms, &got)) {
    case PortRead::kData:
      len_ = got;
      // Counts on kData bringing at least one byte, as the first is handed out at once.
      return buf_[at_++];
    case PortRead::kTimeout:
      return kNoByte;
    case PortRead::kEnd:
      break;
  }
  // Remembered for good, so the port is not read again after its end.
  ended_ = true;
  return kEndByte;
}

ZRead ZReader::byte_failure(int c) const {
  switch (c) {
    case kNoByte:
      return ZRead::kTimeout;
    case kEndByte:
      return ZRead::kEnd;
    case kCancelByte:
      return ZRead::kCancel;
    default:
      return ZRead::kBad;
  }
}

// Returns a data byte, kFrameEndBase plus a frame end, or a negative code. The open escape lives
// in escape_cans_, not in a local: if ZDLE arrives and then nothing, the call returns kNoByte with
// the count at 1, and the next call goes straight to the escape's second byte.
int ZReader::next_decoded(int quiet_ms) {
  for (;;) {
    if (escape_cans_ == 0) {
      const int c = next(quiet_ms);
      if (c < 0) return c;
      const ZdleByte kind = table_[static_cast<unsigned char>(c)];
      if (kind == ZdleByte::kData) return c;
      if (kind == ZdleByte::kIgnore) continue;
      escape_cans_ = 1;
    }
    // Inside an escape; a timeout here keeps the place.
    const int d = next(quiet_ms);
    if (d == kNoByte) return d;
    const int cans = escape_cans_;
    escape_cans_ = 0;
    if (d < 0) return d;
    if (d == kZdle) {
      // The opening ZDLE counts as the first CAN, so the fifth in a row finds cans at 4 and
      // cancels.
      if (cans + 1 >= 5) return kCancelByte;
      escape_cans_ = cans + 1;
      continue;
    }
    // XON or XOFF may land between ZDLE and its byte; the count is put back and the escape stays
    // open.
    if (is_flow_control(d)) {
      escape_cans_ = cans;
      continue;
    }
    // Two to four CANs followed by another byte are neither an escape nor a cancel.
    if (cans > 1) return kBadByte;
    const int v = zdle_unescape(static_cast<unsigned char>(d));
    return v < 0 ? kBadByte : v;
  }
}

ZRead ZReader::read_header(ZHeader* h, bool* crc32, int quiet_ms) {
  after_hex_ = false;
  escape_cans_ = 0;
  part_n_ = 0;
  part_end_ = 0;
  part_checks_ = 0;
  int cans = 0;
  bool pad = false;
  std::size_t junk = 0;
  for (;;) {
    int c = next(quiet_ms);
    if (c < 0) return byte_failure(c);
    if ((c & 0x7F) == kZPad) {
      pad = true;
      cans = 0;
      continue;
    }
    if (c == kZdle) {
      if (++cans >= 5) return ZRead::kCancel;
      if (pad) {
        do c = next(quiet_ms);
        while (c >= 0 && is_flow_control(c));
        if (c < 0) return byte_failure(c);
        pad = false;
        if (c == kZdle) {
          if (++cans >= 5) return ZRead::kCancel;
          continue;
        }
        if (c == 'A' || c == 'C') {
          *crc32 = c == 'C';
          return read_binary(h, *crc32, quiet_ms);
        }
        if (c == 'B') {
          *crc32 = false;
          return read_hex(h, quiet_ms);
        }
      }
    } else {
      cans = 0;
      pad = false;
    }
    // Pads and repeated CANs after a pad skip this count; other bytes that start no header add to
    // it.
    if (++junk >= kJunkPiece) return ZRead::kGarbage;
  }
}

ZRead ZReader::read_hex(ZHeader* h, int quiet_ms) {
  unsigned char raw[7];
  for (int i = 0; i < 14; ++i) {
    int c;
    do c = next(quiet_ms);
    while (c >= 0 && is_flow_control(c));
    if (c < 0) return byte_failure(c);
    // Bit 7 may be parity, so it is masked off. The digits '0' and '9' give 0x00, then 0x09, which
    // is kZRPos.
    const int v = hex_value(c & 0x7F);
    if (v < 0) return ZRead::kBad;
    if (i % 2 == 0)
      raw[i / 2] = static_cast<unsigned char>(v << 4);
    else
      raw[i / 2] = static_cast<unsigned char>(raw[i / 2] | v);
  }
  if (crc16(raw, 5) != (raw[5] << 8 | raw[6])) return ZRead::kBad;
  h->type = raw[0];
  for (int i = 0; i < 4; ++i) h->b[i] = raw[1 + i];
  // Lets read_subpacket() remove the line ending if data follows; otherwise the next read_header()
  // passes over it as junk.
  after_hex_ = true;
  return ZRead::kOk;
}

ZRead ZReader::read_binary(ZHeader* h, bool crc32, int quiet_ms) {
  unsigned char raw[9];
  const std::size_t n = crc32 ? 9 : 7;
  for (std::size_t i = 0; i < n; ++i) {
    const int c = next_decoded(quiet_ms);
    if (c < 0) return byte_failure(c);
    if (c >= kFrameEndBase) return ZRead::kBad;
    raw[i] = static_cast<unsigned char>(c);
  }
  unsigned char check[9];
  ZHeader got;
  got.type = raw[0];
  for (int i = 0; i < 4; ++i) got.b[i] = raw[1 + i];
  // Rebuilds the header from the received type and bytes, then compares only the CRC from index 5
  // on; *h stays untouched on a mismatch.
  header_bytes(got, crc32, check);
  for (std::size_t i = 5; i < n; ++i)
    if (check[i] != raw[i]) return ZRead::kBad;
  *h = got;
  return ZRead::kOk;
}

void ZReader::skip_hex_trailer() {
  // An optional CR, then an optional LF, either with bit 7 set: only
  // right after a hex header, so a data byte is never taken for them.
  after_hex_ = false;
  int c = next(0);
  if (c >= 0 && (c & 0x7F) == 0x0D) c = next(0);
  if (c >= 0 && (c & 0x7F) == 0x0A) return;
  // Puts back the byte just taken, which belongs to the data; at_ is at least 1 here, even right
  // after a refill.
  if (c >= 0) --at_;
}

ZRead ZReader::read_subpacket(bool crc32, unsigned char* end, int quiet_ms) {
  packet_size_ = 0;
  if (after_hex_) skip_hex_trailer();
  const ZRead r = read_subpacket_part(crc32, quiet_ms);
  // Returns before the resets below, so the part_ members and escape_cans_ keep the place for the
  // next call.
  if (r == ZRead::kTimeout) return r;
  if (r == ZRead::kOk) {
    packet_size_ = part_n_;
    *end = part_end_;
  }
  part_n_ = 0;
  part_end_ = 0;
  part_checks_ = 0;
  escape_cans_ = 0;
  return r;
}

ZRead ZReader::read_subpacket_part(bool crc32, int quiet_ms) {
  unsigned char* out = packet_.data();
  std::size_t n = part_n_;
  while (part_end_ == 0) {
    // Data bytes, and the escapes of control bytes whole in the buffer,
    // here; the rest (frame ends, flow control, CANs, an escape cut by
    // the buffer's end) one at a time below.  In locals: the stores to
    // `out` could otherwise be taken to change the members.
    const unsigned char* in = buf_.data();
    std::size_t at = at_;
    // With an escape open, the loop gets no bytes to work on, so next_decoded() takes the next one
    // as the escape's second half.
    const std::size_t len = escape_cans_ == 0 ? len_ : at;
    while (at < len) {
      const unsigned char c = in[at];
      const ZdleByte kind = table_[c];
      if (kind == ZdleByte::kData) {
        // A subpacket of exactly 8192 bytes passes; only one more data byte makes it bad.
        if (n == kMaxSubpacket) {
          at_ = at;
          return ZRead::kBad;
        }
        out[n++] = c;
        ++at;
        continue;
      }
      // The mask accepts 0x40-0x5F and 0xC0-0xDF, which stand for control bytes: ZDLE 0x58 gives
      // 0x18. Frame ends such as 'h' (0x68), flow control and a second CAN fail it.
      if (kind != ZdleByte::kEscape || at + 1 >= len || (in[at + 1] & 0x60) != 0x40) break;
      if (n == kMaxSubpacket) {
        at_ = at;
        return ZRead::kBad;
      }
      out[n++] = static_cast<unsigned char>(in[at + 1] ^ 0x40);
      at += 2;
    }
    // Both members are stored before next_decoded(), which reads on from at_, may refill the
    // buffer and may time out.
    at_ = at;
    part_n_ = n;
    const int c = next_decoded(quiet_ms);
    if (c < 0) return byte_failure(c);
    if (c >= kFrameEndBase) {
      // Once this is non-zero, a resumed call skips the data loop and goes on with the check
      // bytes.
      part_end_ = static_cast<unsigned char>(c - kFrameEndBase);
      break;
    }
    if (n == kMaxSubpacket) return ZRead::kBad;
    out[n++] = static_cast<unsigned char>(c);
    part_n_ = n;
  }
  while (part_checks_ < (crc32 ? 4 : 2)) {
    const int c = next_decoded(quiet_ms);
    if (c < 0) return byte_failure(c);
    if (c >= kFrameEndBase) return ZRead::kBad;
    part_check_[part_checks_++] = static_cast<unsigned char>(c);
  }
  return crc_matches(out, n, part_end_, crc32, part_check_) ? ZRead::kOk : ZRead::kBad;
}

ZRead ZReader::poll_header(ZHeader* h, bool* crc32) {
  // Moves the unparsed bytes to the front, so a header cut short has room to grow.
  if (at_ > 0) {
    std::copy(buf_.begin() + static_cast<std::ptrdiff_t>(at_), buf_.begin() + static_cast<std::ptrdiff_t>(len_),
              buf_.begin());
    len_ -= at_;
    at_ = 0;
  }
  if (!ended_ && len_ < buf_.size()) {
    std::size_t got = 0;
    const PortRead r = port_->read(buf_.data() + len_, buf_.size() - len_, 0, &got);
    if (r == PortRead::kData) len_ += got;
    if (r == PortRead::kEnd) ended_ = true;
  }
  while (at_ < len_ && (buf_[at_] & 0x7F) != kZPad && buf_[at_] != kZdle) ++at_;
  if (at_ == len_) return ended_ ? ZRead::kEnd : ZRead::kTimeout;
  const std::size_t start = at_;
  // Makes the parse stop where the buffer ends and report a timeout; at_ then goes back to
  // `start`, and the next call parses the header again from its beginning.
  no_fill_ = true;
  const ZRead r = read_header(h, crc32, 0);
  no_fill_ = false;
  if (r == ZRead::kTimeout) at_ = start;
  if (r == ZRead::kGarbage) return ZRead::kBad;
  return r;
}

bool ZReader::drain_for_oo(int quiet_ms, int max_ms) {
  const long long give_up = monotonic_ms() + max_ms;
  int os = 0;
  for (;;) {
    const long long left = give_up - monotonic_ms();
    if (left <= 0) return false;
    // Waits for the shorter of the quiet time and what is left: with both limits at 2000 ms and
    // 500 ms gone, 1500 ms.
    const int c = next(static_cast<int>(left < quiet_ms ? left : quiet_ms));
    if (c < 0) return false;
    // The two must be adjacent, as any other byte resets the count; the second one ends the drain
    // at once.
    os = c == 'O' ? os + 1 : 0;
    if (os == 2) return true;
  }
}

}  // namespace dsz
