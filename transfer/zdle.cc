/*
 * Escapes bytes for the line and classifies them on the way back, mostly by table. ZdleEncoder
 * sorts the 256 byte values once, then encode() looks each one up; last_ carries the previous line
 * byte across calls, because a CR is judged by what precedes it. On the receiving side,
 * ZdleDecoderTable says how to treat a bare byte, and zdle_unescape() resolves the one after a
 * ZDLE.
 */
#include "transfer/zdle.h"

namespace dsz {
namespace {

bool is_control(unsigned c) { return (c & 0x60) == 0; }

}  // namespace

ZdleEncoder::ZdleEncoder(const EscapeSet& set) {
  for (unsigned c = 0; c < 256; ++c) {
    unsigned char kind = kPlain;
    const unsigned low = c & 0x7F;
    if (c == kZdle || low == 0x11 || low == 0x13 || (set.dle && low == 0x10)) kind = kEscape;
    // Later rules override earlier ones, so all_controls or cr_lf can still turn this into a plain
    // kEscape.
    if (low == 0x0D) kind = kCrAfterAt;
    if (set.all_controls && is_control(c)) kind = kEscape;
    if (set.cr_lf && (c == 0x0D || c == 0x0A)) kind = kEscape;
    if (set.rub && low == 0x7F) kind = kRub;
    kind_[c] = kind;
  }
}

void ZdleEncoder::encode(const unsigned char* data, std::size_t n, std::string* out) {
  const std::size_t start = out->size();
  // Worst case, each byte becomes two; the unused end is cut off below.
  out->resize(start + 2 * n);
  char* base = &(*out)[0];
  char* p = base + start;
  unsigned char last = last_;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = data[i];
    unsigned char kind = kind_[c];
    // '@' then CR goes out as '@' ZDLE 'M' (0x0D ^ 0x40 = 0x4D).
    if (kind == kCrAfterAt) kind = (last & 0x7F) == '@' ? kEscape : kPlain;
    if (kind == kPlain) {
      *p++ = static_cast<char>(c);
      last = c;
    } else {
      *p++ = static_cast<char>(kZdle);
      last = kind == kRub ? (c == 0xFF ? kZrub1 : kZrub0) : static_cast<unsigned char>(c ^ 0x40);
      *p++ = static_cast<char>(last);
    }
  }
  last_ = last;
  out->resize(static_cast<std::size_t>(p - base));
}

void ZdleEncoder::put_frame_end(unsigned char c, std::string* out) {
  out->push_back(static_cast<char>(kZdle));
  out->push_back(static_cast<char>(c));
  last_ = c;
}

ZdleDecoderTable::ZdleDecoderTable(bool drop_controls) {
  for (unsigned c = 0; c < 256; ++c) {
    const unsigned low = c & 0x7F;
    ZdleByte kind = ZdleByte::kData;
    if (drop_controls && is_control(c)) kind = ZdleByte::kIgnore;
    if (low == 0x11 || low == 0x13) kind = ZdleByte::kIgnore;
    // Comes last so that drop_controls cannot drop ZDLE itself.
    if (c == kZdle) kind = ZdleByte::kEscape;
    kind_[c] = kind;
  }
}

int zdle_unescape(unsigned char c) {
  if (c >= 'h' && c <= 'k') return kFrameEndBase + c;
  if (c == kZrub0) return 0x7F;
  if (c == kZrub1) return 0xFF;
  if ((c & 0x60) == 0x40) return c ^ 0x40;
  return -1;
}

}  // namespace dsz
