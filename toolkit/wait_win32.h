// The session's waits on Windows, shared by its Windows files: one wait
// over sockets, pipes, the console, serial ports and events together,
// which the stop event (a Ctrl-C, a closed console window) cuts short,
// as a signal cuts a wait short elsewhere.

#ifndef VORNIX_TOOLKIT_WAIT_WIN32_H_
#define VORNIX_TOOLKIT_WAIT_WIN32_H_

#include <vector>

#include "toolkit/handles_win32.h"

namespace odk {

// The event set once the session is to stop; it stays set.
HANDLE stop_event();

// Waits at most `ms` (-1: no limit) for any of `fds` to have input (or to
// be closed or broken); a negative descriptor is never ready.  True when
// one is: (*ready)[i] then tells whether fds[i] is.  False when the time
// ran out or the stop event is set.
bool wait_handles(const std::vector<int>& fds, int ms, std::vector<bool>* ready);

// Waits at most `ms` until the socket `fd` takes more bytes; false when
// the time ran out or the stop event is set.
bool wait_socket_writable(int fd, int ms);

// A socket the waits watch is non-blocking and tied to an event: this
// undoes both, so the socket is left as it was found (its host and a child
// program share it).  The next wait on it ties it again.
void let_socket_go(int fd);

}  // namespace odk

#endif  // VORNIX_TOOLKIT_WAIT_WIN32_H_
