// Turns the caller's data bytes into keys.
//
// CR, CR LF, CR NUL and a lone LF are each one Enter ('\r').  An escape
// sequence (ESC [ ... final byte, ESC O x) is swallowed whole, even when it
// arrives split across reads; a lone ESC becomes the key 27 once no further
// byte has followed it for kEscTimeoutMs.  NUL bytes are dropped.

#ifndef VORNIX_TOOLKIT_KEYS_H_
#define VORNIX_TOOLKIT_KEYS_H_

#include <deque>

namespace odk {

class KeyDecoder {
 public:
  static constexpr int kEscTimeoutMs = 150;
  // A CSI sequence longer than this is line noise: it ends the sequence.
  static constexpr int kMaxSequence = 32;

  // Feeds one data byte that arrived at `now_ms`.
  void feed(unsigned char byte, long long now_ms);

  // Lets a pending lone ESC become a key once its timeout has passed.
  void tick(long long now_ms);

  // Milliseconds until tick() may produce a key, or -1 when nothing waits.
  int pending_ms(long long now_ms) const;

  bool has_key() const { return !keys_.empty(); }
  int take_key();

 private:
  enum State { kNormal, kAfterCr, kEsc, kCsi, kSs3 };
  State state_ = kNormal;
  long long esc_at_ = 0;
  int seq_len_ = 0;
  std::deque<int> keys_;
};

}  // namespace odk

#endif  // VORNIX_TOOLKIT_KEYS_H_
