// Handles as descriptors, reasons and Winsock for the toolkit's Windows files.

#include "toolkit/handles_win32.h"

#include <cstdint>
#include <cstdlib>

namespace odk {

int fd_of(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(h) & 0x7FFFFFFFu);
}

std::string error_text(unsigned long code) {
  char buf[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  std::string text(buf, n);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

bool start_winsock() {
  static const bool started = [] {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
    std::atexit([] { WSACleanup(); });
    return true;
  }();
  return started;
}

bool is_socket_handle(int fd) {
  if (fd < 0 || !start_winsock()) return false;
  SOCKET s = reinterpret_cast<SOCKET>(handle_of(fd));
  int type = 0;
  int len = sizeof type;
  return getsockopt(s, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &len) == 0;
}

}  // namespace odk
