#include "base/replace_file.h"

#include <cerrno>
#include <string>

#include "base/file_lock.h"
#include "base/file_lock_platform.h"
#include "base/system_win32.h"
#include "base/write_all.h"

namespace {

ReplaceHook g_hook = nullptr;

// How long a rename waits for a reader that holds the file without
// letting it be replaced (a virus scanner, a backup, an editor).
constexpr int kRenameTries = 50;
constexpr DWORD kRenamePauseMs = 20;

// "dir/NAME" as the temporary file's stem beside it: "dir/.NAME.".
std::string temporary_stem(const std::string& path) {
  std::string::size_type slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return "." + path + ".";
  return path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".";
}

// Whether something is at `path` and, for a file, that it may be written.
// A failure says why it may not be replaced.
Status look_at_old(const std::string& path, bool* exists) {
  *exists = false;
  HANDLE h = CreateFileW(widen(path).c_str(), GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD code = GetLastError();
    if (errno_of(code) == ENOENT) return Status();  // the file, or its directory
    // A directory is refused as a file to write: it is named for what it
    // is, as on POSIX systems.
    DWORD a = GetFileAttributesW(widen(path).c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return Status::from_errno("open", path, EISDIR);
    }
    return windows_failure("open", path, code);
  }
  BY_HANDLE_FILE_INFORMATION info;
  BOOL got = GetFileInformationByHandle(h, &info);
  DWORD code = GetLastError();
  CloseHandle(h);
  if (!got) return windows_failure("stat", path, code);
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Status::from_errno("open", path, EISDIR);
  }
  *exists = true;
  return Status();
}

// A new temporary file beside `path`, made for this process alone; its
// handle, or INVALID_HANDLE_VALUE with *status saying why.
HANDLE create_temporary(const std::string& path, std::string* name, Status* status) {
  std::string stem = temporary_stem(path);
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long seed = GetTickCount64() ^ (GetCurrentProcessId() * 2654435761ULL);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string tail;
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    for (int i = 0; i < 6; ++i) tail += kLetters[(seed >> (10 + 5 * i)) % 36];
    *name = stem + tail;
    HANDLE h = CreateFileW(widen(*name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) return h;
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      *status = windows_failure("create", stem + "XXXXXX", code);
      return INVALID_HANDLE_VALUE;
    }
  }
  *status = Status::from_errno("create", stem + "XXXXXX", EEXIST);
  return INVALID_HANDLE_VALUE;
}

// Writes the bytes into a fresh temporary file beside `path` and makes
// them safe on the disk.  On success *tmp names it; on failure nothing is
// left.
Status write_temporary(const std::string& path, const void* data, std::size_t size,
                       std::string* tmp) {
  Status s;
  std::string name;
  HANDLE h = create_temporary(path, &name, &s);
  if (h == INVALID_HANDLE_VALUE) return s;
  const char* p = static_cast<const char*>(data);
  std::size_t left = size;
  while (s.ok() && left > 0) {
    DWORD want = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(h, p, want, &n, nullptr) || n == 0) {
      s = windows_failure("write", name, GetLastError());
    }
    p += n;
    left -= n;
  }
  if (s.ok() && !FlushFileBuffers(h)) s = windows_failure("fsync", name, GetLastError());
  if (!CloseHandle(h) && s.ok()) s = windows_failure("close", name, GetLastError());
  if (s.ok() && g_hook != nullptr && !g_hook()) {
    s = Status::failure("write " + name + ": stopped before the rename");
  }
  if (!s.ok()) {
    DeleteFileW(widen(name).c_str());
    return s;
  }
  *tmp = name;
  return s;
}

// Renames `tmp` over `path` and waits for the disk to have it; a reader
// that holds the file for a moment is waited for.
bool rename_over(const std::string& tmp, const std::string& path, DWORD* code) {
  std::wstring from = widen(tmp), to = widen(path);
  for (int attempt = 0;; ++attempt) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    *code = GetLastError();
    if ((*code != ERROR_ACCESS_DENIED && *code != ERROR_SHARING_VIOLATION) ||
        attempt + 1 == kRenameTries) {
      return false;
    }
    Sleep(kRenamePauseMs);
  }
}

}  // namespace

// There are no signals to hold off here: whenever the program ends, the
// steps leave the old file or the new one whole, at worst with a
// temporary file beside it.
Status replace_file(const char* path, const void* data, std::size_t size, Replace replace) {
  Status s = FileLock::refusal(path);
  if (!s.ok()) return s;
  bool exists;
  s = look_at_old(path, &exists);
  if (!s.ok()) return s;
  if (replace == Replace::kNever &&
      (exists || GetFileAttributesW(widen(path).c_str()) != INVALID_FILE_ATTRIBUTES)) {
    return Status::from_errno("create", path, EEXIST);
  }
  std::string tmp;
  s = write_temporary(path, data, size, &tmp);
  if (!s.ok()) return s;
  DWORD code = 0;
  if (!rename_over(tmp, path, &code)) {
    s = windows_failure("rename", tmp + " to " + path, code);
    DeleteFileW(widen(tmp).c_str());
  }
  return s;
}

void set_replace_hook(ReplaceHook hook) { g_hook = hook; }
