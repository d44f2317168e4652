#include "transfer/telnet_codec.h"

namespace dsz {
namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;  // WILL, WONT, DO and DONT are 251..254
constexpr unsigned char kCr = 13;

}  // namespace

void telnet_encode(const char* data, std::size_t n, std::string* out) {
  out->reserve(out->size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    out->push_back(data[i]);
    if (static_cast<unsigned char>(data[i]) == kIac) out->push_back(data[i]);
  }
}

void TelnetDecoder::decode(const char* data, std::size_t n, std::string* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        if (c == 0) break;  // CR NUL is one CR
        [[fallthrough]];
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;
        } else {
          out->push_back(static_cast<char>(c));
          if (c == kCr) state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (c == kIac) {
          out->push_back(static_cast<char>(c));
          state_ = State::kData;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else if (c >= kWill && c < kIac) {
          state_ = State::kOption;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, AYT, GA, ...)
        }
        break;
      case State::kOption:
        state_ = State::kData;  // the option byte of a negotiation
        break;
      case State::kSub:
        if (c == kIac) state_ = State::kSubIac;
        break;
      case State::kSubIac:
        // IAC SE ends the sub-negotiation; IAC IAC is a 0xFF inside it.
        state_ = (c == kSe) ? State::kData : State::kSub;
        break;
    }
  }
}

}  // namespace dsz
