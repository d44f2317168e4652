// The signal mask the session's waits on this platform run with: the
// mask outside the waits with the session's own signals (hang-up,
// shutdown) let in.  Shared by the platform files that wait for the
// session (session_posix.cc, line_posix.cc); nothing above the seam sees it.

#ifndef VORNIX_TOOLKIT_SESSION_SIGNALS_POSIX_H_
#define VORNIX_TOOLKIT_SESSION_SIGNALS_POSIX_H_

#include <signal.h>

namespace odk {

// The mask to wait with, or null before install_session_signals (the
// waits then leave the signals as they are).
const sigset_t* session_wait_mask();

}  // namespace odk

#endif  // VORNIX_TOOLKIT_SESSION_SIGNALS_POSIX_H_
