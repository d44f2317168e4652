// VNXCFG.DAT read on this platform's calls.  The file is opened as named,
// through a link the sysop may have laid, only read, and shared with
// every other opener, so that a replacement by another program is never
// kept from happening while it is read.

#include <windows.h>

#include <cstring>

#include "base/system_win32.h"
#include "editor/config_file.h"

bool read_config_file(const char* path, ConfigRecord* config) {
  std::memset(config, 0, sizeof *config);
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  char* p = reinterpret_cast<char*>(config);
  DWORD got = 0;
  while (got < sizeof *config) {
    DWORD n = 0;
    if (!ReadFile(h, p + got, static_cast<DWORD>(sizeof *config - got), &n, nullptr) || n == 0) {
      break;  // what is missing stays zero
    }
    got += n;
  }
  CloseHandle(h);
  return true;
}
