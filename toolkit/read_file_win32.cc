// Reading regular files on Windows: always binary, opened so that other
// nodes may still replace or remove them meanwhile.

#include <string>

#include "toolkit/handles_win32.h"
#include "toolkit/read_file.h"

namespace odk {
namespace {

// Opens `path` for reading, links followed; INVALID_HANDLE_VALUE with
// the reason in *reason when it cannot be, or is not a regular file.
HANDLE open_regular(const std::string& path, long long* size, std::string* reason) {
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (reason != nullptr) *reason = error_text(GetLastError());
    return h;
  }
  // A device or a pipe by the file's name (NUL, COM1, a named pipe) is no
  // file to read.
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    if (reason != nullptr) *reason = "not a regular file";
    CloseHandle(h);
    return INVALID_HANDLE_VALUE;
  }
  *size = static_cast<long long>((static_cast<unsigned long long>(info.nFileSizeHigh) << 32) |
                                 info.nFileSizeLow);
  return h;
}

long read_handle(HANDLE h, void* buffer, std::size_t n, OVERLAPPED* at) {
  DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
  DWORD got = 0;
  if (!::ReadFile(h, buffer, want, &got, at)) {
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return static_cast<long>(got);
}

}  // namespace

ReadFile::~ReadFile() {
  if (fd_ >= 0) CloseHandle(handle_of(fd_));
}

bool ReadFile::open(const std::string& path) {
  long long size = 0;
  HANDLE h = open_regular(path, &size, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  if (fd_ >= 0) CloseHandle(handle_of(fd_));
  fd_ = fd_of(h);
  size_ = size;
  place_ = 0;
  return true;
}

long ReadFile::read(void* buffer, std::size_t n) {
  long got = read_at(buffer, n, place_);
  if (got > 0) place_ += got;
  return got;
}

long ReadFile::read_at(void* buffer, std::size_t n, long long offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<unsigned long long>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  return read_handle(handle_of(fd_), buffer, n, &at);
}

bool read_drop_text(const std::string& path, std::size_t limit, std::string* text, bool* cut,
                    std::string* reason) {
  long long size = 0;
  HANDLE h = open_regular(path, &size, reason);
  if (h == INVALID_HANDLE_VALUE) return false;
  text->clear();
  char buf[8192];
  while (text->size() < limit) {
    std::size_t want = limit - text->size();
    if (want > sizeof buf) want = sizeof buf;
    long n = read_handle(h, buf, want, nullptr);
    if (n < 0) {
      *reason = error_text(GetLastError());
      CloseHandle(h);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<std::size_t>(n));
  }
  *cut = false;
  if (text->size() >= limit) {
    char more;
    *cut = read_handle(h, &more, 1, nullptr) > 0;
  }
  CloseHandle(h);
  return true;
}

}  // namespace odk
