// The UTF-8 decoder for what a UTF-8 caller types, and the CP437 table both
// ways.

#include <cstdint>
#include <string>

#include "base/cp437.h"
#include "bench/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // Typed bytes: at most one character a byte, never a byte CP437 lacks.
  Utf8Decoder typed;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char c;
    if (typed.feed(data[i], &c)) {
      ++chars;
      if (data[i] < 0x80) FUZZ_CHECK(c == data[i]);  // ASCII is never lost
    }
  }
  FUZZ_CHECK(chars <= size);

  // CP437 text shown to a UTF-8 caller and typed back is the same text.
  std::string utf8;
  for (std::size_t i = 0; i < size; ++i) cp437_to_utf8(data[i], &utf8);
  FUZZ_CHECK(utf8.size() <= 3 * size);
  Utf8Decoder back;
  std::string round;
  for (unsigned char b : utf8) {
    unsigned char c;
    if (back.feed(b, &c)) round.push_back(static_cast<char>(c));
  }
  FUZZ_CHECK(round == std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
