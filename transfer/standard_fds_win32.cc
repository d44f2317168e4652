/*
 * Points each standard handle that is missing at NUL, opened for reading and writing.
 */
#include <windows.h>

#include "transfer/standard_fds.h"

namespace dsz {

void ensure_standard_fds() {
  const DWORD which[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (DWORD id : which) {
    const HANDLE h = GetStdHandle(id);
    // GetStdHandle gives null when none is set, INVALID_HANDLE_VALUE when it fails.
    if (h != nullptr && h != INVALID_HANDLE_VALUE) continue;
    const HANDLE null = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
    if (null != INVALID_HANDLE_VALUE) SetStdHandle(id, null);
  }
}

}  // namespace dsz
