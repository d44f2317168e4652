// What the toolkit's Windows files share: the seams' descriptors as the
// system's handles, names as the system's wide text, the system's reasons
// as text, and Winsock started once.  Only *_win32.cc files include it.
//
// A descriptor in the toolkit's seams (an int) is a handle's value: 0, 1
// and 2 are the standard input, output and error, as everywhere; any other
// value is a handle (or a socket) itself.  The system keeps handle values
// within 32 bits and never gives 0 to 3, so both fit the one int.

#ifndef VORNIX_TOOLKIT_HANDLES_WIN32_H_
#define VORNIX_TOOLKIT_HANDLES_WIN32_H_

#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <string>

#include "base/system_win32.h"

namespace odk {

// The handle a descriptor names, wide text and back, as the base's Windows
// files have them (base/system_win32.h).
using ::handle_of;
using ::narrow;
using ::widen;

// A handle as a descriptor.
int fd_of(HANDLE h);

// The system's reason for error `code` (GetLastError, WSAGetLastError) in
// one line: in the words a POSIX system gives for the same fault where
// one fits ("No such file or directory" for a missing file, as the base's
// failures say it), else the system's own.
inline std::string error_text(unsigned long code) {
  int e = errno_of(code);
  return e != 0 ? std::strerror(e) : system_error_text(code);
}

// Starts Winsock for this process, once; false when it cannot be had.
bool start_winsock();

// Whether `fd` is a socket (it answers SO_TYPE).
bool is_socket_handle(int fd);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_HANDLES_WIN32_H_
