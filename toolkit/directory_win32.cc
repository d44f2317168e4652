// Directories and names on Windows.  A reparse point (a symbolic link or a
// junction) is what a link is elsewhere.

#include <string>

#include "toolkit/directory.h"
#include "toolkit/handles_win32.h"

namespace odk {
namespace {

// Answers directory and name lookups through wide-character Win32 calls, widening paths on the way
// in and narrowing found names on the way out. Listings and stored spellings come from the
// find-file calls, which read directory entries; type and size come from attributes or from an
// opened handle, which follows links. A handle that was opened is closed before its function
// returns, and no state is kept between calls.
bool missing_error(DWORD e) {
  return e == ERROR_FILE_NOT_FOUND || e == ERROR_PATH_NOT_FOUND || e == ERROR_INVALID_NAME;
}

}  // namespace

bool list_directory(const std::string& dir, std::vector<std::string>* names,
                    std::string* reason) {
  names->clear();
  std::string pattern = dir;
  // An empty `dir` ends up as ".\*" and "C:\doors" as "C:\doors\*"; without the final wildcard the
  // search would find the directory's own entry, not its contents.
  if (pattern.empty()) pattern = ".";
  if (pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
  pattern += '*';
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(widen(pattern).c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    if (e == ERROR_FILE_NOT_FOUND) return true;  // an empty directory (a drive's root)
    if (reason != nullptr) *reason = error_text(e);
    return false;
  }
  do {
    names->push_back(narrow(found.cFileName));
  } while (FindNextFileW(h, &found));
  FindClose(h);
  return true;
}

bool is_regular_file(const std::string& path, Links links, long long* size) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  std::wstring wide = widen(path);
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return false;
  bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if (reparse && links == Links::kRefuse) return false;
  if (reparse) {
    // Followed to its end: what the link leads to must be a file.
    HANDLE h = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool file = GetFileInformationByHandle(h, &info) &&
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                GetFileType(h) == FILE_TYPE_DISK;
    CloseHandle(h);
    if (!file) return false;
    // The attributes read first describe the link itself, so its size is replaced by that of the
    // file it leads to.
    data.nFileSizeHigh = info.nFileSizeHigh;
    data.nFileSizeLow = info.nFileSizeLow;
  }
  // The size comes in two 32-bit halves: high 1 and low 5 make 4294967301. The high half must be
  // widened before the shift, since shifting a 32-bit value by 32 is undefined.
  if (size != nullptr) {
    *size = static_cast<long long>((static_cast<unsigned long long>(data.nFileSizeHigh) << 32) |
                                   data.nFileSizeLow);
  }
  return true;
}

std::string name_as_held(const std::string& path) {
  std::string::size_type slash = path.find_last_of("/\\");
  // A path that ends in a separator leaves an empty name, which is returned without a search.
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A wildcard would make the look-up a search.
  if (name.empty() || name.find_first_of("*?") != std::string::npos) return name;
  WIN32_FIND_DATAW found;
  HANDLE h = FindFirstFileExW(widen(path).c_str(), FindExInfoBasic, &found,
                              FindExSearchNameMatch, nullptr, 0);
  if (h == INVALID_HANDLE_VALUE) return name;
  FindClose(h);
  return narrow(found.cFileName);
}

NameLook look_at_name(const std::string& path) {
  NameLook look;
  // CreateFileW opens a directory only with FILE_FLAG_BACKUP_SEMANTICS; without it an existing
  // directory would be reported as a failure.
  HANDLE h = CreateFileW(widen(path).c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    DWORD e = GetLastError();
    look.missing = missing_error(e);
    look.reason = error_text(e);
    return look;
  }
  BY_HANDLE_FILE_INFORMATION info;
  look.exists = true;
  look.directory = GetFileInformationByHandle(h, &info) &&
                   (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  CloseHandle(h);
  return look;
}

}  // namespace odk
