// The store on Windows: the directory is marked hidden and is used only
// while it is a plain directory (never a link or junction); its files are
// moved in and out by MoveFileExW.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/system_win32.h"
#include "common/partial_uploads.h"
#include "common/records.h"

namespace {

// The store's wide name when it is a plain directory (made when `make`);
// "" otherwise.
std::wstring store(bool make) {
  const std::wstring dir = widen(kPartialUploadDir);
  if (make && CreateDirectoryW(dir.c_str(), nullptr)) {
    SetFileAttributesW(dir.c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  const DWORD attributes = GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    return L"";
  }
  return dir;
}

bool plain_name(const std::string& name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of("/\\:") == std::string::npos;
}

std::int64_t ticks(const FILETIME& t) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(t.dwHighDateTime) << 32) |
                                   t.dwLowDateTime);
}

// Seconds since a file's last change at `written` (file times count
// 100 ns steps).
std::int64_t age_of(const FILETIME& written) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (ticks(now) - ticks(written)) / 10000000;
}

// Whether `path` is a plain file changed within the store's lifetime.
bool fresh_file(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         age_of(data.ftLastWriteTime) <= kPartialUploadLifetime;
}

}  // namespace

bool take_partial_upload(const std::string& file, const std::string& to) {
  if (!plain_name(file)) return false;
  const std::wstring dir = store(false);
  if (dir.empty()) return false;
  const std::wstring path = dir + L"\\" + widen(file);
  return fresh_file(path) && MoveFileExW(path.c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool keep_partial_upload(const std::string& from, const std::string& file) {
  if (!plain_name(file)) return false;
  const std::wstring dir = store(true);
  if (dir.empty()) return false;
  const std::wstring path = dir + L"\\" + widen(file);
  return MoveFileExW(widen(from).c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void drop_partial_upload(const std::string& file) {
  if (!plain_name(file)) return;
  const std::wstring dir = store(false);
  if (!dir.empty()) DeleteFileW((dir + L"\\" + widen(file)).c_str());
}

void sweep_partial_uploads(const PartialNamed& named) {
  const std::wstring dir = store(false);
  if (dir.empty()) return;
  std::vector<std::wstring> expired;
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    if (partial_upload_expired(age_of(found.ftLastWriteTime), named != nullptr,
                               named != nullptr && named(narrow(found.cFileName)))) {
      expired.push_back(found.cFileName);
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  for (const std::wstring& name : expired) DeleteFileW((dir + L"\\" + name).c_str());
}
