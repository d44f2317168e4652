// Keys and line input.

#include <cstring>

#include "base/text.h"
#include "toolkit/toolkit.h"
#include "toolkit/session.h"

namespace {
constexpr int kBackspace = 8;
constexpr int kDelete = 127;
}  // namespace

int od_get_key(bool wait) {
  if (!wait) {
    odk::poll_line();
    return odk::wait_key(0);
  }
  for (;;) {
    int key = odk::wait_key(-1);
    // Zero is not a key, so the wait starts over.
    if (key != 0) return key;
  }
}

char od_get_answer(const char* keys) {
  for (;;) {
    int key = od_get_key(true);
    for (const char* k = keys; *k != '\0'; ++k) {
      // Returns the spelling in keys, not the typed one: with "Yn", typing y gives 'Y'.
      if (ascii_upper(*k) == ascii_upper(static_cast<char>(key))) return *k;
    }
  }
}

// The buffer needs max + 1 bytes, since the terminator comes after up to max characters.
void od_input_str(char* buffer, int max, unsigned char low, unsigned char high,
                  const char* refused) {
  int len = 0;
  buffer[0] = '\0';
  if (max < 0) max = 0;
  for (;;) {
    int key = od_get_key(true);
    if (key == '\r') {
      od_disp_str("\n\r");
      break;
    }
    if (key == kBackspace || key == kDelete) {
      if (len > 0) {
        --len;
        od_disp_str("\b \b");
      }
      continue;
    }
    // Enter and the erase keys are handled above, so low and high cannot exclude them; a full
    // buffer drops further keys without echo.
    if (key < low || key > high || len >= max) continue;
    if (refused != nullptr && std::strchr(refused, key) != nullptr) continue;
    buffer[len++] = static_cast<char>(key);
    od_putch(key);
  }
  buffer[len] = '\0';
}
