#include "base/file_lock_platform.h"

#include "base/system_win32.h"

// Locks on Windows are mandatory: a locked byte cannot be read by anyone
// else.  So only the lock file, which holds no data, is ever locked.
const char kPathSeparators[] = "/\\";

namespace {

HANDLE open_lock_file(const std::wstring& path, DWORD access, DWORD disposition) {
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

LockFileHandle take_lock_file(const std::string& lock_path, Status* status) {
  std::wstring wide = widen(lock_path);
  HANDLE h = open_lock_file(wide, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD refused = GetLastError();  // the reason to give when it cannot be read either
    h = open_lock_file(wide, GENERIC_READ, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
      *status = windows_failure("open", lock_path, refused);
      return kNoLockFile;
    }
  }
  OVERLAPPED at{};
  if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &at)) {
    *status = windows_failure("lock", lock_path, GetLastError());
    CloseHandle(h);
    return kNoLockFile;
  }
  return reinterpret_cast<LockFileHandle>(h);
}

void release_lock_file(LockFileHandle lock) {
  // Closing the handle lets its locks go.
  CloseHandle(reinterpret_cast<HANDLE>(lock));
}
