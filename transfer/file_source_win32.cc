// The file to send, on Windows: opened with FILE_FLAG_OPEN_REPARSE_POINT,
// so a link or junction by the name is the open file itself and refused,
// never followed; others may go on reading it, and replacing or deleting
// it while it goes (the handle keeps the bytes dsz checked).

#include <winsock2.h>
#include <windows.h>

#include "base/system_win32.h"
#include "transfer/file_source.h"
#include "transfer/system_win32.h"

namespace dsz {
namespace {

std::string base_name(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\:");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

}  // namespace

FileSource::~FileSource() {
  if (fd_ >= 0) CloseHandle(handle_of(fd_));
}

bool FileSource::open(const std::string& file, std::string* error) {
  const HANDLE h = CreateFileW(widen(file).c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD err = GetLastError();
    // A directory opens only when asked for as one.
    const DWORD attributes = GetFileAttributesW(widen(file).c_str());
    *error = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0
                 ? file + " is not a regular file"
                 : file + ": " + reason_of(err);
    return false;
  }
  fd_ = fd_of(h);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) {
    *error = file + ": " + reason_of(GetLastError());
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *error = file + " is a symbolic link; it is not sent";
    return false;
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || GetFileType(h) != FILE_TYPE_DISK) {
    *error = file + " is not a regular file";
    return false;
  }
  name_ = file;
  offer_.name = base_name(file);
  offer_.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  offer_.size_known = true;
  offer_.mtime = unix_time(info.ftLastWriteTime);
  // What a POSIX system would show for the file: a regular file's type
  // bits (receivers tell a Unix sender's file by them, and lrzsz's turn an
  // upper-case name without them into lower case) and its permissions,
  // read-only or not.
  constexpr std::uint32_t kRegularFile = 0100000;
  offer_.mode = kRegularFile | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0644);
  return true;
}

bool FileSource::load(std::uint64_t offset, unsigned char* buf, std::size_t n, std::size_t* got,
                      std::string* reason) {
  *got = 0;
  while (*got < n) {
    const std::uint64_t at = offset + *got;
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    const std::size_t left = n - *got;
    const DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD r = 0;
    if (!ReadFile(handle_of(fd_), buf + *got, want, &r, &where)) {
      if (GetLastError() == ERROR_HANDLE_EOF) return true;
      *reason = "cannot read " + name_ + ": " + reason_of(GetLastError());
      return false;
    }
    if (r == 0) return true;
    *got += r;
  }
  return true;
}

}  // namespace dsz
