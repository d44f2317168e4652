#include "toolkit/keys.h"

namespace odk {

void KeyDecoder::feed(unsigned char c, long long now_ms) {
  switch (state_) {
    case kAfterCr:
      state_ = kNormal;
      if (c == '\n' || c == 0) return;
      break;
    case kEsc:
      if (c == '[') {
        state_ = kCsi;
        seq_len_ = 0;
        return;
      }
      if (c == 'O') {
        state_ = kSs3;
        return;
      }
      // ESC followed by something else: the ESC was a key of its own.
      keys_.push_back(27);
      state_ = kNormal;
      break;
    case kCsi:
      // Parameter and intermediate bytes run until a final byte @ to ~.
      if (c >= 0x40 && c <= 0x7E) {
        state_ = kNormal;
      } else if (c < 0x20 || ++seq_len_ > kMaxSequence) {
        state_ = kNormal;
        break;  // not part of a sequence: take it as a key
      }
      return;
    case kSs3:
      state_ = kNormal;
      return;
    case kNormal:
      break;
  }
  switch (c) {
    case 0:
      return;
    case 27:
      state_ = kEsc;
      esc_at_ = now_ms;
      return;
    case '\r':
      keys_.push_back('\r');
      state_ = kAfterCr;
      return;
    case '\n':
      keys_.push_back('\r');
      return;
    default:
      keys_.push_back(c);
  }
}

void KeyDecoder::tick(long long now_ms) {
  if (state_ == kEsc && now_ms - esc_at_ >= kEscTimeoutMs) {
    keys_.push_back(27);
    state_ = kNormal;
  }
}

int KeyDecoder::pending_ms(long long now_ms) const {
  if (state_ != kEsc) return -1;
  long long left = esc_at_ + kEscTimeoutMs - now_ms;
  return left < 0 ? 0 : static_cast<int>(left);
}

int KeyDecoder::take_key() {
  int k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace odk
