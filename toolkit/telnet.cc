/*
 * Telnet input runs through a state machine one byte at a time, its place kept in state_ between
 * calls, so each input stream needs its own decoder fed in order, while encoding keeps no state.
 */
#include "toolkit/telnet.h"

namespace odk {

namespace {
constexpr unsigned char kIacByte = 255;
constexpr unsigned char kSbByte = 250;
constexpr unsigned char kSeByte = 240;
constexpr unsigned char kWillByte = 251;
constexpr unsigned char kDontByte = 254;
}  // namespace

void TelnetDecoder::decode(const unsigned char* in, std::size_t n, std::string* out) {
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char c = in[i];
    switch (state_) {
      case kCr:
        state_ = kData;
        // Any other byte after a CR is handled as ordinary data, so CR CR LF yields two CRs and CR
        // IAC still opens a command.
        if (c == 0 || c == '\n') break;  // CR NUL and CR LF are one CR
        [[fallthrough]];
      case kData:
        if (c == kIacByte) {
          state_ = kIac;
        } else {
          out->push_back(static_cast<char>(c));
          // The CR is already passed on, so a lone Enter never waits for the byte after it.
          if (c == '\r') state_ = kCr;
        }
        break;
      case kIac:
        if (c == kIacByte) {
          out->push_back(static_cast<char>(0xFF));
          state_ = kData;
        } else if (c >= kWillByte && c <= kDontByte) {
          state_ = kOption;
        } else if (c == kSbByte) {
          state_ = kSub;
        } else {
          state_ = kData;  // a two-byte command: NOP, AYT, GA, ...
        }
        break;
      case kOption:
        // The option byte is dropped whatever its value, so even 255 here starts no new command.
        state_ = kData;
        break;
      case kSub:
        if (c == kIacByte) state_ = kSubIac;
        break;
      case kSubIac:
        // IAC SE ends the sub-negotiation; IAC IAC inside it is data of it.
        state_ = (c == kSeByte) ? kData : kSub;
        break;
    }
  }
}

void telnet_encode(const unsigned char* in, std::size_t n, std::string* out) {
  for (std::size_t i = 0; i < n; ++i) {
    out->push_back(static_cast<char>(in[i]));
    if (in[i] == kIacByte) out->push_back(static_cast<char>(kIacByte));
  }
}

}  // namespace odk
