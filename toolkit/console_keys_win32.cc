// Console key events into terminal bytes.

#include "toolkit/console_keys_win32.h"

#include <cstdint>

#include "base/cp437.h"

namespace odk {

bool ConsoleKeys::take(HANDLE in, bool utf8, std::string* out) {
  for (;;) {
    DWORD count = 0;
    if (!GetNumberOfConsoleInputEvents(in, &count)) return false;
    if (count == 0) return true;
    INPUT_RECORD records[64];
    DWORD got = 0;
    if (!ReadConsoleInputW(in, records, count < 64 ? count : 64, &got)) return false;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType != KEY_EVENT || !records[i].Event.KeyEvent.bKeyDown) continue;
      const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
      for (WORD r = 0; r < (key.wRepeatCount > 0 ? key.wRepeatCount : 1); ++r) append(key, utf8, out);
    }
  }
}

void ConsoleKeys::append(const KEY_EVENT_RECORD& key, bool utf8, std::string* out) {
  wchar_t ch = key.uChar.UnicodeChar;
  if (ch == 0) {
    const char* seq = nullptr;
    switch (key.wVirtualKeyCode) {
      case VK_UP: seq = "\x1B[A"; break;
      case VK_DOWN: seq = "\x1B[B"; break;
      case VK_RIGHT: seq = "\x1B[C"; break;
      case VK_LEFT: seq = "\x1B[D"; break;
      case VK_HOME: seq = "\x1B[H"; break;
      case VK_END: seq = "\x1B[F"; break;
      case VK_DELETE: seq = "\x1B[3~"; break;
      default: break;
    }
    if (seq != nullptr) out->append(seq);
    return;
  }
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    high_surrogate_ = ch;
    return;
  }
  uint32_t cp = ch;
  if (ch >= 0xDC00 && ch <= 0xDFFF) {
    if (high_surrogate_ == 0) return;
    cp = 0x10000 + ((static_cast<uint32_t>(high_surrogate_) - 0xD800) << 10) + (ch - 0xDC00u);
  }
  high_surrogate_ = 0;
  if (utf8) {
    append_utf8(cp, out);
  } else {
    unsigned char b = code_point_to_cp437(cp);
    out->push_back(static_cast<char>(b != 0 ? b : '?'));
  }
}

}  // namespace odk
