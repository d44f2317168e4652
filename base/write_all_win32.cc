/*
 * Sends the buffer through repeated WriteFile calls, reporting failure through errno.
 */
#include "base/write_all.h"

#include <cerrno>

#include "base/system_win32.h"

bool write_all(int fd, const void* data, std::size_t size) {
  HANDLE h = handle_of(fd);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // A DWORD count has 32 bits, so 3 GiB takes at least three writes.
    DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
    DWORD n = 0;
    if (!WriteFile(h, p, want, &n, nullptr)) {
      int err = errno_of(GetLastError());
      errno = err != 0 ? err : EIO;
      return false;
    }
    // Without this, a write making no progress would repeat forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    p += n;
    size -= n;
  }
  return true;
}
