// What the base's Windows files share: text as the system's wide text and
// back, the handle behind a descriptor, and the system's errors as a
// Status.  Only *_win32.cc files include it.
//
// A descriptor (an int) is a handle's value: 0, 1 and 2 are the standard
// input, output and error, as everywhere; any other value is a handle
// itself.  The system keeps handle values within 32 bits and never gives
// 0 to 3, so both fit the one int.

#ifndef VORNIX_BASE_SYSTEM_WIN32_H_
#define VORNIX_BASE_SYSTEM_WIN32_H_

#include <windows.h>

#include <string>

#include "base/status.h"

// `text` (UTF-8, else the ANSI code page when it is not UTF-8) as wide
// text, and wide text back as UTF-8.
std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

// The handle a descriptor names (INVALID_HANDLE_VALUE for a negative one).
HANDLE handle_of(int fd);

// The system's reason for error `code` (GetLastError, WSAGetLastError) in
// one line.
std::string system_error_text(unsigned long code);

// The errno value that means what Windows error `code` means (a missing
// file is ENOENT, a locked or shared one EACCES, a full disk ENOSPC), or
// 0 when none does.
int errno_of(unsigned long code);

// A failure of `operation` on `path` from Windows error `code`: the same
// "operation path: reason" a POSIX system gives for the same fault, with
// its errno, or the system's own text when no errno fits.
Status windows_failure(const std::string& operation, const std::string& path,
                       unsigned long code);

#endif  // VORNIX_BASE_SYSTEM_WIN32_H_
