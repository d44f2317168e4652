// Handles, wide text, reasons and Winsock for the toolkit's Windows files.

#include "toolkit/handles_win32.h"

#include <cstdint>
#include <cstdlib>

namespace odk {

HANDLE handle_of(int fd) {
  switch (fd) {
    case 0: return GetStdHandle(STD_INPUT_HANDLE);
    case 1: return GetStdHandle(STD_OUTPUT_HANDLE);
    case 2: return GetStdHandle(STD_ERROR_HANDLE);
    default: break;
  }
  if (fd < 0) return INVALID_HANDLE_VALUE;
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(static_cast<unsigned>(fd)));
}

int fd_of(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(h) & 0x7FFFFFFFu);
}

std::wstring widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  int n = static_cast<int>(text.size());
  UINT page = CP_UTF8;
  DWORD flags = MB_ERR_INVALID_CHARS;
  int wide = MultiByteToWideChar(page, flags, text.data(), n, nullptr, 0);
  if (wide <= 0) {
    page = CP_ACP;
    flags = 0;
    wide = MultiByteToWideChar(page, flags, text.data(), n, nullptr, 0);
  }
  if (wide <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(page, flags, text.data(), n, &out[0], wide);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return std::string();
  int n = static_cast<int>(text.size());
  int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), n, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), n, &out[0], bytes, nullptr, nullptr);
  return out;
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
