// The caller's stream as the sysop's terminal shows it.

#include "toolkit/mirror.h"

#include <cstdio>

#include "base/cp437.h"
#include "toolkit/attr.h"

namespace odk {

namespace {

// The picture characters of CP437 bytes 0x00 to 0x1F.
const uint16_t kLow[32] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
};


// Arguments each AVATAR/0 ^V command takes.
std::size_t avatar_arg_count(unsigned char command) {
  // The count tells render() how many bytes to swallow before it acts. Commands that
  // avatar_command() drops are counted too, else their arguments would show up as text. An unknown
  // command counts as 0: it alone vanishes, and the next byte is text again.
  switch (command) {
    case 0x01: return 1;  // attribute
    case 0x08: return 2;  // row, column
    case 0x0A:            // scroll up: lines, area
    case 0x0B: return 5;  // scroll down
    case 0x0C: return 3;  // clear area: attribute, rows, columns
    case 0x0D: return 4;  // fill area: attribute, character, rows, columns
    default: return 0;
  }
}

}  // namespace

void MirrorRenderer::set_attr(int attr, std::string* out) {
  *out += ansi_attr_change(attr_, attr & 0xFF);
  attr_ = attr & 0xFF;
}

void MirrorRenderer::text_byte(unsigned char b, std::string* out) {
  switch (b) {
    case 0x00:
      return;
    case 0x07: case 0x08: case 0x09: case 0x0A: case 0x0D:
      out->push_back(static_cast<char>(b));
      return;
    case 0x0C:
      // The colour goes out before the clear, as many terminals fill an erased screen with the
      // current background.
      if (avatar_) set_attr(3, out);  // AVATAR's clear leaves cyan on black
      *out += "\x1B[2J\x1B[H";
      return;
    case 0x1B:
      state_ = kEsc;
      return;
    default:
      break;
  }
  if (avatar_ && b == 0x16) {
    state_ = kAvCommand;
    return;
  }
  // ^Y has no ^V before it, so its command and count are set here: the character, then how often.
  // 0x19 0xC4 0x05 gives five 0xC4.
  if (avatar_ && b == 0x19) {
    command_ = 0x19;
    args_.clear();
    args_needed_ = 2;
    state_ = kRepeat;
    return;
  }
  if (!utf8_) {
    // On a terminal that honours C1 controls, 0x9B alone would open a CSI sequence.
    bool command_there = b < 0x20 || b == 0x7F || (b >= 0x80 && b < 0xA0);
    out->push_back(command_there ? '?' : static_cast<char>(b));
  } else if (b < 0x20) {
    append_utf8(kLow[b], out);
  } else if (b < 0x7F) {
    out->push_back(static_cast<char>(b));
  } else {
    cp437_to_utf8(b, out);
  }
}

void MirrorRenderer::avatar_command(std::string* out) {
  // Through unsigned char, since plain char may be signed: a count of 200 would otherwise read as
  // -56.
  auto arg = [this](std::size_t i) { return static_cast<unsigned char>(args_[i]); };
  char seq[32];
  switch (command_) {
    case 0x01: set_attr(arg(0) & 0x7F, out); break;
    // Blink is the top bit over the colour in force, so 0x03 becomes 0x83. With no colour known
    // yet, light grey on black (0x07) is taken as the base.
    case 0x02: set_attr(attr_ < 0 ? 0x87 : (attr_ | 0x80), out); break;
    case 0x03: *out += "\x1B[A"; break;
    case 0x04: *out += "\x1B[B"; break;
    case 0x05: *out += "\x1B[D"; break;
    case 0x06: *out += "\x1B[C"; break;
    case 0x07: *out += "\x1B[K"; break;
    case 0x08:
      std::snprintf(seq, sizeof seq, "\x1B[%d;%dH", arg(0), arg(1));
      *out += seq;
      break;
    case 0x19:
      for (int i = 0; i < arg(1); ++i) text_byte(arg(0), out);
      break;
    default:
      break;  // the area commands have no plain ANSI form: dropped
  }
}

void MirrorRenderer::render(const char* data, std::size_t n, std::string* out) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char b = static_cast<unsigned char>(data[i]);
    switch (state_) {
      case kText:
        text_byte(b, out);
        break;
      case kEsc:
        if (b == '[') {
          csi_ = "\x1B[";
          state_ = kCsi;
        } else {
          // The state is reset before text_byte() runs, because that call may set it again: in ESC
          // ESC [ the second ESC still opens a sequence.
          state_ = kText;  // the escape is dropped; the byte is text
          text_byte(b, out);
        }
        break;
      case kCsi:
        if (b >= 0x40 && b <= 0x7E) {
          csi_.push_back(static_cast<char>(b));
          *out += csi_;
          csi_.clear();
          state_ = kText;
        } else if (b >= 0x20 && b <= 0x3F && csi_.size() < kMaxCsi) {
          // The length includes the leading ESC [, so 30 bytes fit before the final one; one more
          // breaks the sequence and is itself handled as text.
          csi_.push_back(static_cast<char>(b));
        } else {
          csi_.clear();  // not a sequence: dropped whole
          state_ = kText;
          text_byte(b, out);
        }
        break;
      case kAvCommand:
        command_ = b;
        args_.clear();
        args_needed_ = avatar_arg_count(b);
        state_ = kAvArgs;
        // A command without arguments must run now: kAvArgs looks at the count only after storing
        // a byte, so it would never match 0.
        if (args_needed_ == 0) {
          state_ = kText;
          avatar_command(out);
        }
        break;
      case kAvArgs:
      case kRepeat:
        // Arguments are taken raw, whatever their value: a row of 27 is a number here, not an ESC.
        // 0x16 0x08 0x05 0x0A ends as ESC [5;10H.
        args_.push_back(static_cast<char>(b));
        if (args_.size() == args_needed_) {
          state_ = kText;
          avatar_command(out);
        }
        break;
    }
  }
}

}  // namespace odk
