/*
 * Turns Windows error codes, handles and file times into plain values, and answers questions about
 * paths and handles. The functions keep no state but the result of starting Winsock. is_socket()
 * needs that start, as getsockopt() fails before it.
 */
#include "transfer/system_win32.h"

#include <cstring>

#include "base/system_win32.h"

namespace dsz {

std::string reason_of(unsigned long code) {
  const int err = errno_of(code);
  if (err != 0) return std::strerror(err);
  char buf[512];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, buf, sizeof buf, nullptr);
  std::string text(buf, n);
  // System messages end in a full stop and a line break; a code without a message leaves the text
  // empty and becomes "error 12345".
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' ||
                           text.back() == '.')) {
    text.pop_back();
  }
  return text.empty() ? "error " + std::to_string(code) : text;
}

int fd_of(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return -1;
  // Bit 31 is cleared so that no handle comes out negative, like the -1 for none.
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(h) & 0x7FFFFFFFu);
}

std::int64_t unix_time(const FILETIME& time) {
  // File times count 100 ns steps from 1601.
  constexpr std::int64_t kTicksPerSecond = 10000000;
  constexpr std::int64_t kEpochSeconds = 11644473600;
  const std::uint64_t ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime;
  // 116444736000000000 ticks are 11644473600 seconds, which gives 0, the start of 1970.
  return static_cast<std::int64_t>(ticks / kTicksPerSecond) - kEpochSeconds;
}

bool is_reparse_point(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool start_winsock() {
  // Runs on the first call only; a failure is kept too, not retried.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

bool is_socket(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE || !start_winsock()) return false;
  int type = 0;
  int len = sizeof type;
  return getsockopt(reinterpret_cast<SOCKET>(h), SOL_SOCKET, SO_TYPE,
                    reinterpret_cast<char*>(&type), &len) == 0;
}

}  // namespace dsz
