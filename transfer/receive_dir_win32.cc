// The receive directory on Windows: ".dsz-XXXXXX" made with
// CreateDirectoryW (which fails rather than take one that is there) and
// marked hidden; its walk and removal never follow a link or junction
// (one counts as "not a plain file"), and the file leaves it with
// MoveFileExW without MOVEFILE_REPLACE_EXISTING, so it never replaces.

#include <winsock2.h>
#include <windows.h>

#include <vector>

#include "base/system_win32.h"
#include "transfer/receive_dir.h"
#include "transfer/system_win32.h"

namespace dsz {
namespace {

// Deeper than any path a ZModem or YModem header can carry.
constexpr int kMaxDepth = 256;
constexpr int kNameTries = 100;

struct Contents {
  std::vector<std::wstring> files;  // regular files, paths relative to the directory
  int others = 0;                   // links, junctions, devices
  bool failed = false;              // a directory could not be read
};

struct Entry {
  std::wstring name;
  DWORD attributes;
};

bool list_entries(const std::wstring& dir, std::vector<Entry>* entries) {
  WIN32_FIND_DATAW found;
  const HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") entries->push_back({name, found.dwFileAttributes});
  } while (FindNextFileW(h, &found));
  const bool ok = GetLastError() == ERROR_NO_MORE_FILES;
  FindClose(h);
  return ok;
}

void walk(const std::wstring& dir, const std::wstring& prefix, int depth, Contents* out) {
  std::vector<Entry> entries;
  if (depth > kMaxDepth || !list_entries(dir, &entries)) {
    out->failed = true;
    return;
  }
  for (const Entry& e : entries) {
    if ((e.attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ||
        (e.attributes & FILE_ATTRIBUTE_DEVICE) != 0) {
      ++out->others;
    } else if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      walk(dir + L"\\" + e.name, prefix + e.name + L"\\", depth + 1, out);
    } else {
      out->files.push_back(prefix + e.name);
    }
  }
}

// Removes everything inside `dir`; a link or junction goes itself, never
// what it points at.
void remove_contents(const std::wstring& dir, int depth) {
  std::vector<Entry> entries;
  if (depth > kMaxDepth || !list_entries(dir, &entries)) return;
  for (const Entry& e : entries) {
    const std::wstring path = dir + L"\\" + e.name;
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((e.attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      if ((e.attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) remove_contents(path, depth + 1);
      RemoveDirectoryW(path.c_str());
    } else {
      DeleteFileW(path.c_str());
    }
  }
}

// A name Windows would take as another file or a device, or a path.
bool unsafe_target(const std::string& target) {
  return target.find_first_of("\\:") != std::string::npos;
}

}  // namespace

bool ReceiveDir::create(std::string* error) {
  static const char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
  DWORD last = 0;
  for (int i = 0; i < kNameTries; ++i) {
    std::string name = ".dsz-";
    for (int k = 0; k < 6; ++k) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      name.push_back(kLetters[(seed >> 33) % (sizeof kLetters - 1)]);
    }
    if (CreateDirectoryW(widen(name).c_str(), nullptr)) {
      name_ = name;
      SetFileAttributesW(widen(name).c_str(), FILE_ATTRIBUTE_HIDDEN);
      return true;
    }
    last = GetLastError();
    if (last != ERROR_ALREADY_EXISTS) break;
  }
  *error = "cannot make a receive directory here: " + reason_of(last);
  return false;
}

bool ReceiveDir::take_file(const std::string& target, std::string* error) {
  const std::wstring dir = widen(name_);
  if (is_reparse_point(dir)) {
    *error = "cannot read the receive directory: it is a link";
    return false;
  }
  Contents found;
  walk(dir, L"", 0, &found);
  if (!one_file_found(found.files.size(), found.others, found.failed, error)) return false;
  if (unsafe_target(target)) {
    *error = "cannot store " + target + ": not a plain name";
    return false;
  }
  const std::wstring path = dir + L"\\" + found.files[0];
  // Ordinary attributes: not read-only, hidden or system, whatever came.
  if (!SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL)) {
    *error = "cannot set the received file's permissions: " + reason_of(GetLastError());
    return false;
  }
  if (!MoveFileExW(path.c_str(), widen(target).c_str(), MOVEFILE_WRITE_THROUGH)) {
    const DWORD err = GetLastError();
    *error = err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS
                 ? target + " already exists; it was left as it was"
                 : "cannot store " + target + ": " + reason_of(err);
    return false;
  }
  return true;
}

void ReceiveDir::remove() {
  if (name_.empty()) return;
  const std::wstring dir = widen(name_);
  if (!is_reparse_point(dir)) remove_contents(dir, 0);
  RemoveDirectoryW(dir.c_str());
  name_.clear();
}

}  // namespace dsz
