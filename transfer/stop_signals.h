// The signals dsz answers, turned into flags and a descriptor to poll.
//
// SIGHUP, SIGTERM and SIGINT (the door signals dsz's process group when the
// caller's line drops or the session must end) only set a flag, which the
// copy loop acts on; SIGCHLD only wakes the loop; SIGPIPE is ignored so
// that a dropped line shows up as EPIPE.  Each handler also writes a byte
// to a pipe whose reading end the loop polls, so no signal is missed
// between a check of the flag and a wait.

#ifndef VORNIX_TRANSFER_STOP_SIGNALS_H_
#define VORNIX_TRANSFER_STOP_SIGNALS_H_

namespace dsz {

// Installs the handlers.  False when the wake-up pipe cannot be made.
bool install_stop_signals();

// The signal that asked dsz to stop, or 0.
int stop_signal();

// The descriptor that becomes readable when a signal arrives.
int signal_wake_fd();

// Empties the wake-up pipe (after the loop has woken).
void clear_signal_wake();

// In a freshly forked child, before exec: every signal dsz changed back to
// its default action and an empty signal mask.  Async-signal-safe.
void reset_signals_in_child();

}  // namespace dsz

#endif  // VORNIX_TRANSFER_STOP_SIGNALS_H_
