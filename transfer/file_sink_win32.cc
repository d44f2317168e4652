// The received file on Windows: made anew (or continued) with
// FILE_FLAG_OPEN_REPARSE_POINT, so a link put in its place is never
// written through, and written through its handle alone.

#include <winsock2.h>
#include <windows.h>

#include "base/system_win32.h"
#include "transfer/file_sink.h"
#include "transfer/system_win32.h"

namespace dsz {
namespace {

// With FILE_END, `to` counts from the file's end, so 0 is the end itself.
bool seek(int fd, std::uint64_t to, DWORD from) {
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(to);
  return SetFilePointerEx(handle_of(fd), at, nullptr, from) != 0;
}

}  // namespace

bool FileSink::open(const std::string& path, bool resume, std::string* error) {
  // Others may read the file while it is open, but not write or delete it. CREATE_NEW fails when
  // the name exists.
  const HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               resume ? OPEN_ALWAYS : CREATE_NEW, FILE_FLAG_OPEN_REPARSE_POINT,
                               nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    *error = "cannot make the file to receive into: " + reason_of(GetLastError());
    return false;
  }
  fd_ = fd_of(h);
  BY_HANDLE_FILE_INFORMATION info;
  // A link opens as itself here, so a successful open proves nothing yet; the attributes tell.
  if (!GetFileInformationByHandle(h, &info) ||
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0 ||
      GetFileType(h) != FILE_TYPE_DISK) {
    *error = "cannot make the file to receive into: not a plain file";
    return false;
  }
  // The cast must come before the shift, which would overflow 32 bits. High 1 and low 5 give
  // 4294967301.
  held_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (!seek(fd_, 0, FILE_END)) {
    *error = "cannot continue the earlier try: " + reason_of(GetLastError());
    return false;
  }
  return true;
}

bool FileSink::empty_file(std::string* reason) {
  // SetEndOfFile cuts at the current position, so the seek comes first; it also leaves the next
  // store at 0.
  if (seek(fd_, 0, FILE_BEGIN) && SetEndOfFile(handle_of(fd_))) return true;
  *reason = "cannot start the file afresh: " + reason_of(GetLastError());
  return false;
}

bool FileSink::store(const unsigned char* data, std::size_t n, std::string* reason) {
  while (n > 0) {
    // WriteFile counts in 32 bits, so a piece is at most 1 GiB; 3 GiB takes at least three rounds.
    const DWORD want = n > 0x40000000u ? 0x40000000u : static_cast<DWORD>(n);
    DWORD wrote = 0;
    // A write of no bytes counts as a failure, or the loop might never end.
    if (!WriteFile(handle_of(fd_), data, want, &wrote, nullptr) || wrote == 0) {
      *reason = "cannot store the received data: " + reason_of(GetLastError());
      return false;
    }
    data += wrote;
    n -= wrote;
  }
  return true;
}

bool FileSink::close_file(std::string* error) {
  const bool closed = CloseHandle(handle_of(fd_)) != 0;
  fd_ = -1;
  if (!closed) {
    *error = "cannot store the received file: " + reason_of(GetLastError());
    return false;
  }
  return true;
}

}  // namespace dsz
