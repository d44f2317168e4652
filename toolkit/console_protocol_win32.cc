// The consoles' place on Windows: a directory in the user's own temporary
// directory, which the system keeps from other users.  It holds one file
// per listening session, naming the session's pipe (console_socket_win32.cc).

#include <cstdlib>
#include <string>

#include "toolkit/console_protocol.h"
#include "toolkit/handles_win32.h"

namespace odk {
namespace console {

std::string socket_dir() {
  const char* dir = std::getenv("VNX_CONSOLE_DIR");
  if (dir != nullptr && *dir != '\0') return dir;
  wchar_t temp[MAX_PATH + 1];
  DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  std::string base = n > 0 && n <= MAX_PATH ? narrow(std::wstring(temp, n)) : ".\\";
  if (base.back() != '\\' && base.back() != '/') base += '\\';
  return base + "vornix";
}

bool secure_dir(const std::string& dir, bool create, std::string* error) {
  std::wstring wide = widen(dir);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD e = GetLastError();
    if ((e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) || !create) {
      *error = dir + ": " + error_text(e);
      return false;
    }
    // Made with the temporary directory's own rights: this user's only.
    if (!CreateDirectoryW(wide.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *error = "cannot create " + dir + ": " + error_text(GetLastError());
      return false;
    }
    attributes = GetFileAttributesW(wide.c_str());
  }
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    *error = dir + " is not a directory";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    *error = dir + " is a link";
    return false;
  }
  return true;
}

}  // namespace console
}  // namespace odk
