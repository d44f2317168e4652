#include "base/telnet_codec.h"

namespace {

constexpr unsigned char kIac = 255;
constexpr unsigned char kSb = 250;
constexpr unsigned char kSe = 240;
constexpr unsigned char kWill = 251;
constexpr unsigned char kWont = 252;
constexpr unsigned char kDo = 253;
constexpr unsigned char kDont = 254;
constexpr unsigned char kBinary = 0;
constexpr unsigned char kCr = 13;
constexpr unsigned char kLf = 10;

std::string command(unsigned char verb, unsigned char option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(verb), static_cast<char>(option)};
}

// A yes agrees to a request still pending (an unasked one is never
// answered, so it changes nothing); a no turns the mode off at any time,
// as either side of a telnet connection may.
void take_answer(BinaryAnswer* answer, bool yes) {
  if (*answer == BinaryAnswer::kNotAsked) return;
  if (!yes) {
    *answer = BinaryAnswer::kRefused;
  } else if (*answer == BinaryAnswer::kPending) {
    *answer = BinaryAnswer::kAgreed;
  }
}

}  // namespace

void telnet_encode(const char* data, std::size_t n, std::string* out) {
  out->reserve(out->size() + n);
  for (std::size_t i = 0; i < n; ++i) {
    out->push_back(data[i]);
    if (static_cast<unsigned char>(data[i]) == kIac) out->push_back(data[i]);
  }
}

std::string TelnetDecoder::binary_request() {
  their_ = BinaryAnswer::kPending;
  ours_ = BinaryAnswer::kPending;
  return command(kDo, kBinary) + command(kWill, kBinary);
}

std::string TelnetDecoder::binary_restore() {
  std::string out;
  if (their_ == BinaryAnswer::kAgreed) out += command(kDont, kBinary);
  if (ours_ == BinaryAnswer::kAgreed) out += command(kWont, kBinary);
  their_ = BinaryAnswer::kNotAsked;
  ours_ = BinaryAnswer::kNotAsked;
  return out;
}

void TelnetDecoder::option(unsigned char verb, unsigned char opt) {
  if (opt != kBinary) return;
  if (verb == kWill || verb == kWont) take_answer(&their_, verb == kWill);
  if (verb == kDo || verb == kDont) take_answer(&ours_, verb == kDo);
}

bool TelnetDecoder::ends_cr(unsigned char c) const {
  return c == 0 || (c == kLf && cr_ == TelnetCr::kLineEnd);
}

void TelnetDecoder::decode(const char* data, std::size_t n, std::string* out) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(data[i]);
    switch (state_) {
      case State::kCr:
        state_ = State::kData;
        if (ends_cr(c)) break;
        [[fallthrough]];
      case State::kData:
        if (c == kIac) {
          state_ = State::kIac;
        } else {
          out->push_back(static_cast<char>(c));
          // In BINARY mode what follows a CR is data.
          if (c == kCr && their_ != BinaryAnswer::kAgreed) state_ = State::kCr;
        }
        break;
      case State::kIac:
        if (c == kIac) {
          out->push_back(static_cast<char>(c));
          state_ = State::kData;
        } else if (c == kSb) {
          state_ = State::kSub;
        } else if (c >= kWill && c < kIac) {
          verb_ = c;
          state_ = State::kOption;
        } else {
          state_ = State::kData;  // a two-byte command (NOP, AYT, GA, ...)
        }
        break;
      case State::kOption:
        option(verb_, c);
        state_ = State::kData;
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

