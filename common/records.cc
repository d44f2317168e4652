/*
 * Holds the list-file names and converts between C strings and fixed-width, zero-padded record
 * fields.
 */
#include "common/records.h"

#include <cstring>

const char UFiles[kOwnerSlots][13] = {
    "LIST1.LST",  "LIST2.LST",  "LIST3.LST",  "LIST4.LST",  "LIST5.LST",
    "LIST6.LST",  "LIST7.LST",  "LIST8.LST",  "LIST9.LST",  "LIST10.LST",
    "LIST11.LST", "LIST12.LST", "LIST13.LST", "LIST14.LST", "LIST15.LST",
};

void field_text(const char* field, std::size_t width, char* out) {
  std::size_t n = 0;
  while (n < width && field[n] != '\0') {
    out[n] = field[n];
    ++n;
  }
  out[n] = '\0';
}

void set_field_text(char* field, std::size_t width, const char* text) {
  std::memset(field, 0, width);
  std::size_t n = std::strlen(text);
  // Needs a width of at least 1, since width - 1 is unsigned. In a 13-byte field, 20 characters
  // are cut to 12.
  if (n > width - 1) n = width - 1;
  std::memcpy(field, text, n);
}
