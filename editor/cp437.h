// Code page 437 text shown on a UTF-8 console.

#ifndef VORNIX_EDITOR_CP437_H_
#define VORNIX_EDITOR_CP437_H_

#include <string>

// Appends `text` (CP437, NUL-terminated) to *out in UTF-8.  Bytes below
// 0x80 are ASCII and pass unchanged.
void append_cp437_as_utf8(const char* text, std::string* out);

#endif  // VORNIX_EDITOR_CP437_H_
