// The partial store on Windows: the directory is marked hidden and is
// used only while it is a plain directory (never a link or junction);
// its files are moved in and out by MoveFileExW.

#include <winsock2.h>
#include <windows.h>

#include <ctime>
#include <vector>

#include "base/system_win32.h"
#include "common/records.h"
#include "transfer/partial_store.h"
#include "transfer/system_win32.h"

namespace dsz {

const char* const kPartialDir = kPartialUploadDir;

namespace {

constexpr std::int64_t kWeek = 7 * 24 * 60 * 60;

// The store's wide name when it is a plain directory (made when `make`);
// "" otherwise.
std::wstring store(bool make) {
  const std::wstring dir = widen(kPartialDir);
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

// Whether `path` is a plain file changed within the last week.
bool fresh_file(const std::wstring& path, std::int64_t now) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
         (data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
         unix_time(data.ftLastWriteTime) + kWeek >= now;
}

}  // namespace

bool take_partial(const std::string& file, const std::string& to) {
  if (!plain_name(file)) return false;
  const std::wstring dir = store(false);
  if (dir.empty()) return false;
  const std::wstring path = dir + L"\\" + widen(file);
  return fresh_file(path, std::time(nullptr)) &&
         MoveFileExW(path.c_str(), widen(to).c_str(), MOVEFILE_WRITE_THROUGH);
}

bool keep_partial(const std::string& from, const std::string& file) {
  if (!plain_name(file)) return false;
  const std::wstring dir = store(true);
  if (dir.empty()) return false;
  const std::wstring path = dir + L"\\" + widen(file);
  return MoveFileExW(widen(from).c_str(), path.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void drop_partial(const std::string& file) {
  if (!plain_name(file)) return;
  const std::wstring dir = store(false);
  if (!dir.empty()) DeleteFileW((dir + L"\\" + widen(file)).c_str());
}

void drop_stale_partials() {
  const std::wstring dir = store(false);
  if (dir.empty()) return;
  std::vector<std::wstring> stale;
  const std::int64_t now = std::time(nullptr);
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return;
  do {
    const bool directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!directory && unix_time(found.ftLastWriteTime) + kWeek < now) {
      stale.push_back(found.cFileName);
    }
  } while (FindNextFileW(h, &found));
  FindClose(h);
  for (const std::wstring& name : stale) DeleteFileW((dir + L"\\" + name).c_str());
}

}  // namespace dsz
