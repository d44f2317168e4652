// The key decoder: any bytes at any pace, escape sequences cut anywhere.

#include <cstdint>

#include "bench/fuzz/fuzz_support.h"
#include "toolkit/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  odk::KeyDecoder keys;
  long long now = 0;
  std::size_t fed = 0, taken = 0;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    // Each byte comes with a pause before it: none, a little, or long.
    uint8_t pace = data[i];
    now += pace < 128 ? 0 : pace < 200 ? pace - 120 : 1000;
    keys.tick(now);
    int wait = keys.pending_ms(now);
    FUZZ_CHECK(wait >= -1 && wait <= odk::KeyDecoder::kEscTimeoutMs);
    keys.feed(data[i + 1], now);
    ++fed;
    while (keys.has_key()) {
      int k = keys.take_key();
      FUZZ_CHECK(k >= 1 && k <= 255);
      ++taken;
    }
    FUZZ_CHECK(taken <= fed);
  }
  // A lone ESC left at the end becomes a key once its time is up.
  keys.tick(now + odk::KeyDecoder::kEscTimeoutMs);
  FUZZ_CHECK(keys.pending_ms(now + odk::KeyDecoder::kEscTimeoutMs) == -1);
  return 0;
}
