// Descriptors of handles, and Winsock, for the toolkit's Windows files.

#include "toolkit/handles_win32.h"

#include <cstdint>
#include <cstdlib>

namespace odk {

int fd_of(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
  // Masking to 31 bits keeps a real handle from coming out negative, as -1 means none.
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(h) & 0x7FFFFFFFu);
}

bool start_winsock() {
  // A static initializer runs once, even with racing threads, so a failed start is remembered, not
  // retried.
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    std::atexit([] { WSACleanup(); });
    return true;
  }();
  return started;
}

bool is_socket_handle(int fd) {
  // getsockopt fails before Winsock is started.
  if (fd < 0 || !start_winsock()) return false;
  SOCKET s = reinterpret_cast<SOCKET>(handle_of(fd));
  int type = 0;
  int len = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len) == 0;
}

}  // namespace odk
