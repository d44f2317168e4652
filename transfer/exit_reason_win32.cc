/*
 * Reports a failure on standard error first, then replaces the contents of the reason file.
 */
#include <windows.h>

#include "base/system_win32.h"
#include "base/write_all.h"
#include "transfer/exit_reason.h"

namespace dsz {

void tell_reason(const std::string& text, const char* reason_file) {
  const std::string line = printable_line(text);
  write_all(2, "dsz: " + line);
  if (reason_file == nullptr || *reason_file == '\0') return;
  // Only a file that is there, and not through a link.
  const HANDLE h = CreateFileW(widen(reason_file).c_str(), GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return;
  BY_HANDLE_FILE_INFORMATION info;
  // The open did not follow a link, so these attributes are the link's own and give it away.
  // SetEndOfFile stands last because it empties the file, the position still being 0: nothing is
  // cut before the other checks pass.
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) == 0 &&
      GetFileType(h) == FILE_TYPE_DISK && SetEndOfFile(h)) {
    DWORD wrote = 0;
    WriteFile(h, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
  }
  CloseHandle(h);
}

}  // namespace dsz
