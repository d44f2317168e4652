// What the toolkit's Windows files share beyond the base's
// (base/system_win32.h: wide text, the handle behind a descriptor): handles
// as descriptors, the system's reasons as text, and Winsock started once.
// Only *_win32.cc files include it.
//
// A descriptor in the toolkit's seams is what it is in the base's: 0, 1
// and 2 the standard handles, any other value a handle (or a socket)
// itself.

#ifndef VORNIX_TOOLKIT_HANDLES_WIN32_H_
#define VORNIX_TOOLKIT_HANDLES_WIN32_H_

#include <winsock2.h>
#include <windows.h>

#include <string>

#include "base/system_win32.h"

namespace odk {

// A handle as a descriptor.
int fd_of(HANDLE h);

// The system's reason for error `code` (GetLastError, WSAGetLastError) in
// one line.
std::string error_text(unsigned long code);

// Starts Winsock for this process, once; false when it cannot be had.
bool start_winsock();

// Whether `fd` is a socket (it answers SO_TYPE).
bool is_socket_handle(int fd);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_HANDLES_WIN32_H_
