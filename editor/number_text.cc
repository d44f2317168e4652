/*
 * Checks typed words character by character and stores a number only once the whole word is
 * accepted, so a refused word leaves the caller's variable untouched.
 */
#include "editor/number_text.h"

namespace {

constexpr long kMagnitudeLimit = 1000000000L;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

bool parse_decimal(const std::string& word, long* value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < word.size() && (word[i] == '-' || word[i] == '+')) {
    negative = word[i] == '-';
    ++i;
  }
  if (i == word.size()) return false;
  long magnitude = 0;
  for (; i < word.size(); ++i) {
    char c = word[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // Clamping does not end the loop: later characters are still checked, so 2000000000x is
    // refused.
    if (magnitude > kMagnitudeLimit) magnitude = kMagnitudeLimit;
  }
  *value = negative ? -magnitude : magnitude;
  return true;
}

bool parse_hex_low_byte(const std::string& word, uint8_t* low_byte) {
  std::size_t i = 0;
  // A bare "0x" is too short to count as a prefix and fails at its x.
  if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) i = 2;
  if (i == word.size()) return false;
  unsigned value = 0;
  for (; i < word.size(); ++i) {
    int d = hex_digit(word[i]);
    if (d < 0) return false;
    // 1234 goes through 01, 12, 23 and ends as 34.
    value = ((value << 4) | static_cast<unsigned>(d)) & 0xFF;  // only the low byte counts
  }
  *low_byte = static_cast<uint8_t>(value);
  return true;
}
