/*
 * Makes symbolic links through the wide Windows API and answers the other questions with fixed
 * replies. make_symlink converts both paths, picks the link's kind from the target, then looks at
 * the result on disk before it reports success.
 */
#include "tests/support/file_kinds.h"

#include <windows.h>

#include <string>

namespace support {
namespace {

std::wstring wide_path(const std::string& path) {
  std::wstring w;
  // Length -1 makes the count include the terminating NUL: "a/b" gives 4, and the last resize
  // brings it to 3.
  int n = MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, nullptr, 0);
  if (n > 0) {
    w.resize(static_cast<std::size_t>(n));
    MultiByteToWideChar(CP_UTF8, 0, path.c_str(), -1, &w[0], n);
    w.resize(static_cast<std::size_t>(n - 1));
  }
  for (wchar_t& c : w) {
    if (c == L'/') c = L'\\';
  }
  return w;
}

}  // namespace

std::string make_symlink(const std::string& target, const std::string& link) {
  const std::wstring to = wide_path(target);
  const std::wstring at = wide_path(link);
  DWORD flags = SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  DWORD target_attributes = GetFileAttributesW(to.c_str());
  if (target_attributes != INVALID_FILE_ATTRIBUTES &&
      (target_attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    // Windows keeps file and directory links apart, so the kind is settled at creation; a missing
    // target gets a file link.
    flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
  }
  if (!CreateSymbolicLinkW(at.c_str(), to.c_str(), flags)) {
    return "CreateSymbolicLinkW " + link + ": error " + std::to_string(GetLastError()) +
           " (making a link needs a right this user may not have)";
  }
  // The attributes are those of the link itself, not of its target, so a link to nowhere passes
  // too.
  DWORD made = GetFileAttributesW(at.c_str());
  if (made == INVALID_FILE_ATTRIBUTES || (made & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return "CreateSymbolicLinkW " + link +
           ": reported success and left no link (wine makes none)";
  }
  return "";
}

bool links_may_be_refused() { return true; }

bool has_fifos() { return false; }

std::string make_fifo(const std::string& path) {
  return "no FIFO at " + path + ": Windows has no named pipes among its files";
}

bool names_differ_by_case() { return false; }

}  // namespace support
