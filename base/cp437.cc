#include "base/cp437.h"

namespace {

// Code points of bytes 0x7F to 0xFF.
const uint16_t kHigh[129] = {
    0x2302,                                                          // 7F
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

unsigned char finish(uint32_t code_point) {
  unsigned char c = code_point_to_cp437(code_point);
  return c != 0 ? c : '?';
}

}  // namespace

uint32_t cp437_code_point(unsigned char c) {
  return c < 0x7F ? c : kHigh[c - 0x7F];
}

void append_utf8(uint32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void cp437_to_utf8(unsigned char c, std::string* out) {
  // Every code point of the table lies below U+10000.
  append_utf8(cp437_code_point(c), out);
}

void append_cp437_text_as_utf8(const char* text, std::string* out) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
    if (*p < 0x80) {
      out->push_back(static_cast<char>(*p));
    } else {
      cp437_to_utf8(*p, out);
    }
  }
}

unsigned char code_point_to_cp437(uint32_t code_point) {
  if (code_point <= 0x7F) return static_cast<unsigned char>(code_point);
  for (int i = 0; i < 129; ++i) {
    if (kHigh[i] == code_point) return static_cast<unsigned char>(0x7F + i);
  }
  return 0;
}

bool Utf8Decoder::feed(unsigned char byte, unsigned char* out) {
  if (byte < 0x80) {
    need_ = 0;  // an unfinished sequence is dropped
    *out = byte;
    return true;
  }
  if (byte < 0xC0) {  // continuation byte
    if (need_ == 0) {
      *out = '?';
      return true;
    }
    code_ = (code_ << 6) | (byte & 0x3F);
    if (--need_ > 0) return false;
    bool valid = code_ >= min_ && code_ <= 0x10FFFF &&
                 !(code_ >= 0xD800 && code_ <= 0xDFFF);
    *out = valid ? finish(code_) : '?';
    return true;
  }
  // A lead byte: whatever was unfinished ends here as '?'.
  bool broken = need_ > 0;
  if (byte >= 0xF8) {  // never part of UTF-8; one '?' covers both
    need_ = 0;
    *out = '?';
    return true;
  }
  if (byte >= 0xF0) {
    code_ = byte & 0x07;
    need_ = 3;
    min_ = 0x10000;
  } else if (byte >= 0xE0) {
    code_ = byte & 0x0F;
    need_ = 2;
    min_ = 0x800;
  } else {
    // C0 and C1 only start overlong forms; they are read whole and
    // refused at the end, so one '?' stands for the sequence.
    code_ = byte & 0x1F;
    need_ = 1;
    min_ = 0x80;
  }
  if (broken) *out = '?';
  return broken;
}
