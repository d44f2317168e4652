// The Windows console's key presses as the bytes a terminal sends for
// them, for the toolkit's Windows files that read the console.

#ifndef VORNIX_TOOLKIT_CONSOLE_KEYS_WIN32_H_
#define VORNIX_TOOLKIT_CONSOLE_KEYS_WIN32_H_

#include <string>

#include "toolkit/handles_win32.h"

namespace odk {

class ConsoleKeys {
 public:
  // Takes the input records waiting on the console `in` without waiting:
  // key presses are appended to *out as CP437 bytes (UTF-8 when `utf8`),
  // keys without a character as the escape sequences a terminal sends;
  // the other records (mouse, focus, size, key releases) are dropped.
  // False when the console cannot be read.
  bool take(HANDLE in, bool utf8, std::string* out);

 private:
  void append(const KEY_EVENT_RECORD& key, bool utf8, std::string* out);
  wchar_t high_surrogate_ = 0;  // the first half of a character outside the BMP
};

}  // namespace odk

#endif  // VORNIX_TOOLKIT_CONSOLE_KEYS_WIN32_H_
