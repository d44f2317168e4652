// What dsz's Windows files share: the system's reasons as the same words
// a POSIX system gives, file facts from an open handle, and Winsock
// started once.  Only *_win32.cc files include it.

#ifndef VORNIX_TRANSFER_SYSTEM_WIN32_H_
#define VORNIX_TRANSFER_SYSTEM_WIN32_H_

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <string>

namespace dsz {

// The reason for Windows error `code` (GetLastError, WSAGetLastError) in
// the words strerror() gives for the same fault where one fits.
std::string reason_of(unsigned long code);

// A handle as a descriptor, the value handle_of() takes back.
int fd_of(HANDLE h);

// Seconds since 1970 of a file time.
std::int64_t unix_time(const FILETIME& time);

// Whether `path` (wide) names a link or junction rather than the file it
// points at; false when nothing has the name.
bool is_reparse_point(const std::wstring& path);

// Starts Winsock for this process, once; false when it cannot be had.
bool start_winsock();

// Whether `h` is a socket (it answers SO_TYPE).
bool is_socket(HANDLE h);

}  // namespace dsz

#endif  // VORNIX_TRANSFER_SYSTEM_WIN32_H_
